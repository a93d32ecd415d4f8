// The solve status panel's lists: how conflicting and redundant items read, and what toggling
// one of them does. The status itself is kept by the sketch session.

import { constraintLabel } from "./glyphs";
import { operandIds, type SketchRecord } from "./sketchRecord";

export const STATUS_TEXTS = {
  conflicts: "Conflicts",
  redundantList: "Redundant (consistent, can be deleted)",
  redundantTip: "Redundant: consistent with the others, the sketch still builds; it can be deleted",
  redundant: (description: string) => "Redundant: " + description,
  ignored: (ids: readonly string[]) => "Ignored by the solver: " + ids.join(", "),
} as const;

/** A conflicting or redundant item as the panel lists it. */
export function describeItem(sketch: SketchRecord | null, id: string): string {
  const constraint = sketch?.constraints?.find((c) => c.id === id);
  if (constraint) return constraintLabel(constraint.type) + " (" + operandIds(constraint).join(", ") + ")";
  const d = sketch?.dimensions?.find((x) => x.id === id);
  if (d) return "Dimension " + (d.name || d.id) + (d.expression ? " = " + d.expression : "");
  return id;
}

/** Toggling a listed conflict or redundancy: it alone is highlighted (or no longer) and it is selected. */
export function toggleListed(
  highlight: readonly string[],
  id: string,
): { highlight: string[]; selectedItems: string[] } {
  const alone = highlight.length === 1 && highlight[0] === id;
  return { highlight: alone ? [] : [id], selectedItems: [id] };
}
