// The page's central state: connection, the shown document and its geometry,
// the feature preview, the workspace and the shared UI state. Notifications and
// backend answers reach it only through the pure reducers in ./reducers.

import { create } from "zustand";
import type { ClientStatus, HelloResult, PreviewAnswer } from "../backend";
import type { QovrMesh } from "../mesh/qovr";
import type { OpsSchema, Document } from "../schema";

export const WORKSPACES = [
  "Solid",
  "Surface",
  "Form",
  "Sheet Metal",
  "Sketch",
  "Assembly",
  "Routing",
  "Inspect",
  "FEA",
  "Print",
  "Drawing",
] as const;
export type Workspace = (typeof WORKSPACES)[number];

export type Theme = "dark" | "light";

/** A feature's status; `state` is "pending", "running", "ok", "error" and the like. */
export interface FeatureStatusEntry {
  state?: string;
  [key: string]: unknown;
}

export interface RecomputeState {
  state: "idle" | "pending" | "running" | "done";
  revision: number;
  done: string[];
  current: string | null;
  timings: Record<string, number>;
  errorCount: number;
}

export interface PreviewState {
  mesh: QovrMesh | null;
  featureId: string | null;
  result: PreviewAnswer | null;
  pending: boolean;
  /** Set while the committed geometry of this revision is awaited. */
  commitRevision: number | null;
}

export interface BranchEntry {
  name: string;
  status: string;
  [key: string]: unknown;
}

export type ToastKind = "info" | "error" | "notice";

export interface Toast {
  id: number;
  kind: ToastKind;
  text: string;
}

export type Health =
  { status: "pending" } | { status: "ok"; version: string } | { status: "error"; message: string };

/** The dialogs the frame can be asked for, by kind; each is drawn in a frame slot of its own. */
export const DIALOG_KINDS = [
  "feature",
  "params",
  "configurations",
  "occurrence",
  "saveFamily",
  "fasteners",
] as const;
export type DialogKind = (typeof DIALOG_KINDS)[number];

/** What the frame should show as a dialog; `kind` picks the dialog. */
export interface DialogRequest {
  kind: DialogKind;
  [key: string]: unknown;
}

/** An open context menu: where, and what it is for. */
export interface MenuRequest {
  x: number;
  y: number;
  [key: string]: unknown;
}

/** The fields that describe one document as shown; a parked tab keeps exactly these. */
export interface DocFields {
  docId: string | null;
  document: Document | null;
  revision: number;
  featureStatuses: Record<string, FeatureStatusEntry>;
  statusRevision: number;
  recompute: RecomputeState;
  branches: BranchEntry[];
  changeSets: Record<string, unknown>;
  qovr: QovrMesh | null;
  meshRevision: number;
  bodyFeatures: Record<string, string>;
  selectedFeatureId: string | null;
  workspace: Workspace;
  hidden: Record<string, boolean>;
  revealedSketches: string[];
  activeComponent: string | null;
  activePath: string | null;
}

export const DOC_FIELDS: readonly (keyof DocFields)[] = [
  "docId",
  "document",
  "revision",
  "featureStatuses",
  "statusRevision",
  "recompute",
  "branches",
  "changeSets",
  "qovr",
  "meshRevision",
  "bodyFeatures",
  "selectedFeatureId",
  "workspace",
  "hidden",
  "revealedSketches",
  "activeComponent",
  "activePath",
];

export interface MainState extends DocFields {
  connection: ClientStatus;
  serverVersion: string | null;
  actor: HelloResult["actor"] | null;
  permission: string | null;
  capabilities: HelloResult["capabilities"] | null;
  mock: boolean;
  schema: OpsSchema | null;
  preview: PreviewState;
  heldQovr: QovrMesh | null;
  /** The document of a branch or version viewed read-only in place of this one, or null. */
  branchDocument: Document | null;
  theme: Theme;
  dialog: DialogRequest | null;
  reviewOpen: boolean;
  /** The branch whose change set the review panel brings into view, or null. */
  reviewFocus: string | null;
  toasts: Toast[];
  menu: MenuRequest | null;
  bodyMenu: MenuRequest | null;
  treeMenu: MenuRequest | null;
  renamingId: string | null;
  renamingBodyId: string | null;
  renamingPath: string | null;
  renamingDoc: boolean;
  backendUrl: string | null;
  health: Health;
  mesh: QovrMesh | null;
}

export type MainUpdate = Partial<MainState> | ((state: MainStore) => Partial<MainState>);

export interface MainActions {
  /** Merges any fields; for tests that lay out a state. Page code writes through the named actions below. */
  set(update: MainUpdate): void;
  /** Merges what a reducer or the session's own bookkeeping made of a backend answer or notification. */
  applySessionUpdate(update: MainUpdate): void;
  /** Whether the session runs against the mock, and the schema it found already loaded. */
  beginSession(mock: boolean, schema: OpsSchema | null): void;
  /** Shows a document's fields in place of the current one's, with nothing transient carried over. */
  showDocFields(doc: DocFields): void;
  /** Shows a viewed branch's or version's document read-only in place of the document's own; null ends it. */
  viewBranchDocument(doc: Document | null): void;
  revealSketches(ids: string[]): void;
  startRenamingDoc(): void;
  stopRenamingDoc(): void;
  startRenamingFeature(id: string | null): void;
  stopRenamingFeature(): void;
  startRenamingBody(id: string): void;
  stopRenamingBody(): void;
  startRenamingPath(path: string | null): void;
  stopRenamingPath(): void;
  openFeatureMenu(x: number, y: number, featureId: string): void;
  closeFeatureMenu(): void;
  openBodyMenu(x: number, y: number, bodyId: string): void;
  closeBodyMenu(): void;
  /** The assembly tree's menu, for a component (null: the root) and its occurrence path. */
  openTreeMenu(x: number, y: number, component: string | null, path: string | null): void;
  closeTreeMenu(): void;
  closeMenus(): void;
  /** Opens the review panel with a branch's change set brought into view. */
  openReview(branch: string): void;
  closeReview(): void;
  toggleReview(): void;
  setBackendUrl(url: string | null): void;
  setHealth(health: Health): void;
  setMesh(mesh: QovrMesh | null): void;
  selectFeature(id: string | null): void;
  setWorkspace(name: Workspace): void;
  openDialog(descriptor: DialogRequest | null): void;
  toggleHidden(id: string): void;
  toggleTheme(): void;
  toast(kind: ToastKind, text: string): void;
  dismissToast(id: number): void;
}

export type MainStore = MainState & MainActions;

export const initialRecompute = (): RecomputeState => ({
  state: "idle",
  revision: -1,
  done: [],
  current: null,
  timings: {},
  errorCount: 0,
});

export const initialPreview = (): PreviewState => ({
  mesh: null,
  featureId: null,
  result: null,
  pending: false,
  commitRevision: null,
});

/** A document's fields before anything is loaded; every call gives fresh objects. */
export function initialDocFields(docId: string | null = null): DocFields {
  return {
    docId,
    document: null,
    revision: -1,
    featureStatuses: {},
    statusRevision: -1,
    recompute: initialRecompute(),
    branches: [],
    changeSets: {},
    qovr: null,
    meshRevision: -1,
    bodyFeatures: {},
    selectedFeatureId: null,
    workspace: "Solid",
    hidden: {},
    revealedSketches: [],
    activeComponent: null,
    activePath: null,
  };
}

export function initialMainState(): MainState {
  return {
    connection: "idle",
    serverVersion: null,
    actor: null,
    permission: null,
    capabilities: null,
    mock: false,
    schema: null,
    ...initialDocFields(),
    ...transientReset(),
    theme: "dark",
    reviewOpen: false,
    reviewFocus: null,
    toasts: [],
    backendUrl: null,
    health: { status: "pending" },
    mesh: null,
  };
}

/** The document the panels show: a viewed branch's while one is viewed, else the document's own. */
export const shownDocument = (s: Pick<MainState, "document" | "branchDocument">): Document | null =>
  s.branchDocument ?? s.document;

/** The shown document's fields, as a tab parks them. */
export function pickDocFields(state: DocFields): DocFields {
  const out = {} as Record<keyof DocFields, unknown>;
  for (const key of DOC_FIELDS) out[key] = state[key];
  return out as unknown as DocFields;
}

/** Fields that belong to what is on screen right now, not to a document; a tab switch resets them. */
export function transientReset() {
  return {
    preview: initialPreview(),
    heldQovr: null,
    branchDocument: null,
    dialog: null,
    menu: null,
    bodyMenu: null,
    treeMenu: null,
    renamingId: null,
    renamingBodyId: null,
    renamingPath: null,
    renamingDoc: false,
  } satisfies Partial<MainState>;
}

export const INFO_TOAST_MS = 4_000;
export const OTHER_TOAST_MS = 8_000;
/** A new toast keeps this many of the existing ones. */
const TOASTS_KEPT = 3;

let toastCounter = 0;

export const toastDuration = (kind: ToastKind) => (kind === "info" ? INFO_TOAST_MS : OTHER_TOAST_MS);

export const useMainStore = create<MainStore>()((set, get) => ({
  ...initialMainState(),
  set: (update) => set(update as Partial<MainStore> | ((state: MainStore) => Partial<MainStore>)),
  applySessionUpdate: (update) =>
    set(update as Partial<MainStore> | ((state: MainStore) => Partial<MainStore>)),
  beginSession: (mock, schema) => set({ mock, schema }),
  showDocFields: (doc) => set({ ...doc, ...transientReset() }),
  viewBranchDocument: (branchDocument) => {
    if (get().branchDocument !== branchDocument) set({ branchDocument });
  },
  revealSketches: (revealedSketches) => set({ revealedSketches }),
  startRenamingDoc: () => set({ renamingDoc: true }),
  stopRenamingDoc: () => set({ renamingDoc: false }),
  startRenamingFeature: (renamingId) => set({ renamingId }),
  stopRenamingFeature: () => set({ renamingId: null }),
  startRenamingBody: (renamingBodyId) => set({ renamingBodyId }),
  stopRenamingBody: () => set({ renamingBodyId: null }),
  startRenamingPath: (renamingPath) => set({ renamingPath }),
  stopRenamingPath: () => set({ renamingPath: null }),
  openFeatureMenu: (x, y, featureId) => set({ menu: { x, y, featureId } }),
  closeFeatureMenu: () => set({ menu: null }),
  openBodyMenu: (x, y, bodyId) => set({ bodyMenu: { x, y, bodyId } }),
  closeBodyMenu: () => set({ bodyMenu: null }),
  openTreeMenu: (x, y, component, path) => set({ treeMenu: { x, y, component, path } }),
  closeTreeMenu: () => set({ treeMenu: null }),
  closeMenus: () => set({ menu: null, bodyMenu: null, treeMenu: null }),
  openReview: (reviewFocus) => set({ reviewOpen: true, reviewFocus }),
  closeReview: () => set({ reviewOpen: false, reviewFocus: null }),
  toggleReview: () => set((state) => ({ reviewOpen: !state.reviewOpen })),
  setBackendUrl: (backendUrl) => set({ backendUrl }),
  setHealth: (health) => set({ health }),
  setMesh: (mesh) => set({ mesh }),
  selectFeature: (selectedFeatureId) => set({ selectedFeatureId }),
  setWorkspace: (workspace) => set({ workspace }),
  openDialog: (dialog) => set({ dialog }),
  toggleHidden: (id) => set((state) => ({ hidden: { ...state.hidden, [id]: !state.hidden[id] } })),
  toggleTheme: () => set((state) => ({ theme: state.theme === "dark" ? "light" : "dark" })),
  toast: (kind, text) => {
    const id = ++toastCounter;
    set((state) => ({ toasts: [...state.toasts.slice(-TOASTS_KEPT), { id, kind, text }] }));
    setTimeout(() => get().dismissToast(id), toastDuration(kind));
  },
  dismissToast: (id) =>
    set((state) =>
      state.toasts.some((t) => t.id === id) ? { toasts: state.toasts.filter((t) => t.id !== id) } : {},
    ),
}));

/** The store's current state, for code outside React. */
export const mainState = (): MainStore => useMainStore.getState();

/** Puts the store back to its initial state (actions kept); for a new session and for tests. */
export function resetMainStore(): void {
  useMainStore.setState(initialMainState());
}
