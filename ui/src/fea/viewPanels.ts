// Which of the view's own panels stands beside the open dialog. The results panel and the
// mesh-region panel belong to their view; an editing dialog over them would hide the
// model it edits, so they give way to every dialog but the one that goes with them.

import type { FeaDialog, FeaView } from "./feaStore";

export type ViewPanel = "results" | "regions";

/** The dialogs each view's panel stays open beside. */
const BESIDE: Record<ViewPanel, FeaDialog["kind"]> = { results: "solvers", regions: "study" };

/** The panel the view shows with this dialog open, or none. */
export function viewPanel(view: FeaView, dialog: FeaDialog | null): ViewPanel | null {
  const panel: ViewPanel | null = view === "results" ? "results" : view === "mesh" ? "regions" : null;
  if (panel === null) return null;
  return dialog === null || dialog.kind === BESIDE[panel] ? panel : null;
}
