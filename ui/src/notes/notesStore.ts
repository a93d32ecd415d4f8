// What the notes panel holds besides the document: the filter, the active and
// hovered thread, the draft of a new note, a pending re-anchor pick, the
// screenshots fetched so far and which threads have an operation running.
// Whether the panel is shown is the frame's `panels.notes`.

import { create } from "zustand";
import type { TopoRef } from "../schema";
import { frameState } from "../store";
import type { NoteFilter, NoteThread } from "./noteRules";
import { passesFilter } from "./noteRules";

export interface NoteDraft {
  text: string;
  refs: TopoRef[];
  featureId: string | null;
  parameter: string | null;
  screenshot: boolean;
}

export interface NoteHover {
  threadId: string;
  /** One anchor of it, or the whole thread. */
  anchor?: number;
}

export interface NotesState {
  filter: NoteFilter;
  activeId: string | null;
  hover: NoteHover | null;
  /** A candidate or moved reference under the pointer, emphasised in the view. */
  hoverRef: TopoRef | null;
  composer: NoteDraft | null;
  reanchor: { threadId: string; index: number } | null;
  /** Screenshot data URLs by digest. */
  shots: Record<string, string>;
  /** Threads (or "new" for the draft) with an operation running. */
  busy: Record<string, boolean>;
}

export interface NotesActions {
  set(update: Partial<NotesState>): void;
  setFilter(filter: Partial<NoteFilter>): void;
  /** Opens or closes a thread; opening makes it the active one. */
  toggleThread(id: string): void;
  setBusy(id: string, busy: boolean): void;
}

export type NotesStore = NotesState & NotesActions;

export const NEW_NOTE = "new";

export const initialNotesState = (): NotesState => ({
  filter: { status: "open", attention: false },
  activeId: null,
  hover: null,
  hoverRef: null,
  composer: null,
  reanchor: null,
  shots: {},
  busy: {},
});

export const useNotesStore = create<NotesStore>()((set, get) => ({
  ...initialNotesState(),
  set: (update) => set(update),
  setFilter: (filter) => set({ filter: { ...get().filter, ...filter } }),
  toggleThread: (id) => set({ activeId: get().activeId === id ? null : id, reanchor: null }),
  setBusy: (id, busy) => {
    const next = { ...get().busy };
    if (busy) next[id] = true;
    else delete next[id];
    set({ busy: next });
  },
}));

export const notesState = (): NotesStore => useNotesStore.getState();

export const notesPanelOpen = (): boolean => frameState().panels.notes;

/** Opens or closes the panel; either way a pending re-anchor pick ends. */
export function toggleNotesPanel(): void {
  notesState().set({ reanchor: null });
  frameState().togglePanel("notes");
}

/** Opens the panel on a thread, widening the filter when the thread would not show. */
export function showThread(thread: NoteThread): void {
  const notes = notesState();
  if (!passesFilter(thread, notes.filter)) notes.set({ filter: { status: "all", attention: false } });
  notes.set({ activeId: thread.id, reanchor: null });
  if (!notesPanelOpen()) frameState().togglePanel("notes");
}
