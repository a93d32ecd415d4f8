// What the results draw, kept cheap while a run streams thousands of rows: the table's window
// of rows, moving the selection by keyboard, plot points reused across merges, the Pareto
// front extended by the rows that arrived, the objective history and the FEA results of a row.

import { showJobResult } from "../fea/feaApi";
import {
  formatObjective,
  formatValue,
  paretoFront,
  type Job,
  type JobRow,
  type JsonRecord,
  type Objective,
  type PlotPoint,
  type StudyChoice,
  type VariableChoice,
} from "./optimiseRules";

// ---- The table's window --------------------------------------------------------------------

export const ROW_HEIGHT = 24;
export const VISIBLE_ROWS = 12;
const OVERSCAN = 4;

/** The rows [first, last) the table draws when scrolled to scrollTop, with a few beyond each edge. */
export function rowWindow(
  scrollTop: number,
  count: number,
  visible = VISIBLE_ROWS,
  overscan = OVERSCAN,
): { first: number; last: number } {
  const top = Math.floor(Math.max(0, scrollTop) / ROW_HEIGHT);
  const first = Math.max(0, Math.min(top, count - visible) - overscan);
  return { first, last: Math.min(count, top + visible + overscan) };
}

/** The scroll position that shows row position `at` whole, or null when it is shown already. */
export function scrollToShow(at: number, scrollTop: number, visible = VISIBLE_ROWS): number | null {
  const top = at * ROW_HEIGHT;
  if (top < scrollTop) return top;
  const bottom = top + ROW_HEIGHT - visible * ROW_HEIGHT;
  return bottom > scrollTop ? bottom : null;
}

/** The position the selection moves to on a key, or null for a key the table does not take. */
export function keyedPosition(
  key: string,
  at: number | null,
  count: number,
  page = VISIBLE_ROWS,
): number | null {
  if (count === 0) return null;
  const from = at ?? -1;
  const to = (() => {
    switch (key) {
      case "ArrowDown":
        return from + 1;
      case "ArrowUp":
        return at === null ? count - 1 : from - 1;
      case "PageDown":
        return from + page;
      case "PageUp":
        return at === null ? 0 : from - page;
      case "Home":
        return 0;
      case "End":
        return count - 1;
      default:
        return null;
    }
  })();
  return to === null ? null : Math.max(0, Math.min(count - 1, to));
}

// ---- Plot points and the front -------------------------------------------------------------

/**
 * The plot's points, each row's point made once: a merge keeps the rows it did not touch, so
 * their points stay the same objects and the plot redraws only what changed.
 */
export class PointCache {
  private objectivesKey = "";
  private made = new WeakMap<JobRow, PlotPoint | null>();

  points(job: Job, objectives: readonly Objective[]): PlotPoint[] {
    const key = objectives[0].key + "\u0000" + objectives[1].key;
    if (key !== this.objectivesKey) {
      this.objectivesKey = key;
      this.made = new WeakMap();
    }
    const out: PlotPoint[] = [];
    for (const row of job.rows) {
      if (!row) continue;
      let point = this.made.get(row);
      if (point === undefined) {
        point = pointOf(row, objectives);
        this.made.set(row, point);
      }
      if (point) out.push(point);
    }
    return out;
  }
}

function pointOf(row: JobRow, objectives: readonly Objective[]): PlotPoint | null {
  if (row.ok === false) return null;
  const x = row.metrics?.[objectives[0].key];
  const y = row.metrics?.[objectives[1].key];
  if (typeof x !== "number" || typeof y !== "number" || !Number.isFinite(x) || !Number.isFinite(y))
    return null;
  return { row: row.index, x, y, feasible: row.feasible !== false };
}

export interface FrontState {
  points: readonly PlotPoint[];
  senses: readonly [1 | -1, 1 | -1];
  front: PlotPoint[];
}

/**
 * The front of points, extended from the last one when points only grew at the end (a streamed
 * row): a new point joins when no front point is at least as good in both objectives, and drops
 * the front points it beats. Anything else is computed again from every point.
 */
export function nextFront(
  last: FrontState | null,
  points: readonly PlotPoint[],
  senses: readonly [1 | -1, 1 | -1],
): FrontState {
  const extends_ =
    last !== null &&
    last.senses[0] === senses[0] &&
    last.senses[1] === senses[1] &&
    points.length >= last.points.length &&
    last.points.every((p, i) => points[i] === p);
  if (!extends_) return { points, senses, front: paretoFront(points, senses) };
  let front = last.front;
  for (let i = last.points.length; i < points.length; i++) {
    const p = points[i];
    if (!p.feasible) continue;
    const a = p.x * senses[0];
    const b = p.y * senses[1];
    // The new point comes after every earlier one, so an equal earlier point keeps its place.
    if (front.some((f) => f.x * senses[0] <= a && f.y * senses[1] <= b)) continue;
    const kept = front.filter((f) => !(a <= f.x * senses[0] && b <= f.y * senses[1]));
    let at = kept.findIndex((f) => f.x > p.x);
    if (at < 0) at = kept.length;
    front = [...kept.slice(0, at), p, ...kept.slice(at)];
  }
  return { points, senses, front };
}

/**
 * A Pareto run's points and front as the plot shows them, made again from what changed since
 * the last job: the backend's front once the run is over, else the front of the feasible points.
 */
export class PlotTracker {
  private cache = new PointCache();
  private last: FrontState | null = null;

  plot(job: Job, objectives: readonly Objective[] | null): { points: PlotPoint[]; front: PlotPoint[] } {
    if (!objectives) return { points: [], front: [] };
    const points = this.cache.points(job, objectives);
    const reported = (job.surrogate?.pareto as JsonRecord | undefined)?.front;
    if (job.status !== "running" && Array.isArray(reported)) {
      const rows = new Set(reported.map((r) => (typeof r === "number" ? r : (r as JobRow | null)?.index)));
      return { points, front: points.filter((p) => rows.has(p.row)).sort((a, b) => a.x - b.x) };
    }
    this.last = nextFront(this.last, points, [objectives[0].sense, objectives[1].sense]);
    return { points, front: this.last.front };
  }
}

// ---- The objective history of a free-shape run ----------------------------------------------

export const HISTORY_W = 280;
export const HISTORY_H = 64;

export interface History {
  /** The polyline through the ok rows' objectives by row index. */
  path: string;
  best: { x: number; y: number } | null;
  caption: string;
}

/** The objective history's line, from two ok rows on; null before. */
export function objectiveHistory(job: Job): History | null {
  const rows = job.rows.filter(
    (r): r is JobRow & { objective: number } =>
      r !== undefined && r.ok !== false && typeof r.objective === "number" && Number.isFinite(r.objective),
  );
  if (rows.length < 2) return null;
  let low = Infinity;
  let high = -Infinity;
  for (const r of rows) {
    low = Math.min(low, r.objective);
    high = Math.max(high, r.objective);
  }
  const first = rows[0].index;
  const last = rows[rows.length - 1].index;
  const span = high - low || 1;
  const sx = (index: number) => (last === first ? 0 : ((index - first) / (last - first)) * HISTORY_W);
  const sy = (v: number) => HISTORY_H - ((v - low) / span) * HISTORY_H;
  const path = rows
    .map((r, i) => (i === 0 ? "M" : "L") + sx(r.index).toFixed(1) + " " + sy(r.objective).toFixed(1))
    .join("");
  const bestRow = rows.find((r) => r.index === job.best?.index);
  return {
    path,
    best: bestRow ? { x: sx(bestRow.index), y: sy(bestRow.objective) } : null,
    caption:
      "objective " +
      formatObjective(high) +
      " → " +
      formatObjective(low) +
      " (lower is better) · " +
      rows.length +
      " rows",
  };
}

// ---- FEA results of a row ---------------------------------------------------------------------

export interface RowResult {
  studyId: string;
  study: string;
  jobId: string;
}

/** The job behind a row's result reference: its id as text, or a record naming it. */
const jobOf = (ref: unknown): string | null => {
  if (typeof ref === "string" && ref !== "") return ref;
  const id = ref && typeof ref === "object" ? (ref as JsonRecord).job_id : undefined;
  return typeof id === "string" && id !== "" ? id : null;
};

/** The studies whose results a row produced, named as the document names them. */
export function rowResults(row: JobRow | undefined, studies: readonly StudyChoice[]): RowResult[] {
  const out: RowResult[] = [];
  for (const [studyId, ref] of Object.entries(row?.fea ?? {})) {
    const jobId = jobOf(ref);
    if (jobId === null) continue;
    out.push({ studyId, study: studies.find((s) => s.id === studyId)?.name ?? studyId, jobId });
  }
  return out;
}

export const hasFeaResults = (job: Job): boolean =>
  job.rows.some((r) => r !== undefined && r.fea !== undefined && Object.keys(r.fea).length > 0);

export const RESULT_TEXTS = {
  column: "FEA",
  show: (study: string) => "Show " + study + " result",
} as const;

/** Opens the FEA result a row's evaluation produced, as a run of its study would show it. */
export const openRowResult = (result: RowResult): Promise<boolean> =>
  showJobResult(result.studyId, result.jobId);

// ---- Variable names -------------------------------------------------------------------------

/** A variable as the results name it: the component's name and "." when scoped; a configuration as "configuration". */
export function variableLabel(name: string, choices: readonly VariableChoice[]): string {
  const c = choices.find((x) => x.key === name || x.name === name);
  if (c?.configuration)
    return (c.component ? c.label.replace(/ configuration$/, "") + "." : "") + "configuration";
  if (c) return c.label;
  const bare = name.includes("::") ? name.slice(name.indexOf("::") + 2) : name;
  return bare === "[configuration]" ? "configuration" : bare;
}

/** A value of a variable: the row's name for a configuration (by its index), else the number. */
export function variableValue(name: string, value: unknown, rowNames?: Record<string, string[]>): string {
  const rows = rowNames?.[name];
  if (rows && typeof value === "number") return rows[value] ?? String(value);
  return formatValue(value);
}
