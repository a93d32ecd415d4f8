// The open sketch's selection joins the viewport selection the backend is told of: its
// entities by role, and its selected items, each a dimension when the sketch has a
// dimension of its id and a constraint otherwise.
import { reportedSelection, type ReportedItem, setSketchSelectionSource } from "../viewport";
import { loadedSketchSession } from "./sketcher";
import { sketchState, useSketchStore } from "./store";
import { watchFields } from "../base/watchFields";

function sketchItems(): ReportedItem[] {
  const { sketchId, selection, selectedItems } = sketchState();
  if (sketchId === null) return [];
  const dimensions = new Set((loadedSketchSession()?.record(sketchId)?.dimensions ?? []).map((d) => d.id));
  return reportedSelection(
    sketchId,
    selection,
    selectedItems.map((id) => ({ id, kind: dimensions.has(id) ? "dimension" : "constraint" })),
  );
}

export function reportSketchSelection(): void {
  setSketchSelectionSource({
    items: sketchItems,
    subscribe: (changed) =>
      watchFields(useSketchStore, ["sketchId", "selection", "selectedItems"], () => changed()),
  });
}
