// The page's simulation calls: document operations that create and change
// studies (through the session's apply path, so they undo and save with the
// document), the study status, jobs and their results, the solver back-ends and
// the build agent.

import { rpc, RPC_CODES, RpcError } from "../backend";
import { asList, isRecord } from "../base/json";
import { errorText } from "../base/errors";
import type { Op } from "../session";
import { applyOp, call, FEA_TEXTS, feaHost, onHostChange, refreshStatus } from "./feaHost";
import { feaState, forgetSolversOff } from "./feaStore";
import { assistantOpener } from "../registry/ports";

export {
  applyOp,
  call,
  CALL_TIMEOUT_MS,
  FEA_TEXTS,
  feaHost,
  refreshStatus,
  sessionHost,
  setBranchShown,
  setFeaHost,
  type FeaHost,
} from "./feaHost";

type Rec = Record<string, unknown>;

function storedStudy(studyId: string): Rec | undefined {
  return feaHost()
    .studies()
    .find((s) => s.id === studyId);
}

/** "fs-" and 8 random hexadecimal digits. */
export function newStudyId(): string {
  const bytes = new Uint8Array(4);
  crypto.getRandomValues(bytes);
  return "fs-" + [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
}

export async function createStudy(study: Rec): Promise<string | null> {
  const id = typeof study.id === "string" && study.id !== "" ? study.id : newStudyId();
  if (!(await applyOp({ op: "fea.study_create", study: { ...study, id } }))) return null;
  feaState().set({ studyId: id, view: "setup" });
  void refreshStatus(id);
  return id;
}

/** Keys whose records are sent whole: keys the stored record has and the new one lacks go as null (reset). */
const MERGED_KEYS = ["mesh", "solver", "connections", "exclusion", "defeature", "topology", "cfd"] as const;

/** The record sent for a stored one: every stored key the new record lacks as null, present keys merged below. */
export function mergeForUpdate(stored: unknown, next: unknown): unknown {
  if (!isRecord(next) || !isRecord(stored)) return next;
  const out: Rec = {};
  const put = (key: string, value: unknown) =>
    Object.defineProperty(out, key, { value, enumerable: true, writable: true, configurable: true });
  for (const key of Object.keys(stored)) if (!Object.hasOwn(next, key)) put(key, null);
  for (const [key, value] of Object.entries(next))
    put(key, mergeForUpdate(Object.hasOwn(stored, key) ? stored[key] : undefined, value));
  return out;
}

export async function updateStudy(studyId: string, changes: Rec): Promise<boolean> {
  const stored = storedStudy(studyId) ?? {};
  const sent: Rec = { ...changes };
  for (const key of MERGED_KEYS)
    if (changes[key] !== undefined && changes[key] !== null)
      sent[key] = mergeForUpdate(stored[key], changes[key]);
  if (!(await applyOp({ op: "fea.study_update", study_id: studyId, ...sent }))) return false;
  void refreshStatus(studyId);
  return true;
}

export async function deleteStudy(studyId: string): Promise<boolean> {
  if (!(await applyOp({ op: "fea.study_delete", study_id: studyId }))) return false;
  if (feaState().studyId === studyId) feaState().set({ studyId: null });
  return true;
}

async function applyAndRefresh(studyId: string, op: Op): Promise<Rec | null> {
  const report = await applyOp(op);
  if (report) void refreshStatus(studyId);
  return report;
}

export const saveLoad = (studyId: string, load: Rec, editing: boolean) =>
  applyAndRefresh(studyId, { op: editing ? "fea.load_edit" : "fea.load_add", study_id: studyId, load });

export const deleteLoad = (studyId: string, loadId: string) =>
  applyAndRefresh(studyId, { op: "fea.load_delete", study_id: studyId, load_id: loadId });

export const setLoads = (studyId: string, loads: Rec[], prefix?: string) =>
  applyAndRefresh(studyId, {
    op: "fea.loads_set",
    study_id: studyId,
    loads,
    ...(prefix !== undefined ? { replace_prefix: prefix } : {}),
  });

export const saveConnector = (studyId: string, connector: Rec, editing: boolean) =>
  applyAndRefresh(studyId, {
    op: editing ? "fea.connector_edit" : "fea.connector_add",
    study_id: studyId,
    connector,
  });

export const deleteConnector = (studyId: string, connectorId: string) =>
  applyAndRefresh(studyId, { op: "fea.connector_delete", study_id: studyId, connector_id: connectorId });

export const saveWeld = (studyId: string, weld: Rec, editing: boolean) =>
  applyAndRefresh(studyId, { op: editing ? "fea.weld_edit" : "fea.weld_add", study_id: studyId, weld });

export const deleteWeld = (studyId: string, weldId: string) =>
  applyAndRefresh(studyId, { op: "fea.weld_delete", study_id: studyId, weld_id: weldId });

/** A list with the record put in place of the one with its id, or appended (a new record has no id yet). */
function replaced(list: unknown, record: Rec): Rec[] {
  const items = asList(list).filter(isRecord);
  const id = record.id;
  const at = typeof id === "string" && id !== "" ? items.findIndex((item) => item.id === id) : -1;
  return at < 0 ? [...items, record] : items.map((item, i) => (i === at ? record : item));
}

const without = (list: unknown, id: string) =>
  asList(list).filter((item) => isRecord(item) && item.id !== id);

/** A contact pair saved into the study's connections; a merged study switches to tied bodies. */
export function savePair(studyId: string, pair: Rec): Promise<boolean> {
  const connections = isRecord(storedStudy(studyId)?.connections)
    ? (storedStudy(studyId)?.connections as Rec)
    : {};
  const mode = connections.mode === undefined || connections.mode === "merge" ? "tie" : connections.mode;
  return updateStudy(studyId, {
    connections: { ...connections, mode, pairs: replaced(connections.pairs, pair) },
  });
}

export function deletePair(studyId: string, pairId: string): Promise<boolean> {
  const connections = isRecord(storedStudy(studyId)?.connections)
    ? (storedStudy(studyId)?.connections as Rec)
    : {};
  return updateStudy(studyId, { connections: { ...connections, pairs: without(connections.pairs, pairId) } });
}

export const saveBolt = (studyId: string, bolt: Rec) =>
  updateStudy(studyId, { bolts: replaced(storedStudy(studyId)?.bolts, bolt) });

export const deleteBolt = (studyId: string, boltId: string) =>
  updateStudy(studyId, { bolts: without(storedStudy(studyId)?.bolts, boltId) });

/** How an overlap of two bodies is resolved; none leaves it unresolved. */
export function resolveInterference(studyId: string, a: string, b: string, resolution?: string | null) {
  const kept = asList(storedStudy(studyId)?.interferences).filter(
    (entry) => isRecord(entry) && !((entry.a === a && entry.b === b) || (entry.a === b && entry.b === a)),
  );
  return updateStudy(studyId, { interferences: resolution ? [...kept, { a, b, resolution }] : kept });
}

export interface JointLoadsRequest {
  studyId: string;
  motionStudyId: string;
  occurrence: string;
  /** Only for a chosen time; none takes each joint's peak. */
  time?: number;
  coupling: "distributing" | "rigid" | "distributed";
  bodyLoads: boolean;
}

export async function previewJointLoads(request: JointLoadsRequest): Promise<Rec | null> {
  const docId = feaHost().docId();
  if (!docId) return null;
  try {
    return await call(rpc.fea.joint_loads, {
      doc_id: docId,
      study_id: request.studyId,
      motion_study_id: request.motionStudyId,
      occurrence: request.occurrence,
      time: request.time,
      coupling: request.coupling,
      body_loads: request.bodyLoads,
    });
  } catch (error) {
    feaHost().toast("error", errorText(error));
    return null;
  }
}

// ---- solver back-ends -----------------------------------------------------------------

let solversGeneration = 0;
onHostChange(() => solversGeneration++);

const isUnsupported = (error: unknown) =>
  error instanceof RpcError && error.code === RPC_CODES.methodNotFound;

/**
 * The back-end list, kept in the store. A backend that does not offer it (-32601)
 * is not asked again on this connection unless a rescan asks; any failure ends
 * the scan with its message.
 */
export async function refreshSolvers(rescan = false): Promise<Rec | null> {
  if (feaState().solversOff && !rescan) return null;
  const generation = ++solversGeneration;
  feaState().set({ solversLoading: true, solversError: null });
  try {
    const answer = await call(rpc.fea.solvers, { rescan }, rescan ? 120_000 : undefined);
    if (generation !== solversGeneration) return null;
    const list = isRecord(answer) ? answer : null;
    feaState().set({ solvers: list, solversLoading: false, solversOff: false });
    return list;
  } catch (error) {
    if (generation !== solversGeneration) return null;
    const message = errorText(error);
    const off = isUnsupported(error);
    feaState().set({ solversLoading: false, solversError: message, ...(off ? { solversOff: true } : {}) });
    if (!off) feaHost().toast("error", FEA_TEXTS.solvers(message));
    return null;
  }
}

/** The study dialog asks once while the store has no list (and the backend has not said it offers none). */
export function ensureSolvers(): void {
  const state = feaState();
  if (state.solvers === null && !state.solversLoading && !state.solversOff) void refreshSolvers();
}

export { forgetSolversOff };

export async function addSolver(path: string): Promise<boolean> {
  try {
    await call(rpc.fea.solvers_add, { path });
  } catch (error) {
    feaHost().toast("error", FEA_TEXTS.addSolver(errorText(error)));
    return false;
  }
  await refreshSolvers();
  return true;
}

export async function removeSolver(path: string): Promise<boolean> {
  try {
    await call(rpc.fea.solvers_remove, { path });
  } catch (error) {
    feaHost().toast("error", FEA_TEXTS.solvers(errorText(error)));
    return false;
  }
  await refreshSolvers();
  return true;
}

/** Sets (or, with null, clears) the default build; the answer is the new back-end list. */
export async function setDefaultSolver(backendId: string | null): Promise<boolean> {
  try {
    const answer = await call(rpc.fea.solvers_default, { backend: backendId });
    solversGeneration++;
    if (isRecord(answer)) feaState().set({ solvers: answer, solversLoading: false, solversError: null });
    return true;
  } catch (error) {
    feaHost().toast("error", FEA_TEXTS.solvers(errorText(error)));
    return false;
  }
}

export const toolchains = () => call(rpc.fea.toolchains, {});
export const buildOptions = () => call(rpc.fea.build_options, {});

export type BuildRequest =
  | { preset: string; toolchain: string; wsl_distro?: string; request?: string }
  | { method?: string; wsl_distro?: string; request?: string };

/** Opens the assistant on a session, through the assistant's port; false where there is none. */
export function openAssistant(sessionId: string): boolean {
  const open = assistantOpener.get();
  if (!open) return false;
  open(sessionId);
  return true;
}

/** Starts the build agent; the id of its assistant session, or null after an error toast. */
export async function buildSolver(request: BuildRequest): Promise<string | null> {
  const docId = feaHost().docId();
  if (!docId) return null;
  try {
    const answer = await call(rpc.fea.build_solver, { doc_id: docId, ...request });
    const id = typeof answer.id === "string" ? answer.id : null;
    if (id === null) throw new Error("no assistant session in the answer");
    return id;
  } catch (error) {
    feaHost().toast("error", FEA_TEXTS.buildAgent(errorText(error)));
    return null;
  }
}

// ---- material assignments -------------------------------------------------------------

export interface BodyAxes {
  id: string;
  /** The body's material id in the study (assigned, else its own). */
  material: string;
  /** Assigned in this study. */
  assigned: boolean;
  /** The body had axes before. */
  hadAxes: boolean;
  /** The new axes: one of `csys`, `cylinder`, `orientation`; null for the body's own x, y, z. */
  axes: { csys: string } | { cylinder: Rec } | { orientation: Rec } | null;
}

/** One `fea.material_assign` per group of bodies with the same material and axes. */
export function materialAssignOps(studyId: string, bodies: readonly BodyAxes[]): Op[] {
  const groups = new Map<string, Op>();
  for (const body of bodies) {
    if (body.axes === null && !body.assigned && !body.hadAxes) continue;
    const key = JSON.stringify([body.material, body.axes]);
    const group = groups.get(key);
    if (group) (group.bodies as string[]).push(body.id);
    else
      groups.set(key, {
        op: "fea.material_assign",
        study_id: studyId,
        bodies: [body.id],
        material: body.material,
        ...(body.axes ?? {}),
      });
  }
  return [...groups.values()];
}

/** Applies operations one after another; stops at the first that fails. */
export async function applyInTurn(ops: readonly Op[]): Promise<boolean> {
  for (const op of ops) if (!(await applyOp(op))) return false;
  return true;
}

// ---- jobs and results (./jobCalls.ts) -------------------------------------------------

export {
  applyFix,
  cancelJob,
  feaExtractClient,
  jobFinished,
  meshStudy,
  refreshJob,
  restartStudy,
  setExtractClient,
  showJobResult,
  solveStudy,
} from "./jobCalls";
export { LARGE_NODES, largeNodes, feaRoot, loadResult } from "./loadResult";

// ---- bodies and regions from a result (./summary/derivedCalls.ts) ---------------------

export { createIsoBody, fieldContour } from "./summary/derivedCalls";

// ---- the topology study's region preview (./topology/previewCalls.ts) ---------------------

export { previewRegions } from "./topology/previewCalls";

// ---- topology optimisation jobs (./topology/topologyApi.ts) ---------------------------

export { createTopologyBody, loadPreflight, validateTopology } from "./topology/topologyApi";
