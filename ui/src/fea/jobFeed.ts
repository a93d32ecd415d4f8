// The backend's job notifications for the open document's main branch: job
// events queued and folded in batches, jobs moved in from an accepted branch,
// and the active study's status asked again once the document is quiet.

import { asList, isRecord } from "../base/json";
import { mainState, MAIN_BRANCH } from "../store";
import { refreshStatus } from "./feaHost";
import { feaState, type JobRecord } from "./feaStore";
import { foldIntoStore, jobFinished } from "./jobCalls";
import { JobEventQueue, realTimers, type Timers } from "./jobEvents";
import { mergeMovedJobs, type JobEvent } from "./jobs";

export const QUIET_MS = 300;

/** The part of the session's client the feed listens on. */
export interface NotificationSource {
  on(method: string, listener: (params: unknown) => void): () => void;
}

const isJob = (value: unknown): value is JobRecord => isRecord(value) && typeof value.job_id === "string";
const isEvent = (value: unknown): value is JobEvent =>
  isRecord(value) && typeof value.seq === "number" && typeof value.type === "string";

const openDocument = (docId: unknown) => typeof docId === "string" && docId === mainState().docId;
const onMain = (branch: unknown) => branch === undefined || branch === null || branch === MAIN_BRANCH;

/** Listens for the session's job notifications; the returned function stops and drops what is queued. */
export function startJobFeed(source: NotificationSource, timers: Timers = realTimers): () => void {
  const queue = new JobEventQueue(
    {
      fold: (updates) => foldIntoStore(updates),
      finished: ({ job }) => void jobFinished(job.job_id),
    },
    timers,
  );
  let quiet: unknown = null;
  const refreshWhenQuiet = () => {
    if (quiet !== null) timers.clearTimeout(quiet);
    quiet = timers.setTimeout(() => {
      quiet = null;
      const studyId = feaState().studyId;
      if (studyId !== null && mainState().workspace === "FEA") void refreshStatus(studyId);
    }, QUIET_MS);
  };
  const stops = [
    source.on("fea.event", (params) => {
      if (!isRecord(params) || !openDocument(params.doc_id)) return;
      const { job, event } = params;
      if (!isJob(job) || !onMain(job.branch)) return;
      queue.push(isEvent(event) ? { job, event } : { job });
    }),
    source.on("fea.jobs_moved", (params) => {
      if (!isRecord(params) || !openDocument(params.doc_id) || params.target !== MAIN_BRANCH) return;
      const moved = asList(params.jobs).filter(isJob);
      feaState().set((state) => mergeMovedJobs(state, moved));
      for (const studyId of asList(params.study_ids))
        if (typeof studyId === "string") void refreshStatus(studyId);
    }),
    source.on("doc.changed", (params) => {
      if (isRecord(params) && openDocument(params.doc_id) && onMain(params.branch)) refreshWhenQuiet();
    }),
    source.on("recompute.done", (params) => {
      if (isRecord(params) && openDocument(params.doc_id)) refreshWhenQuiet();
    }),
  ];
  return () => {
    stops.forEach((stop) => stop());
    queue.dispose();
    if (quiet !== null) timers.clearTimeout(quiet);
  };
}
