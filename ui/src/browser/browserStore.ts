// The browser's own state, per document and in memory only: the filter text,
// which folders are open (a separate set while filtering, dropped with the
// filter), the focused occurrence, the in-context dependencies and the
// configuration names of linked components.

import { create } from "zustand";
import type { Dependencies } from "./dependencies";
import { normalFilter } from "./filter";

export interface DocBrowserState {
  filter: string;
  /** Folder and occurrence keys the user opened or closed. */
  open: Record<string, boolean>;
  /** The same while the filter is active; every folder starts open then. */
  filterOpen: Record<string, boolean>;
}

export const emptyDocState = (): DocBrowserState => ({ filter: "", open: {}, filterOpen: {} });

export function isOpen(state: DocBrowserState, key: string, openAtStart: boolean): boolean {
  if (normalFilter(state.filter) !== "") return state.filterOpen[key] ?? true;
  return state.open[key] ?? openAtStart;
}

export function withOpen(state: DocBrowserState, key: string, open: boolean): DocBrowserState {
  return normalFilter(state.filter) !== ""
    ? { ...state, filterOpen: { ...state.filterOpen, [key]: open } }
    : { ...state, open: { ...state.open, [key]: open } };
}

/** Opens keys in the state that applies now (revealing a feature). */
export function withOpened(state: DocBrowserState, keys: readonly string[]): DocBrowserState {
  return keys.reduce((s, key) => withOpen(s, key, true), state);
}

export function withFilter(state: DocBrowserState, filter: string): DocBrowserState {
  const clearing = normalFilter(filter) === "";
  return { ...state, filter, filterOpen: clearing ? {} : state.filterOpen };
}

interface BrowserStore {
  docs: Record<string, DocBrowserState>;
  focusedPath: string | null;
  /** The answer of `component.dependencies` per document, for its revision. */
  dependencies: Record<string, { revision: number; components: Dependencies }>;
  /** Configuration id -> name of a linked component's file, by source (path, document, revision). */
  configurations: Record<string, Record<string, string>>;
  /** Degrees of freedom of occurrences by path, when the assembly status gives them. */
  dof: Record<string, number>;
  update(docId: string, change: (state: DocBrowserState) => DocBrowserState): void;
  focus(path: string | null): void;
  set(update: Partial<Pick<BrowserStore, "dependencies" | "configurations" | "dof">>): void;
}

export const useBrowserStore = create<BrowserStore>()((set) => ({
  docs: {},
  focusedPath: null,
  dependencies: {},
  configurations: {},
  dof: {},
  update: (docId, change) =>
    set((s) => ({ docs: { ...s.docs, [docId]: change(s.docs[docId] ?? emptyDocState()) } })),
  focus: (focusedPath) => set({ focusedPath }),
  set: (update) => set(update),
}));

export const docBrowserState = (docs: Record<string, DocBrowserState>, docId: string | null) =>
  (docId === null ? undefined : docs[docId]) ?? EMPTY;

const EMPTY = emptyDocState();
