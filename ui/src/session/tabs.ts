// Open documents as tabs. The main store and the workspace stores hold only the
// shown document; a background tab parks a snapshot of all of it, and the
// session keeps that snapshot current from the backend's notifications.

import { pageStorage } from "../base/storage";
import { movedTo } from "../base/lists";
import { isRecord } from "../base/json";
import { create } from "zustand";
import { invoke, isDesktop } from "../desktop/ipc";
import type { Document } from "../schema";
import {
  type DocFields,
  initialDocFields,
  mainState,
  pickDocFields,
  type DocChanged,
  docLoaded,
  MAIN_BRANCH,
  STATUS_ONLY_OPS,
  type CameraState,
  participant,
  registeredSlices,
  type SliceFields,
} from "../store";
import { currentSession } from "./current";
import { documentSaver, leaveDocument } from "../registry/ports";

export const UNTITLED = "Untitled";

/** Replaces the page address's `doc` parameter without adding a history entry. */
export function showDocInAddress(docId: string): void {
  if (typeof location === "undefined" || typeof history === "undefined") return;
  const url = new URL(location.href);
  url.searchParams.set("doc", docId);
  history.replaceState(history.state, "", url);
}

export const TAB_LIST_KEY = "kelda.tabs";
export const NOT_CONNECTED = "not connected";

/** The close question's texts, as the frame shows them. */
export const QUESTION_TEXTS = {
  heading: (title: string | null) => "Save changes to " + (title || "the document") + "?",
  body: "It has changes that are not saved. Don't Save closes it without saving them.",
  cancel: "Cancel",
  discard: "Don't Save",
  save: "Save",
} as const;

export interface Snapshot {
  doc: DocFields;
  selection: unknown[];
  camera: CameraState | null;
  sketch: unknown;
  slices: Record<string, SliceFields>;
}

export interface Tab {
  docId: string;
  filePath: string | null;
  dirty: boolean;
  /** Edits since the tab was opened; a save compares it with the count it started at. */
  edits: number;
  stale: boolean;
  agentEdited: boolean;
  placeholder: boolean;
  /** The snapshot of a background tab; null for the shown one. */
  parked: Snapshot | null;
}

export type Answer = "save" | "discard" | "cancel";

export interface Question {
  title: string;
  answer(choice: Answer): void;
}

export interface TabList {
  docs: string[];
  active: string | null;
}

export interface OpenOptions {
  background?: boolean;
  placeholder?: boolean;
  filePath?: string | null;
}

export interface TabsState {
  tabs: Tab[];
  question: Question | null;
}

export interface TabsActions {
  set(update: Partial<TabsState> | ((state: TabsStore) => Partial<TabsState>)): void;
  findTab(docId: string): Tab | undefined;
  shownTab(): Tab | undefined;
  anyDirty(): boolean;
  openTab(docId: string, document: Document, options?: OpenOptions): Promise<void>;
  switchTab(docId: string): Promise<void>;
  closeTab(docId: string): Promise<boolean>;
  moveTab(docId: string, index: number): void;
  confirmCloseAll(): Promise<boolean>;
  ask(title: string | null): Promise<Answer>;
  askSave(tab: Tab): Promise<"saved" | "discarded" | null>;
  noteDocChanged(n: DocChanged): void;
  markEdited(docId: string): void;
  markDirty(docId: string): void;
  /**
   * Marks a tab saved. Every saver passes the tab's `edits` as noted before its
   * request, so that edits made while the save ran keep the tab dirty.
   */
  markSaved(docId: string, filePath?: string, editsAtSave?: number): void;
  markAllStale(): void;
  updateParked(docId: string, update: (doc: DocFields) => DocFields): void;
  saveTabList(): void;
}

export type TabsStore = TabsState & TabsActions;

/** Whether a change counts as an unsaved edit: the backend's own bookkeeping does not. */
export function countsAsEdit(n: Pick<DocChanged, "actor" | "op_name">): boolean {
  return n.actor?.kind !== "system" && !STATUS_ONLY_OPS.has(n.op_name ?? "");
}

/** The file name of the tab's file, else the document's name, else "Untitled". */
export function tabTitle(tab: Tab): string {
  if (tab.filePath) return tab.filePath.split(/[/\\]/).pop() || tab.filePath;
  const document = tab.parked
    ? tab.parked.doc.document
    : tab.docId === mainState().docId
      ? mainState().document
      : null;
  return document?.name || UNTITLED;
}

/** A document's fields as a tab starts from it. */
export function freshDocFields(docId: string, document: Document): DocFields {
  const base = initialDocFields(docId);
  return { ...base, ...docLoaded(base, docId, document) };
}

function parkedFrom(docId: string, document: Document): Snapshot {
  return { doc: freshDocFields(docId, document), selection: [], camera: null, sketch: null, slices: {} };
}

/** The saved tab list of a plain browser, or null when there is none or it is not one. */
export function readTabList(storage: Pick<Storage, "getItem"> | null = pageStorage()): TabList | null {
  try {
    const text = storage?.getItem(TAB_LIST_KEY);
    if (!text) return null;
    const value: unknown = JSON.parse(text);
    if (typeof value !== "object" || value === null || Array.isArray(value)) return null;
    const { docs, active } = value as Record<string, unknown>;
    if (!Array.isArray(docs)) return null;
    if (active !== null && typeof active !== "string") return null;
    return { docs: docs.filter((d): d is string => typeof d === "string"), active };
  } catch {
    return null;
  }
}

/** The tabs to open at start-up and the one to show. */
export function startList(saved: TabList | null, addressDocId: string | null, backendIds: string[]): TabList {
  const exists = new Set(backendIds);
  const docs: string[] = [];
  for (const id of saved?.docs ?? []) if (exists.has(id) && !docs.includes(id)) docs.push(id);
  const addressExists = addressDocId !== null && exists.has(addressDocId);
  if (addressExists && !docs.includes(addressDocId)) docs.push(addressDocId);
  let active: string | null;
  if (addressExists) active = addressDocId;
  else if (saved?.active != null && docs.includes(saved.active)) active = saved.active;
  else active = docs[0] ?? null;
  return { docs, active };
}

/** How the close question saves the shown document: the files' save, which writes the file in the shell. */
const saveDocument = (): Promise<boolean> => {
  const save = documentSaver.get();
  return save ? save() : (currentSession()?.save() ?? Promise.resolve(false));
};

/** Switches and foreground opens run one at a time, each after the previous one ended. */
let switching: Promise<void> | null = null;

function serialised(step: () => Promise<void>): Promise<void> {
  const previous = switching;
  const next = previous ? previous.catch(() => {}).then(step) : step();
  switching = next;
  const forget = () => {
    if (switching === next) switching = null;
  };
  next.then(forget, forget);
  return next;
}

/** Takes everything shown for the current document, leaving it ready to be replaced. */
async function parkShown(): Promise<Snapshot> {
  const sketch = participant("sketch");
  if (sketch) await sketch.whenIdle();
  const camera = participant("camera")?.get() ?? null;
  const selection = [...(participant("selection")?.get() ?? [])];
  const sketchState = sketch ? (sketch.suspend() ?? null) : null;
  for (const leave of leaveDocument.all()) leave();
  const slices = registeredSlices();
  for (const slice of slices) slice.leave?.();
  currentSession()?.clearPreview();
  const parkedSlices: Record<string, SliceFields> = {};
  for (const slice of slices) parkedSlices[slice.name] = slice.park();
  const doc = pickDocFields(mainState());
  if (doc.workspace === "Sketch" && sketchState === null) doc.workspace = "Solid";
  return { doc, selection, camera, sketch: sketchState, slices: parkedSlices };
}

async function restoreTab(
  docId: string,
  snapshot: Snapshot | null,
  document: Document | null,
): Promise<void> {
  const doc = snapshot?.doc ?? (document ? freshDocFields(docId, document) : initialDocFields(docId));
  for (const slice of registeredSlices()) slice.restore(snapshot?.slices[slice.name]);
  mainState().showDocFields(doc);
  participant("selection")?.set(snapshot?.selection ?? []);
  const sketch = participant("sketch");
  const resumed = snapshot?.sketch != null && sketch ? await sketch.resume(snapshot.sketch) : false;
  if (!resumed && mainState().workspace === "Sketch") mainState().setWorkspace("Solid");
  participant("camera")?.set(snapshot?.camera ?? null);
  showDocInAddress(docId);
}

export const useTabsStore = create<TabsStore>()((set, get) => {
  const update = (docId: string, changes: Partial<Tab> | ((tab: Tab) => Partial<Tab>)) =>
    set((state) => ({
      tabs: state.tabs.map((tab) =>
        tab.docId === docId ? { ...tab, ...(typeof changes === "function" ? changes(tab) : changes) } : tab,
      ),
    }));

  const parkShownTab = async () => {
    const shown = get().shownTab();
    if (!shown) return;
    const snapshot = await parkShown();
    update(shown.docId, { parked: snapshot });
  };

  const requestMeshIfBehind = (docId: string) => {
    const session = currentSession();
    const s = mainState();
    if (!session || s.docId !== docId || s.capabilities?.recompute !== true) return;
    if (s.meshRevision < s.revision) session.api.requestMesh(docId).catch(() => {});
  };

  // The document was read before the subscription reached the backend: a change made in
  // between is announced to no one, so the revision the subscription answers with is
  // compared with the shown one. A background tab is read again when shown anyway.
  const readIfChangedBefore = (docId: string, answer: unknown) => {
    const session = currentSession();
    const s = mainState();
    if (!session || s.docId !== docId || !isRecord(answer) || typeof answer.revision !== "number") return;
    if (answer.revision > s.revision) void session.refreshDoc();
  };

  const switchNow = async (docId: string) => {
    if (!get().findTab(docId) || mainState().docId === docId) return;
    await parkShownTab();
    const target = get().findTab(docId);
    if (!target) return;
    const snapshot = target.parked;
    const refresh = target.stale || !snapshot;
    update(docId, { parked: null, stale: false, agentEdited: false });
    await restoreTab(docId, snapshot, null);
    get().saveTabList();
    const session = currentSession();
    if (!refresh || !session) return;
    await Promise.all([session.refreshDoc(), session.refreshBranches()]);
    requestMeshIfBehind(docId);
  };

  const openNow = async (docId: string, document: Document, options: OpenOptions) => {
    const session = currentSession();
    if (!session) throw new Error(NOT_CONNECTED);
    const background = options.background ?? false;
    const existing = get().findTab(docId);
    if (existing) {
      if (options.filePath && !existing.filePath) update(docId, { filePath: options.filePath });
      if (background) get().saveTabList();
      else await switchNow(docId);
      return;
    }
    const tab: Tab = {
      docId,
      filePath: options.filePath ?? null,
      dirty: false,
      edits: 0,
      stale: background,
      agentEdited: false,
      placeholder: options.placeholder ?? false,
      parked: background ? parkedFrom(docId, document) : null,
    };
    const shown = get().shownTab();
    const replaced =
      !background && shown && shown.placeholder && !shown.dirty && get().tabs.length === 1 ? shown : null;
    if (!background) await parkShownTab();
    set((state) => {
      const tabs = state.tabs.filter((t) => t !== replaced && t.docId !== replaced?.docId);
      const at = shown ? tabs.findIndex((t) => t.docId === shown.docId) : -1;
      tabs.splice(at >= 0 ? at + 1 : tabs.length, 0, tab);
      return { tabs };
    });
    if (replaced) session.api.unsubscribe(replaced.docId).catch(() => {});
    if (!background) await restoreTab(docId, null, document);
    session.api.subscribe(docId).then(
      (answer) => readIfChangedBefore(docId, answer),
      (error) => console.warn("doc.subscribe failed", error),
    );
    get().saveTabList();
    if (background) return;
    await session.refreshBranches();
    requestMeshIfBehind(docId);
  };

  return {
    tabs: [],
    question: null,
    set: (changes) => set(changes as Partial<TabsStore> | ((state: TabsStore) => Partial<TabsStore>)),

    findTab: (docId) => get().tabs.find((t) => t.docId === docId),
    shownTab: () => {
      const docId = mainState().docId;
      return docId === null ? undefined : get().tabs.find((t) => t.docId === docId && t.parked === null);
    },
    anyDirty: () => get().tabs.some((t) => t.dirty),

    openTab: (docId, document, options = {}) => {
      if (!currentSession()) return Promise.reject(new Error(NOT_CONNECTED));
      return options.background
        ? openNow(docId, document, options)
        : serialised(() => openNow(docId, document, options));
    },

    switchTab: (docId) => serialised(() => switchNow(docId)),

    closeTab: async (docId) => {
      const session = currentSession();
      const tab = get().findTab(docId);
      if (!session || !tab) return false;
      if (tab.dirty && (await get().askSave(tab)) === null) return false;
      if (get().shownTab()?.docId === docId) {
        const tabs = get().tabs;
        const index = tabs.findIndex((t) => t.docId === docId);
        const other = tabs[index + 1] ?? tabs[index - 1];
        if (other) await get().switchTab(other.docId);
        else {
          const created = await session.api.createDoc(UNTITLED);
          await get().openTab(created.doc_id, created.document as Document, { placeholder: true });
        }
      }
      // Opening the new placeholder may already have dropped a closed placeholder.
      if (!get().findTab(docId)) return true;
      set((state) => ({ tabs: state.tabs.filter((t) => t.docId !== docId) }));
      get().saveTabList();
      session.api.unsubscribe(docId).catch(() => {});
      return true;
    },

    moveTab: (docId, index) => {
      const tabs = movedTo(get().tabs, (t) => t.docId === docId, index);
      if (!tabs) return;
      set({ tabs });
      get().saveTabList();
    },

    confirmCloseAll: async () => {
      const discarded: string[] = [];
      for (const tab of get().tabs.filter((t) => t.dirty)) {
        const outcome = await get().askSave(tab);
        if (outcome === null) return false;
        if (outcome === "discarded") discarded.push(tab.docId);
      }
      for (const docId of discarded) update(docId, { dirty: false });
      return true;
    },

    ask: (title) => {
      get().question?.answer("cancel");
      return new Promise<Answer>((resolve) => {
        const question: Question = {
          title: title ?? "",
          answer: (choice) => {
            if (get().question === question) set({ question: null });
            resolve(choice);
          },
        };
        set({ question });
      });
    },

    askSave: async (tab) => {
      await get().switchTab(tab.docId);
      const choice = await get().ask(tabTitle(get().findTab(tab.docId) ?? tab));
      if (choice === "cancel") return null;
      if (choice === "save") return (await saveDocument()) ? "saved" : null;
      return "discarded";
    },

    noteDocChanged: (n) => {
      const tab = get().findTab(n.doc_id);
      if (!tab) return;
      const onMain = (n.branch ?? MAIN_BRANCH) === MAIN_BRANCH;
      const counts = onMain && countsAsEdit(n);
      if (tab.parked) {
        // Any change, on a branch too, leaves the parked snapshot behind the backend.
        update(n.doc_id, (t) => ({
          stale: true,
          dirty: t.dirty || counts,
          edits: t.edits + (counts ? 1 : 0),
          placeholder: t.placeholder && !counts,
          agentEdited: t.agentEdited || (counts && n.actor?.kind === "agent"),
        }));
        return;
      }
      if (!counts) return;
      update(n.doc_id, (t) => ({ dirty: true, placeholder: false, edits: t.edits + 1 }));
      if (tab.placeholder) get().saveTabList();
    },

    markEdited: (docId) => update(docId, (t) => ({ dirty: true, edits: t.edits + 1 })),
    markDirty: (docId) => update(docId, { dirty: true }),
    markSaved: (docId, filePath, editsAtSave) => {
      update(docId, (t) => ({
        dirty: editsAtSave !== undefined && t.edits !== editsAtSave,
        placeholder: false,
        ...(filePath !== undefined ? { filePath } : {}),
      }));
      get().saveTabList();
    },
    markAllStale: () =>
      set((state) => ({ tabs: state.tabs.map((t) => (t.parked ? { ...t, stale: true } : t)) })),

    updateParked: (docId, change) => {
      const parked = get().findTab(docId)?.parked;
      if (!parked) return;
      const doc = change(parked.doc);
      if (doc !== parked.doc) update(docId, { parked: { ...parked, doc } });
    },

    saveTabList: () => {
      if (currentSession()?.mock) return;
      const kept = get().tabs.filter((t) => !t.placeholder);
      const shown = get().shownTab();
      if (isDesktop()) {
        const paths = kept.flatMap((t) => (t.filePath ? [t.filePath] : []));
        const active = shown && !shown.placeholder ? shown.filePath : null;
        invoke("set_open_files", { paths, active }).catch((error) => console.warn("set_open_files", error));
        return;
      }
      const docs = kept.map((t) => t.docId);
      const active = shown && docs.includes(shown.docId) ? shown.docId : null;
      try {
        pageStorage()?.setItem(TAB_LIST_KEY, JSON.stringify({ docs, active }));
      } catch {
        // A full or refused storage only costs the remembered tabs.
      }
    },
  };
});

/** Forgets every tab and question; for a new session and for tests. */
export function resetTabsStore(): void {
  useTabsStore.setState({ tabs: [], question: null });
  switching = null;
}
