// Jobs in the store: overlaying a newer record on the stored one, and merging
// a study status with its jobs. A job's `seq` only grows, so a record that
// arrives late never overwrites a newer one.

import { asList, asRecord, isRecord } from "../base/json";
import type { FeaState, JobRecord } from "./feaStore";

type Rec = Record<string, unknown>;

export const HISTORY_KEEP = 5_000;

const seqOf = (value: unknown): number => {
  const seq = asRecord(value).seq;
  return typeof seq === "number" ? seq : -Infinity;
};

/** Two histories as one, by `seq` (a later entry with the same `seq` replaces it), the newest kept. */
export function mergeHistory(older: unknown, newer: unknown): Rec[] {
  const bySeq = new Map<number, Rec>();
  for (const entry of [...asList(older), ...asList(newer)])
    if (isRecord(entry)) bySeq.set(seqOf(entry), entry);
  return [...bySeq.entries()]
    .sort(([a], [b]) => a - b)
    .map(([, entry]) => entry)
    .slice(-HISTORY_KEEP);
}

/** A job's topology or flow record: its own part from the newer record, else the older; histories merged. */
function mergePart(stored: unknown, next: unknown, own: "setup" | "domain"): Rec | undefined {
  if (!isRecord(stored) && !isRecord(next)) return undefined;
  const s = asRecord(stored);
  const n = asRecord(next);
  return { ...s, ...n, [own]: n[own] ?? s[own], history: mergeHistory(s.history, n.history) };
}

/** The stored job with a record laid over it; an older record leaves it as it is. */
export function overlayJob(stored: JobRecord | undefined, next: JobRecord): JobRecord {
  if (stored && seqOf(stored) > seqOf(next)) return stored;
  const out: JobRecord = { ...stored, ...next };
  if (stored?.residuals !== undefined && next.residuals === undefined) out.residuals = stored.residuals;
  const topology = mergePart(stored?.topology, next.topology, "setup");
  if (topology) out.topology = topology;
  const cfd = mergePart(stored?.cfd, next.cfd, "domain");
  if (cfd) out.cfd = cfd;
  return out;
}

/** The store's fields after a `fea.study_status` answer for a study. */
export function mergeStudyStatus(
  state: Pick<FeaState, "status" | "jobs" | "current">,
  studyId: string,
  answer: Rec,
): Pick<FeaState, "status" | "jobs" | "current"> {
  const jobs = { ...state.jobs };
  const listed = asList(answer.jobs).filter(
    (j): j is JobRecord => isRecord(j) && typeof j.job_id === "string",
  );
  for (const job of listed) jobs[job.job_id] = overlayJob(jobs[job.job_id], job);
  const current = { ...state.current };
  if (current[studyId] === undefined && listed.length > 0) current[studyId] = listed[0].job_id;
  return { status: { ...state.status, [studyId]: answer }, jobs, current };
}
