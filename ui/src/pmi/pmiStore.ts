// The 3D annotations' state and their requests: the layout asked again when
// the document, its revision or the preview changes (only the newest answer
// counts, and none is asked for a document without annotations), the
// 200 ms preview of the draft, and the operations.
import { call, rpc } from "../backend";
import { create } from "zustand";
import { errorText } from "../base/errors";
import { currentSession } from "../session";
import { mainState, shownDocument } from "../store";
import { nextDatumLetter } from "../drawing/symbols";
import {
  buildItem,
  readLayoutItems,
  usedLetters,
  type PmiDraft,
  type PmiItem,
  type PmiLayoutItem,
} from "./pmiModel";

export const LAYOUT_TIMEOUT_MS = 120_000;
export const PREVIEW_DELAY_MS = 200;

type Op = { op: string; [key: string]: unknown };

export interface PmiState {
  show: boolean;
  panel: boolean;
  items: PmiLayoutItem[];
  revision: number | null;
  preview: Op[] | null;
  selected: string | null;
  hovered: string | null;
  error: string | null;
  draft: PmiDraft | null;
  /** Annotations added from the panel so far: the pick field starts over, armed, after each. */
  added: number;
}

export interface PmiActions {
  set(patch: Partial<PmiState>): void;
  toggleSelected(id: string): void;
}

export const initialPmiState = (): PmiState => ({
  show: true,
  panel: false,
  items: [],
  revision: null,
  preview: null,
  selected: null,
  hovered: null,
  error: null,
  draft: null,
  added: 0,
});

export const usePmiStore = create<PmiState & PmiActions>()((set, get) => ({
  ...initialPmiState(),
  set: (patch) => set(patch),
  toggleSelected: (id) => set({ selected: get().selected === id ? null : id }),
}));

export const pmiState = () => usePmiStore.getState();

export function documentPmi(): PmiItem[] {
  return (shownDocument(mainState())?.pmi ?? []) as unknown as PmiItem[];
}

/** The document's coordinate-system features: the datum reference frames a datum system can use. */
export function coordinateSystems(
  features = shownDocument(mainState())?.features,
): { id: string; name: string }[] {
  return (features ?? [])
    .filter((f) => f.inputs?.type === "construction_csys")
    .map((f) => ({ id: f.id, name: f.name ?? f.id }));
}

let generation = 0;

/** Lays the annotations out again; a document without annotations and no preview clears them instead. */
export async function requestLayout(): Promise<void> {
  const { docId, revision } = mainState();
  const preview = pmiState().preview;
  const mine = ++generation;
  const session = currentSession();
  if (!docId || !session || (documentPmi().length === 0 && !preview)) {
    pmiState().set({ items: [], error: null, revision: null });
    return;
  }
  try {
    const answer = await call(
      session.client,
      rpc.pmi.layout,
      { doc_id: docId, ...(preview ? { preview } : {}) },
      LAYOUT_TIMEOUT_MS,
    );
    if (mine !== generation) return;
    pmiState().set({ items: readLayoutItems(answer), revision, error: null });
  } catch (error) {
    if (mine !== generation) return;
    pmiState().set({ error: preview ? null : errorText(error) });
  }
}

let previewTimer: ReturnType<typeof setTimeout> | null = null;

/** 200 ms after a draft change its buildable item is laid out as the preview. */
export function schedulePreview(draft: PmiDraft | null): void {
  if (previewTimer !== null) clearTimeout(previewTimer);
  previewTimer = null;
  const item = draft ? buildItem(draft, "preview") : null;
  if (!item) {
    if (pmiState().preview !== null) {
      pmiState().set({ preview: null });
      void requestLayout();
    }
    return;
  }
  previewTimer = setTimeout(() => {
    previewTimer = null;
    pmiState().set({ preview: [{ op: "pmi.add", item }] });
    void requestLayout();
  }, PREVIEW_DELAY_MS);
}

export function dropPreview(): void {
  if (previewTimer !== null) clearTimeout(previewTimer);
  previewTimer = null;
  if (pmiState().preview !== null) {
    pmiState().set({ preview: null });
    void requestLayout();
  }
}

const run = async (op: Op): Promise<boolean> => (await currentSession()?.run(op)) ?? false;

const newId = () =>
  "pmi-" +
  Math.floor(Math.random() * 0x1000000)
    .toString(16)
    .padStart(6, "0");

/** Adds the draft's item; after a datum the letter moves on to the next free one. */
export async function addDraft(): Promise<boolean> {
  const draft = pmiState().draft;
  const item = draft ? buildItem(draft, newId()) : null;
  if (!draft || !item) return false;
  if (previewTimer !== null) clearTimeout(previewTimer);
  previewTimer = null;
  pmiState().set({ preview: null });
  if (!(await run({ op: "pmi.add", item }))) return false;
  const letter =
    item.kind === "datum" ? nextDatumLetter([...usedLetters(documentPmi()), item.letter!]) : draft.letter;
  pmiState().set({ draft: { ...draft, letter, targets: [], second: null }, added: pmiState().added + 1 });
  return true;
}

export const editItem = (id: string, set: Record<string, unknown>) =>
  run({ op: "pmi.edit", pmi_id: id, set });

export async function deleteItem(id: string): Promise<void> {
  if ((await run({ op: "pmi.delete", pmi_id: id })) && pmiState().selected === id)
    pmiState().set({ selected: null });
}

export function closePmiPanel(): void {
  dropPreview();
  pmiState().set({ panel: false, draft: null });
}
