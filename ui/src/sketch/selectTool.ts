// The select tool's clicks on geometry and on constraint glyphs or dimension labels.

export type ClickModifiers = { shift?: boolean; ctrl?: boolean };
export type SketchSelection = { selection: string[]; selectedItems: string[] };

const toggle = (list: readonly string[], id: string) =>
  list.includes(id) ? list.filter((x) => x !== id) : [...list, id];

/**
 * A press on geometry: Ctrl (or Cmd) toggles it, Shift adds it, otherwise it becomes the
 * selection; the selected constraints and dimensions stay only with Shift or Ctrl.
 */
export function entityClick(s: SketchSelection, id: string, mods: ClickModifiers): SketchSelection {
  if (mods.ctrl) return { selection: toggle(s.selection, id), selectedItems: [...s.selectedItems] };
  if (mods.shift) {
    const selection = s.selection.includes(id) ? [...s.selection] : [...s.selection, id];
    return { selection, selectedItems: [...s.selectedItems] };
  }
  return { selection: [id], selectedItems: [] };
}

/** A click on a glyph or label: Shift or Ctrl toggles the item and keeps the geometry; otherwise it is all that is selected. */
export function itemClick(s: SketchSelection, id: string, mods: ClickModifiers): SketchSelection {
  if (mods.shift || mods.ctrl)
    return { selection: [...s.selection], selectedItems: toggle(s.selectedItems, id) };
  return { selection: [], selectedItems: [id] };
}
