// The Inspect ribbon's thirteen tools as toggles: pressing one opens its panel
// (closing any other), pressing it again closes it.

import { toolCommandId } from "../ribbon/toolMap";
import type { ToolCommand } from "../ribbon/tools/tool";
import { hasDocument } from "../session/commandContext";
import { inspectState } from "./inspectStore";
import { INSPECT_TOOLS, type InspectToolId } from "./tools";

export function toggleTool(id: InspectToolId): void {
  inspectState().setTool(inspectState().tool === id ? null : id);
}

export function inspectToolCommands(): ToolCommand[] {
  return INSPECT_TOOLS.map((t) => ({
    id: toolCommandId("Inspect", t.id),
    label: t.title,
    ariaLabel: t.title,
    hint: t.hint,
    icon: t.id,
    enabled: hasDocument,
    selected: () => inspectState().tool === t.id,
    run: () => toggleTool(t.id),
  }));
}
