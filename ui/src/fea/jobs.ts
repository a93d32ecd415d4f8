// Jobs in the store: overlaying a newer record on the stored one, and merging
// a study status with its jobs. A job's `seq` only grows, so a record that
// arrives late never overwrites a newer one.

import { asList, asRecord, isRecord, isFiniteNumber } from "../base/json";
import { isRunning, type FeaState, type JobRecord } from "./feaStore";

export { isRunning };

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

// ---- folding jobs and their events -------------------------------------------------

export const RESIDUALS_MAX = 2_000;
export const INCREMENTS_KEEP = 500;
export const ITERATIONS_KEEP = 5_000;
export const EVENTS_KEEP = 400;

export interface JobEvent extends Rec {
  seq: number;
  type: string;
  t?: number;
}

/** A job record and, from a notification, the event it came with. */
export interface JobUpdate {
  job: JobRecord;
  event?: JobEvent;
}

type JobMaps = Pick<FeaState, "jobs" | "current" | "events">;

const lastSeq = (list: readonly Rec[]) => (list.length > 0 ? seqOf(list[list.length - 1]) : -Infinity);

const omit = (record: Rec, keys: readonly string[]): Rec => {
  const out: Rec = { ...record };
  for (const key of keys) delete out[key];
  return out;
};

/** Every second entry counted from the end, so the newest stays. */
export function thinFromEnd<T>(list: readonly T[]): T[] {
  const kept: T[] = [];
  for (let i = list.length - 1; i >= 0; i -= 2) kept.push(list[i]);
  return kept.reverse();
}

/**
 * Lists made while one batch is folded. A batch appends to them in place
 * instead of copying a list of thousands for each of its events; lists of the
 * store as it was are never changed.
 */
type Owned = WeakSet<object>;

function own<T>(list: readonly T[], owned: Owned): T[] {
  if (owned.has(list)) return list as T[];
  const copy = [...list];
  owned.add(copy);
  return copy;
}

/** A job's list of records, owned by the batch. */
function recordsOf(value: unknown, owned: Owned): Rec[] {
  if (Array.isArray(value) && owned.has(value)) return value as Rec[];
  const list = asList(value).filter(isRecord);
  owned.add(list);
  return list;
}

/** The list with an entry appended, the oldest beyond `keep` dropped. */
function appendKept(list: Rec[], entry: Rec, keep: number): Rec[] {
  list.push(entry);
  if (list.length > keep) list.splice(0, list.length - keep);
  return list;
}

function residualsAfter(
  residuals: readonly [number, number][],
  event: JobEvent,
  newer: boolean,
  owned: Owned,
): [number, number][] | null {
  if (!isFiniteNumber(event.k) || !isFiniteNumber(event.residual)) return null;
  const last = residuals[residuals.length - 1];
  let next: [number, number][];
  if (!last || last[0] < event.k) {
    next = own(residuals, owned);
    next.push([event.k, event.residual]);
  } else if (newer) {
    next = [[event.k, event.residual]];
    owned.add(next);
  } else return null;
  if (next.length <= RESIDUALS_MAX) return next;
  const thinned = thinFromEnd(next);
  owned.add(thinned);
  return thinned;
}

/** A job's own lists after one event (residuals, increments, Newton steps, topology history). */
function foldEventIntoJob(job: JobRecord, event: JobEvent, newer: boolean, owned: Owned): JobRecord {
  switch (event.type) {
    case "iter": {
      const residuals = residualsAfter(asList(job.residuals) as [number, number][], event, newer, owned);
      return residuals ? { ...job, residuals } : job;
    }
    case "increment": {
      const list = recordsOf(job.increments, owned);
      if (seqOf(event) <= lastSeq(list)) return job;
      const count = isFiniteNumber(job.increment_count) ? job.increment_count : list.length + 1;
      const entry = { ...omit(event, ["type", "t"]), seq: event.seq, n: Math.max(0, count - 1) };
      return { ...job, increments: appendKept(list, entry, INCREMENTS_KEEP) };
    }
    case "step": {
      if (!isFiniteNumber(event.residual)) return job;
      const list = recordsOf(job.iterations, owned);
      if (seqOf(event) <= lastSeq(list)) return job;
      const n = isFiniteNumber(job.increment_count) ? job.increment_count : 0;
      return { ...job, iterations: appendKept(list, { ...event, seq: event.seq, n }, ITERATIONS_KEEP) };
    }
    case "topology_setup": {
      const topology = asRecord(job.topology);
      return { ...job, topology: { setup: omit(event, ["seq"]), history: asList(topology.history) } };
    }
    case "topology": {
      if (!isFiniteNumber(event.iteration)) return job;
      const topology = asRecord(job.topology);
      const history = recordsOf(topology.history, owned);
      if (seqOf(event) <= lastSeq(history)) return job;
      const row = { ...omit(event, ["live", "max_iterations"]), seq: event.seq };
      return { ...job, topology: { ...topology, history: appendKept(history, row, HISTORY_KEEP) } };
    }
    default:
      return job;
  }
}

/** A job's event list with new events: appended when all are newer, else merged by `seq`. */
export function mergeEvents(list: readonly Rec[], added: readonly JobEvent[]): Rec[] {
  if (added.length === 0) return list as Rec[];
  let inOrder = true;
  let last = lastSeq(list);
  for (const event of added) {
    if (seqOf(event) <= last) inOrder = false;
    last = seqOf(event);
  }
  if (inOrder) return [...list, ...added].slice(-EVENTS_KEEP);
  const bySeq = new Map<number, Rec>();
  for (const event of [...list, ...added]) bySeq.set(seqOf(event), event);
  return [...bySeq.entries()]
    .sort(([a], [b]) => a - b)
    .map(([, event]) => event)
    .slice(-EVENTS_KEEP);
}

const startedAt = (job: JobRecord | undefined) =>
  isFiniteNumber(job?.started_at) ? job.started_at : -Infinity;

/** Whether a job becomes its study's current one: none yet, itself, unknown, or started no later. */
function becomesCurrent(state: Pick<FeaState, "jobs" | "current">, job: JobRecord): boolean {
  if (typeof job.study_id !== "string") return false;
  const currentId = state.current[job.study_id];
  if (currentId === undefined || currentId === job.job_id) return true;
  const current = state.jobs[currentId];
  return !current || startedAt(job) >= startedAt(current);
}

/** Folds one job record with its optional event into the job. Null when nothing changes. */
export function foldJob(
  stored: JobRecord | undefined,
  update: JobUpdate,
  owned: Owned = new WeakSet(),
): JobRecord | null {
  const { job, event } = update;
  const storedNewer = stored !== undefined && seqOf(stored) > seqOf(job);
  if (storedNewer && !event) return null;
  let next: JobRecord = storedNewer ? { ...stored } : overlayJob(stored, job);
  if (storedNewer) {
    const topology = mergePart(stored.topology, job.topology, "setup");
    if (topology) next.topology = topology;
    const cfd = mergePart(stored.cfd, job.cfd, "domain");
    if (cfd) next.cfd = cfd;
  }
  if (event) next = foldEventIntoJob(next, event, seqOf(event) > seqOf(stored), owned);
  return next;
}

/**
 * The store's jobs, current jobs and event lists after a batch of job records
 * with their events, folded in order.
 */
export function foldUpdates(state: JobMaps, updates: readonly JobUpdate[]): JobMaps {
  const jobs = { ...state.jobs };
  const current = { ...state.current };
  const added = new Map<string, JobEvent[]>();
  const owned: Owned = new WeakSet();
  for (const update of updates) {
    const id = update.job.job_id;
    const next = foldJob(jobs[id], update, owned);
    if (next === null) continue;
    jobs[id] = next;
    if (update.event && update.event.type !== "heartbeat") {
      const list = added.get(id);
      if (list) list.push(update.event);
      else added.set(id, [update.event]);
    }
    if (becomesCurrent({ jobs, current }, next)) current[next.study_id as string] = id;
  }
  let events = state.events;
  if (added.size > 0) {
    events = { ...state.events };
    for (const [id, list] of added) events[id] = mergeEvents(asList(events[id]).filter(isRecord), list);
  }
  return { jobs, current, events };
}

/** Jobs moved to the main branch (an accepted proposal), taken in the order they started. */
export function mergeMovedJobs(
  state: Pick<FeaState, "jobs" | "current">,
  moved: readonly JobRecord[],
): Pick<FeaState, "jobs" | "current"> {
  const jobs = { ...state.jobs };
  const current = { ...state.current };
  for (const job of [...moved].sort((a, b) => startedAt(a) - startedAt(b))) {
    jobs[job.job_id] = overlayJob(jobs[job.job_id], job);
    if (typeof job.study_id !== "string") continue;
    const currentJob = jobs[current[job.study_id] ?? ""];
    if (!currentJob || startedAt(currentJob) <= startedAt(job)) current[job.study_id] = job.job_id;
  }
  return { jobs, current };
}

export type JobKind = "solve" | "mesh";

/** A finished job whose result can be shown: an ok job with a file, or a cancelled topology job with one. */
export function hasResult(job: JobRecord | undefined): boolean {
  if (!job || typeof job.result_file !== "string" || job.result_file === "") return false;
  return job.status === "ok" || (job.status === "cancelled" && job.analysis === "topology");
}

const kindOf = (job: JobRecord): JobKind => (job.kind === "mesh" ? "mesh" : "solve");

/** The job shown for a study: its current job of that kind with a result, else the newest such one. */
export function jobShown(
  state: Pick<FeaState, "jobs" | "current">,
  studyId: string,
  kind: JobKind,
): JobRecord | null {
  const current = state.jobs[state.current[studyId] ?? ""];
  if (current && kindOf(current) === kind && hasResult(current)) return current;
  let best: JobRecord | null = null;
  for (const job of Object.values(state.jobs))
    if (job.study_id === studyId && kindOf(job) === kind && hasResult(job))
      if (!best || startedAt(job) > startedAt(best)) best = job;
  return best;
}
