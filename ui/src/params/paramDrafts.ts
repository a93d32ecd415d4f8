// Typed but not yet applied expressions of the parameters dialog, keyed by the
// parameter's key (component id + "." + name). A row reads only its own entry,
// so a keystroke redraws that row alone.

import { create } from "zustand";

interface DraftStore {
  drafts: ReadonlyMap<string, string>;
  /** Sets a draft; null drops it (the field shows the stored expression again). */
  set(key: string, text: string | null): void;
  clear(): void;
}

export const useParamDrafts = create<DraftStore>()((set, get) => ({
  drafts: new Map(),
  set: (key, text) => {
    const current = get().drafts;
    if (text === null ? !current.has(key) : current.get(key) === text) return;
    const drafts = new Map(current);
    if (text === null) drafts.delete(key);
    else drafts.set(key, text);
    set({ drafts });
  },
  clear: () => set({ drafts: new Map() }),
}));

export const paramDrafts = () => useParamDrafts.getState();
