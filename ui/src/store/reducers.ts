// Pure reducers: a state and a backend answer or notification in, the changed
// fields out (an empty object when nothing changes). The session applies them to
// the main store, or to a background tab's parked snapshot, which has the
// document fields only.

import type { BranchInfo } from "../backend";
import type { FrameHeader, QovrMesh } from "../mesh/qovr";
import type { Document } from "../schema";
import {
  type DocFields,
  type FeatureStatusEntry,
  initialPreview,
  type PreviewState,
  type RecomputeState,
} from "./mainStore";
import { componentById, resolvesPath } from "./tree";

/** The state a reducer reads: a document's fields, plus the preview when it is the main store. */
export type ReducerState = DocFields & { preview?: PreviewState; heldQovr?: QovrMesh | null };
export type ReducerResult = Partial<DocFields> & { preview?: PreviewState; heldQovr?: QovrMesh | null };

export const MAIN_BRANCH = "main";

/** Operations that only report results; they neither restart a recompute nor count as edits. */
export const STATUS_ONLY_OPS: ReadonlySet<string> = new Set(["feature.set_status", "sketch.set_solved"]);

export interface DocChanged {
  doc_id: string;
  branch?: string;
  revision: number;
  actor?: { kind?: string; id?: string } | null;
  op_name?: string;
  dirty_feature_ids?: string[];
  name?: string;
}

export interface RecomputeProgress {
  doc_id: string;
  revision: number;
  feature_id: string;
  state: string;
}

export interface RecomputeDone {
  doc_id: string;
  revision: number;
  statuses?: Record<string, FeatureStatusEntry>;
  timings_ms?: Record<string, number>;
}

const documentRevision = (document: Document) =>
  typeof document.revision === "number" ? document.revision : 0;

export function docLoaded(state: ReducerState, docId: string, document: Document): ReducerResult {
  const revision = documentRevision(document);
  const sameDoc = docId === state.docId;
  if (sameDoc && revision < state.revision) return {};
  const features = document.features ?? [];
  const featureStatuses: Record<string, FeatureStatusEntry> = {};
  for (const feature of features) featureStatuses[feature.id] = feature.status ?? { state: "pending" };
  // Live results of this very revision are newer than the statuses stored with it.
  if (sameDoc && state.statusRevision === revision) {
    for (const feature of features) {
      const live = state.featureStatuses[feature.id];
      if (live) featureStatuses[feature.id] = live;
    }
  }
  const selectedFeatureId =
    state.selectedFeatureId !== null && features.some((f) => f.id === state.selectedFeatureId)
      ? state.selectedFeatureId
      : null;
  let activeComponent = state.activeComponent;
  let activePath = state.activePath;
  if (activeComponent !== null) {
    const component = componentById(document, activeComponent);
    const editable = component !== null && component.source == null;
    if (!editable || (activePath !== null && !resolvesPath(document, activePath))) {
      activeComponent = null;
      activePath = null;
    }
  } else {
    activePath = null;
  }
  return {
    docId,
    document,
    revision,
    featureStatuses,
    selectedFeatureId,
    activeComponent,
    activePath,
  };
}

export function docChanged(state: ReducerState, n: DocChanged): ReducerResult {
  if (n.doc_id !== state.docId || (n.branch ?? MAIN_BRANCH) !== MAIN_BRANCH || n.revision < state.revision) {
    return {};
  }
  const out: ReducerResult = {};
  const dirty = n.dirty_feature_ids ?? [];
  if (dirty.length) {
    const featureStatuses = { ...state.featureStatuses };
    for (const id of dirty) featureStatuses[id] = { state: "pending" };
    out.featureStatuses = featureStatuses;
    if (!STATUS_ONLY_OPS.has(n.op_name ?? "")) {
      out.recompute = {
        state: "pending",
        revision: n.revision,
        done: [],
        current: null,
        timings: {},
        errorCount: 0,
      };
    }
  }
  if (typeof n.name === "string" && state.document && n.name !== state.document.name) {
    out.document = { ...state.document, name: n.name };
  }
  return out;
}

export function recomputeProgress(state: ReducerState, n: RecomputeProgress): ReducerResult {
  if (n.doc_id !== state.docId || n.revision < state.recompute.revision) return {};
  const same = n.revision === state.recompute.revision;
  const done = same ? [...state.recompute.done] : [];
  const recompute: RecomputeState = {
    state: "running",
    revision: n.revision,
    done,
    current: null,
    timings: same ? state.recompute.timings : {},
    errorCount: same ? state.recompute.errorCount : 0,
  };
  if (n.state === "running") {
    recompute.current = n.feature_id;
    return { recompute };
  }
  if (!done.includes(n.feature_id)) done.push(n.feature_id);
  return { recompute, featureStatuses: { ...state.featureStatuses, [n.feature_id]: { state: n.state } } };
}

export function recomputeDone(state: ReducerState, n: RecomputeDone): ReducerResult {
  if (n.doc_id !== state.docId || n.revision < state.recompute.revision) return {};
  const statuses = n.statuses ?? {};
  return {
    featureStatuses: { ...state.featureStatuses, ...statuses },
    statusRevision: n.revision,
    recompute: {
      state: "done",
      revision: n.revision,
      done: Object.keys(statuses),
      current: null,
      timings: n.timings_ms ?? {},
      errorCount: Object.values(statuses).filter((s) => s?.state === "error").length,
    },
  };
}

export function branchesLoaded(
  state: ReducerState,
  branches: BranchInfo[],
  changeSets: Record<string, unknown>,
): ReducerResult {
  const open = new Set(branches.filter((b) => b.status === "open").map((b) => b.name));
  const merged: Record<string, unknown> = {};
  for (const [name, changeSet] of Object.entries({ ...state.changeSets, ...changeSets })) {
    if (open.has(name)) merged[name] = changeSet;
  }
  return { branches, changeSets: merged };
}

export function meshLoaded(state: ReducerState, header: FrameHeader, mesh: QovrMesh): ReducerResult {
  if (header.doc_id !== state.docId || (header.branch ?? MAIN_BRANCH) !== MAIN_BRANCH) return {};
  if (header.revision < state.meshRevision) return {};
  const bodyFeatures: Record<string, string> = {};
  for (const body of mesh.bodies) bodyFeatures[body.meta.id] = body.meta.feature_id ?? body.meta.id;
  const out: ReducerResult = { qovr: mesh, meshRevision: header.revision, bodyFeatures };
  const waiting = state.preview?.commitRevision;
  if (waiting != null && header.revision >= waiting) {
    out.preview = initialPreview();
    out.heldQovr = null;
  }
  return out;
}

/** The live branches besides main. */
export function openBranches(state: Pick<DocFields, "branches">): BranchInfo[] {
  return state.branches.filter((b) => b.name !== MAIN_BRANCH && b.status === "open");
}
