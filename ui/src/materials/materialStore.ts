/** The material UI's one store: what is open, focused and compared, the lists, and the remembered preferences. */
import { pageStorage } from "../base/storage";
import { create } from "zustand";
import type { MaterialTarget } from "./targets";
import type { MaterialRow } from "./types";
import { loadPrefs, savePrefs, withRecent, type KeyValueStorage, type MaterialPrefs } from "./prefs";

export const COMPARE_MAX = 4;

/** The answer of `materials.bodies`. */
export interface BodyMaterials {
  bodies: Record<string, string>;
  materials: Record<string, { name?: string; full_designation?: string; color?: string }>;
  default?: string | { name?: string; full_designation?: string; color?: string } | null;
}

export interface MaterialState extends MaterialPrefs {
  open: boolean;
  target: MaterialTarget | null;
  focus: string | null;
  compare: string[];
  view: "browse" | "compare";
  /** Raised after every library change; lists reload when it moves. */
  libraryVersion: number;
  bodyMaterials: BodyMaterials | null;
  rows: MaterialRow[];
  loading: boolean;
  /** Library files the backend could not read: file -> problem. */
  libraryProblems: [string, string][];
}

export interface MaterialActions {
  openBrowser(target: MaterialTarget | null, focus?: string | null): void;
  close(): void;
  setFocus(id: string | null): void;
  setView(view: "browse" | "compare"): void;
  /** Ticks or unticks for comparison; a fifth tick is refused (false). */
  toggleCompare(id: string): boolean;
  toggleFavourite(id: string): void;
  setUnit(path: string, unit: string): void;
  setAppearance(on: boolean): void;
  recordRecent(id: string): void;
  bumpLibrary(): void;
}

export type MaterialStore = MaterialState & MaterialActions;

let storage: KeyValueStorage | null = null;

const initial = (): MaterialState => ({
  open: false,
  target: null,
  focus: null,
  compare: [],
  view: "browse",
  libraryVersion: 0,
  bodyMaterials: null,
  rows: [],
  loading: false,
  libraryProblems: [],
  ...loadPrefs(storage),
});

export const useMaterialStore = create<MaterialStore>()((set, get) => {
  const prefs = (change: Partial<MaterialPrefs>) => {
    set(change);
    savePrefs(storage, get());
  };
  return {
    ...initial(),
    openBrowser: (target, focus = null) =>
      set({ open: true, target, focus: focus ?? get().focus, view: "browse" }),
    close: () => set({ open: false, target: null }),
    setFocus: (focus) => set({ focus }),
    setView: (view) => set({ view }),
    toggleCompare: (id) => {
      const compare = get().compare;
      if (compare.includes(id)) {
        set({ compare: compare.filter((c) => c !== id) });
        return true;
      }
      if (compare.length >= COMPARE_MAX) return false;
      set({ compare: [...compare, id] });
      return true;
    },
    toggleFavourite: (id) => {
      const favourites = get().favourites;
      prefs({
        favourites: favourites.includes(id) ? favourites.filter((f) => f !== id) : [...favourites, id],
      });
    },
    setUnit: (path, unit) => prefs({ units: new Map(get().units).set(path, unit) }),
    setAppearance: (appearance) => prefs({ appearance }),
    recordRecent: (id) => prefs({ recent: withRecent(get().recent, id) }),
    bumpLibrary: () => set((s) => ({ libraryVersion: s.libraryVersion + 1 })),
  };
});

export const materialState = () => useMaterialStore.getState();

/** Back to a fresh store reading the given storage (the page's local storage by default). */
export function resetMaterialStore(next: KeyValueStorage | null = pageStorage()): void {
  storage = next;
  useMaterialStore.setState(initial());
}

storage = pageStorage();
useMaterialStore.setState(loadPrefs(storage));
