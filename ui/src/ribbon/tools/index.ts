// The ribbon's tools other than feature types (whose commands derive from their
// records, ../../commands/features.ts): one command record per tool of every
// workspace. A tool whose part of the page is not built yet says so when
// pressed, until that part provides its action (`implement`).
import { RIBBON_CATALOGUE, SKETCH_EDIT, type RibbonWorkspace } from "../catalogue";
import { MODELLING_WORKSPACES } from "../offered";
import { toolCommandId } from "../toolMap";
import { ASSEMBLY_TOOL_COMMANDS } from "./assembly";
import { DRAWING_TOOL_COMMANDS } from "./drawing";
import { FEA_TOOL_COMMANDS } from "./fea";
import { MODEL_TOOL_COMMANDS, MODELLING_EXTRA_COMMANDS } from "./modelTools";
import { PRINT_TOOL_COMMANDS } from "./print";
import { ROUTING_TOOL_COMMANDS } from "./routing";
import { tool, type ToolCommand } from "./tool";

export type { ToolCommand } from "./tool";

/** A tool whose workspace's part defines its text later: its id in words. */
function plainLabel(id: string): string {
  const words = id.replace(/^constraint:/, "").replaceAll("_", " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

// The modelling workspaces offer feature types; the sketch editor's palette has records of its own (../sketch.ts).
const OWN_RECORDS: readonly RibbonWorkspace[] = [...MODELLING_WORKSPACES, SKETCH_EDIT];

export function toolCommands(): ToolCommand[] {
  const records: ToolCommand[] = [];
  const seen = new Set<string>();
  const add = (record: ToolCommand) => {
    if (seen.has(record.id)) return;
    seen.add(record.id);
    records.push(record);
  };
  [
    ...MODEL_TOOL_COMMANDS,
    ...MODELLING_EXTRA_COMMANDS,
    ...ASSEMBLY_TOOL_COMMANDS,
    ...FEA_TOOL_COMMANDS,
    ...PRINT_TOOL_COMMANDS,
    ...DRAWING_TOOL_COMMANDS,
    ...ROUTING_TOOL_COMMANDS,
  ].forEach(add);
  // Every other catalogue tool of the other workspaces, until their parts give them texts and actions.
  for (const [workspace, panels] of Object.entries(RIBBON_CATALOGUE) as [
    RibbonWorkspace,
    (typeof RIBBON_CATALOGUE)[RibbonWorkspace],
  ][]) {
    if (OWN_RECORDS.includes(workspace)) continue;
    for (const panel of panels)
      for (const family of panel.families)
        for (const id of family.ids) add(tool(toolCommandId(workspace, id), { label: plainLabel(id) }));
  }
  return records;
}
