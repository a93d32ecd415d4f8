// The calls that start, follow, cancel and repair jobs, and what follows a
// finished one: its result loaded, the results shown, the job and the study's
// status asked again.

import { rpc, type JsonRecord } from "../backend";
import { asList, isRecord } from "../base/json";
import { errorText } from "../base/errors";
import { mainState } from "../store";
import { call, FEA_TEXTS, feaHost, refreshStatus } from "./feaHost";
import { feaState, type JobRecord } from "./feaStore";
import { foldUpdates, hasResult, mergeEvents, type JobEvent, type JobUpdate } from "./jobs";
import { loadResult, type ExtractPrimer } from "./loadResult";

const NO_WORKER: ExtractPrimer = { prime: () => {} };
let extractClient: ExtractPrimer = NO_WORKER;

/** The extraction worker's client, once the results view has one; until then nothing is primed. */
export function setExtractClient(client: ExtractPrimer | null): () => void {
  const set = client ?? NO_WORKER;
  extractClient = set;
  return () => {
    if (extractClient === set) extractClient = NO_WORKER;
  };
}

export const feaExtractClient = (): ExtractPrimer => extractClient;

const isJob = (value: unknown): value is JobRecord => isRecord(value) && typeof value.job_id === "string";

/** Folds job records (with their events) into the store. */
export function foldIntoStore(updates: readonly JobUpdate[]): void {
  feaState().set((state) => foldUpdates(state, updates));
}

function foldAnswer(answer: unknown, openPanel: boolean): JobRecord | null {
  if (!isJob(answer)) return null;
  foldIntoStore([{ job: answer }]);
  if (openPanel) feaState().set({ runPanel: true });
  return feaState().jobs[answer.job_id] ?? answer;
}

type StudyParams = { doc_id: string; study_id: string };

async function startJob(
  studyId: string,
  start: (params: StudyParams) => Promise<unknown>,
): Promise<JobRecord | null> {
  const docId = feaHost().docId();
  if (!docId) return null;
  try {
    const answer = await start({ doc_id: docId, study_id: studyId });
    return foldAnswer(answer, true);
  } catch (error) {
    feaHost().toast("error", FEA_TEXTS.fea(errorText(error)));
    return null;
  }
}

/** Solves a study; a topology solve started from the mesh view goes back to the setup. */
export async function solveStudy(studyId: string): Promise<JobRecord | null> {
  const job = await startJob(studyId, (params) => call(rpc.fea.solve, params));
  if (job?.analysis === "topology" && feaState().view === "mesh") feaState().set({ view: "setup" });
  return job;
}

export function restartStudy(studyId: string, jobId: string): Promise<JobRecord | null> {
  return startJob(studyId, (params) => call(rpc.fea.solve, { ...params, restart_from: jobId }));
}

export function meshStudy(studyId: string): Promise<JobRecord | null> {
  return startJob(studyId, (params) => call(rpc.fea.mesh, params));
}

export async function cancelJob(jobId: string): Promise<JobRecord | null> {
  try {
    return foldAnswer(await call(rpc.fea.cancel, { job_id: jobId }), false);
  } catch (error) {
    feaHost().toast("error", FEA_TEXTS.cancel(errorText(error)));
    return null;
  }
}

const statusParams = (jobId: string) => ({ job_id: jobId, events: true, history: "all", include: ["all"] });

/** Folds a `fea.status` answer: the job, then its events into the job's list. */
function foldStatus(answer: unknown): JobRecord | null {
  if (!isJob(answer)) return null;
  const { events, ...job } = answer;
  foldIntoStore([{ job: job as JobRecord }]);
  const listed = asList(events).filter(
    (e): e is JobEvent => isRecord(e) && typeof e.seq === "number" && e.type !== "heartbeat",
  );
  if (listed.length > 0)
    feaState().set((state) => ({
      events: {
        ...state.events,
        [answer.job_id]: mergeEvents(
          asList(state.events[answer.job_id]).filter(isRecord),
          [...listed].sort((a, b) => a.seq - b.seq),
        ),
      },
    }));
  return feaState().jobs[answer.job_id] ?? null;
}

/** The job with its events, asked again; a failure is only logged. */
export async function refreshJob(jobId: string): Promise<JobRecord | null> {
  try {
    return foldStatus(await call(rpc.fea.status, statusParams(jobId)));
  } catch (error) {
    console.warn(FEA_TEXTS.jobStatusFailed, error);
    return null;
  }
}

/** Opens a job's result (a link, a run of a study): its study active, the results view, the result loaded. */
export async function showJobResult(studyId: string, jobId: string): Promise<boolean> {
  let job: JobRecord | null;
  try {
    job = foldStatus(await call(rpc.fea.status, statusParams(jobId)));
  } catch (error) {
    feaHost().toast("error", FEA_TEXTS.result(errorText(error)));
    return false;
  }
  if (!job) return false;
  feaState().set((state) => ({ current: { ...state.current, [studyId]: jobId } }));
  feaState().openDialog(null);
  feaState().set({ studyId, selectedLoad: null, view: "results" });
  mainState().setWorkspace("FEA");
  await loadResult(job, extractClient);
  return true;
}

/** Applies one of a diagnosis's fixes; the study is solved again with it. */
export async function applyFix(job: JobRecord, actionId: string): Promise<boolean> {
  const docId = feaHost().docId();
  if (!docId) return false;
  let result: JsonRecord;
  try {
    result = await call(rpc.fea.apply_fix, {
      doc_id: docId,
      study_id: job.study_id,
      job_id: job.job_id,
      action: actionId,
    });
  } catch (error) {
    feaHost().toast("error", FEA_TEXTS.fix(errorText(error)));
    return false;
  }
  const action = isRecord(result.action) ? result.action : {};
  feaHost().toast(
    "info",
    FEA_TEXTS.fixApplied(String(action.label ?? actionId), String(action.setting ?? "")),
  );
  foldAnswer(result.job, true);
  if (typeof job.study_id === "string") void refreshStatus(job.study_id);
  return true;
}

/**
 * What follows a job's `done` event: its result loaded, the results shown for a
 * solve of the active study (in the FEA workspace, no dialog open), then the
 * solve job asked again and the study's status refreshed.
 */
export async function jobFinished(jobId: string): Promise<void> {
  const job = feaState().jobs[jobId];
  if (!job) return;
  const solve = job.kind !== "mesh";
  const studyId = typeof job.study_id === "string" ? job.study_id : null;
  if (hasResult(job)) {
    const load = loadResult(job, extractClient);
    const state = feaState();
    if (solve && studyId === state.studyId && mainState().workspace === "FEA" && state.dialog === null)
      state.set({ view: "results" });
    await load;
  }
  if (solve) await refreshJob(jobId);
  if (studyId) await refreshStatus(studyId);
}
