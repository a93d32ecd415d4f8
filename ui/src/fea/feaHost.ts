// The road from the simulation calls to the backend: the session's client and
// apply path behind a replaceable host (tests script one), one JSON-RPC call,
// one document operation with its error toast, and the study status asked one
// request at a time per study.

import { call as send, rpc, type ApplyResult, type Method } from "../backend";
import { CHANGE_REJECTED, rejectionText } from "../schema";
import { isRecord } from "../base/json";
import { currentSession, type Op } from "../session";
import { mainState, type ToastKind } from "../store";
import { feaState } from "./feaStore";
import { mergeStudyStatus } from "./jobs";
import { storedStudies } from "./study";

type Rec = Record<string, unknown>;

export const CALL_TIMEOUT_MS = 120_000;

export const FEA_TEXTS = {
  fea: (message: string) => "FEA: " + message,
  cancel: (message: string) => "Cancel: " + message,
  fix: (message: string) => "Fix: " + message,
  fixApplied: (label: string, setting: string) => label + ": " + setting + " changed, solving again",
  result: (message: string) => "FEA result: " + message,
  jobStatusFailed: "fea.status failed",
  noSession: "no session",
  rejected: CHANGE_REJECTED,
  statusFailed: "fea.study_status failed",
  solvers: (message: string) => "Solver backends: " + message,
  addSolver: (message: string) => "Add solver: " + message,
  buildAgent: (message: string) => "Build agent: " + message,
} as const;

/** What the calls need of the page: the session's client and apply path, the open document, toasts. */
export interface FeaHost {
  request(method: string, params: unknown, timeoutMs: number): Promise<unknown>;
  apply(op: Op): Promise<ApplyResult>;
  docId(): string | null;
  /** The open document's studies as stored. */
  studies(): Rec[];
  toast(kind: ToastKind, text: string): void;
  /** Whether the page shows an assistant's proposal branch instead of the document. */
  branchShown(): boolean;
}

function session() {
  const s = currentSession();
  if (!s) throw new Error(FEA_TEXTS.noSession);
  return s;
}

export const sessionHost: FeaHost = {
  request: async (method, params, timeoutMs) => session().client.request(method, params, timeoutMs),
  apply: async (op) => session().apply(op),
  docId: () => mainState().docId,
  studies: () => storedStudies(mainState().document),
  toast: (kind, text) => mainState().toast(kind, text),
  branchShown: () => branchShown(),
};

let host: FeaHost = sessionHost;

/** The host the calls go through now. */
export const feaHost = (): FeaHost => host;

const hostChanges = new Set<() => void>();

/** Replaces the page's host (tests drive the calls through a scripted one); null restores the session's. */
export function setFeaHost(next: FeaHost | null): void {
  host = next ?? sessionHost;
  statusRuns.clear();
  for (const changed of hostChanges) changed();
}

/** Calls whose answers belong to one host forget them when it is replaced. */
export function onHostChange(changed: () => void): () => void {
  hostChanges.add(changed);
  return () => hostChanges.delete(changed);
}

let shownBranch: () => boolean = () => false;

/** The assistant's branch view tells whether a proposal branch is shown. */
export function setBranchShown(query: () => boolean): () => void {
  shownBranch = query;
  return () => {
    if (shownBranch === query) shownBranch = () => false;
  };
}

function branchShown(): boolean {
  return shownBranch();
}

/** A backend method on the session's client; fails with "no session" without one. */
export function call<P, A>(m: Method<string, P, A>, params: P, timeoutMs?: number): Promise<A> {
  return send(host, m, params, timeoutMs ?? m.timeoutMs ?? CALL_TIMEOUT_MS);
}

/** One document operation: the apply report, or null after an error toast. */
export async function applyOp(op: Op): Promise<Rec | null> {
  try {
    const result = await host.apply(op);
    if (result.ok) return { ...result };
    host.toast("error", rejectionText(result));
  } catch (error) {
    host.toast("error", rejectionText(error));
  }
  return null;
}

// ---- study status -------------------------------------------------------------------

const statusRuns = new Map<string, Promise<void>>();

async function statusPass(studyId: string): Promise<void> {
  const docId = host.docId();
  if (!docId || host.branchShown()) return;
  try {
    const answer = await call(rpc.fea.study_status, { doc_id: docId, study_id: studyId });
    if (!isRecord(answer)) return;
    feaState().set((state) => mergeStudyStatus(state, studyId, answer));
  } catch (error) {
    console.warn(FEA_TEXTS.statusFailed, error);
  }
}

/** The study's status, one request at a time per study: a call while one runs shares it. */
export function refreshStatus(studyId: string): Promise<void> {
  const running = statusRuns.get(studyId);
  if (running) return running;
  const run = statusPass(studyId).finally(() => {
    if (statusRuns.get(studyId) === run) statusRuns.delete(studyId);
  });
  statusRuns.set(studyId, run);
  return run;
}
