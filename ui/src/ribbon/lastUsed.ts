// The remembered command of each ribbon family, kept in local storage under
// "kelda.ribbon.lastUsed". Storage that cannot be read or written is ignored:
// each family then starts with its first command.

import { pageStorage } from "../base/storage";
import { create } from "zustand";

export const LAST_USED_KEY = "kelda.ribbon.lastUsed";

export type LastUsed = Record<string, string>;

type Store = Pick<Storage, "getItem" | "setItem">;

const storage = (): Store | null => pageStorage();

/** The stored record with every entry whose value is not text dropped; empty when unreadable. */
export function readLastUsed(store: Store | null = storage()): LastUsed {
  try {
    const parsed: unknown = JSON.parse(store?.getItem(LAST_USED_KEY) ?? "{}");
    if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return {};
    return Object.fromEntries(Object.entries(parsed).filter(([, v]) => typeof v === "string"));
  } catch {
    return {};
  }
}

function writeLastUsed(record: LastUsed, store: Store | null = storage()): void {
  try {
    store?.setItem(LAST_USED_KEY, JSON.stringify(record));
  } catch {
    // Full or refused storage: the choice lasts for this session only.
  }
}

interface LastUsedStore {
  lastUsed: LastUsed;
  /** Remembers a family's command; storage is written only when it changes. */
  rememberTool(key: string, id: string): void;
  reload(): void;
}

export const useLastUsedStore = create<LastUsedStore>()((set, get) => ({
  lastUsed: readLastUsed(),
  rememberTool: (key, id) => {
    if (get().lastUsed[key] === id) return;
    const lastUsed = { ...get().lastUsed, [key]: id };
    set({ lastUsed });
    writeLastUsed(lastUsed);
  },
  reload: () => set({ lastUsed: readLastUsed() }),
}));

export const rememberTool = (key: string, id: string) => useLastUsedStore.getState().rememberTool(key, id);
