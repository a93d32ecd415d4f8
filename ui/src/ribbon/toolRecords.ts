// A workspace tool is one record, written in the folder of the part of the page
// that owns it and registered by that part's install, as feature types are by
// theirs: its id in the catalogue, its texts, icon, enabled rule, whether it is
// a toggle and on, and its action (which brings the part's code in on first
// use). The catalogue only says where each id stands; the page's install test
// holds every catalogue id to a record and every record to a place.
import { registerCommands, unregisterCommands } from "../registry/commands";
import type { Command } from "../registry/commandTypes";
import type { RibbonWorkspace } from "./catalogue";
import { toolCommandId } from "./toolMap";

/** A command as a ribbon tool: a toggle has `selected`. */
export interface ToolCommand extends Command {
  ariaLabel?: string;
  menuHint?: string;
}

/** A workspace tool as the part that owns it writes it. */
export interface WorkspaceTool extends Omit<ToolCommand, "id" | "later"> {
  /** Its id in the workspace's catalogue. */
  id: string;
}

/** Where a tool is registered: a workspace, or the Model panel every workspace shows. */
export type ToolScope = RibbonWorkspace | "Model";

/** The command the ribbon, its menus and the keyboard read: the hint is the label and the glyph the id's unless said. */
export function toolCommand(scope: ToolScope, tool: WorkspaceTool): ToolCommand {
  const hint = tool.hint ?? (typeof tool.label === "string" ? tool.label : undefined);
  return {
    ...tool,
    id: toolCommandId(scope === "Model" ? "Solid" : scope, tool.id),
    ...(hint !== undefined ? { hint } : {}),
    icon: tool.icon ?? tool.id,
  };
}

export interface RegisteredTool {
  scope: ToolScope;
  /** The id in the catalogue. */
  id: string;
  /** The command's id. */
  command: string;
}

const registered: RegisteredTool[] = [];

/** Registers a part's tools; the returned function takes them back. */
export function registerTools(scope: ToolScope, tools: readonly WorkspaceTool[]): () => void {
  const records = tools.map((tool) => toolCommand(scope, tool));
  const entries = records.map((record, i) => ({ scope, id: tools[i].id, command: record.id }));
  registered.push(...entries);
  registerCommands(records);
  return () => {
    for (const entry of entries) {
      const at = registered.indexOf(entry);
      if (at >= 0) registered.splice(at, 1);
    }
    unregisterCommands(records);
  };
}

/** Every tool registered, in registration order. */
export function registeredTools(): readonly RegisteredTool[] {
  return registered;
}
