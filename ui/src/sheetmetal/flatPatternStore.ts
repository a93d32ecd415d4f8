// The Flat Pattern panel's state: open or not, and for which body, face and
// component. The ribbon toggle and the body menu open it; the drawing
// workspace reads the same bodies for its flat views.

import { create } from "zustand";
import type { FlatPanel } from "./flatPattern";

export interface FlatPatternState {
  panel: FlatPanel | null;
  open(body?: string | null, component?: string | null): void;
  close(): void;
  /** Merges into the open panel; nothing while it is closed. */
  set(update: Partial<FlatPanel>): void;
}

export const useFlatPatternStore = create<FlatPatternState>()((set, get) => ({
  panel: null,
  open: (body = null, component) =>
    set({ panel: { body, face: null, ...(component !== undefined ? { component } : {}) } }),
  close: () => set({ panel: null }),
  set: (update) => {
    const panel = get().panel;
    if (panel) set({ panel: { ...panel, ...update } });
  },
}));

export const flatPatternState = () => useFlatPatternStore.getState();
