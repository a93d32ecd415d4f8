// The Inspect ribbon's thirteen tools as toggles: pressing one opens its panel
// (closing any other), pressing it again closes it.

import type { WorkspaceTool } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { inspectState } from "./inspectStore";
import { INSPECT_TOOLS, type InspectToolId } from "./tools";

export function toggleTool(id: InspectToolId): void {
  inspectState().setTool(inspectState().tool === id ? null : id);
}

export function inspectTools(): WorkspaceTool[] {
  return INSPECT_TOOLS.map((t) => ({
    id: t.id,
    label: t.title,
    ariaLabel: t.title,
    hint: t.hint,
    icon: t.id,
    enabled: hasDocument,
    selected: () => inspectState().tool === t.id,
    run: () => toggleTool(t.id),
  }));
}
