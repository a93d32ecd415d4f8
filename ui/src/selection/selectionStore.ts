// What is selected and hovered in the viewport, and which kinds a plain click
// may select.

import { create } from "zustand";
import { pickKey, samePick, type PickKind, type PickMode, type PickRef } from "./types";

export type SelectionFilter = Record<PickKind, boolean>;

export interface SelectionState {
  selection: PickRef[];
  hover: PickRef | null;
  filter: SelectionFilter;
}

export interface SelectionActions {
  select(pick: PickRef | null, mode?: PickMode): void;
  setSelection(list: readonly PickRef[]): void;
  clear(): void;
  setHover(pick: PickRef | null): void;
  setFilter(filter: Partial<SelectionFilter>): void;
}

export type SelectionStore = SelectionState & SelectionActions;

export const initialSelection = (): SelectionState => ({
  selection: [],
  hover: null,
  filter: { face: true, edge: true, vertex: true, body: false },
});

/** The selection after a pick with a mode; a null pick only clears on "replace". */
export function selectPick(selection: readonly PickRef[], pick: PickRef | null, mode: PickMode): PickRef[] {
  if (pick === null) return mode === "replace" ? [] : [...selection];
  const key = pickKey(pick);
  const present = selection.some((p) => pickKey(p) === key);
  if (mode === "replace") return [pick];
  if (mode === "add") return present ? [...selection] : [...selection, pick];
  return present ? selection.filter((p) => pickKey(p) !== key) : [...selection, pick];
}

export const useSelectionStore = create<SelectionStore>()((set, get) => ({
  ...initialSelection(),
  select: (pick, mode = "replace") => {
    if (pick === null && mode !== "replace") return;
    set({ selection: selectPick(get().selection, pick, mode) });
  },
  setSelection: (list) => set({ selection: [...list] }),
  clear: () => set({ selection: [] }),
  setHover: (pick) => {
    if (!samePick(pick, get().hover)) set({ hover: pick });
  },
  setFilter: (filter) => set({ filter: { ...get().filter, ...filter } }),
}));

export const selectionState = (): SelectionStore => useSelectionStore.getState();
