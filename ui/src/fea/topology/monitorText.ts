// What the run panel's optimisation monitor says about a topology job: times
// and run estimates, the setup and warm start, the newest iteration's lines,
// the constraints' state, the slowest phases, and the history rows its charts
// draw (thinned so a long run stays cheap to redraw). Plain functions.

import { asList, asRecord, isRecord, isFiniteNumber } from "../../base/json";
import type { JobRecord } from "../feaStore";
import { sig } from "../summary/numbers";
import { fmt } from "../results/colorScale";
import { caseName, DEFAULT_MAX_ITERATIONS, loadCasesOf } from "./record";

type Rec = Record<string, unknown>;

/** A duration: seconds to 3 digits from 1 s up, else milliseconds. */
export function timeText(seconds: unknown): string {
  if (!isFiniteNumber(seconds)) return "-";
  if (Math.abs(seconds) >= 1) return seconds.toPrecision(3) + " s";
  return (seconds * 1000).toPrecision(3) + " ms";
}

/** A run's length: as a time below two minutes, in minutes below two hours, else in hours. */
export function estimateText(seconds: unknown): string {
  if (!isFiniteNumber(seconds)) return "-";
  if (seconds < 120) return timeText(seconds);
  if (seconds < 7200) return Math.round(seconds / 60) + " min";
  return (seconds / 3600).toFixed(2) + " h";
}

export const PHASE_LABELS: Record<string, string> = {
  assembly: "assembly",
  setup: "AMG setup / factorisation",
  forward: "forward solves",
  adjoint: "adjoint solves",
  modes: "modes",
  filter: "PDE filter",
  sweeps: "draw / overhang sweeps",
  heat: "enclosed-void heat solves",
  mma: "MMA",
  write: "live density",
  other: "other",
};

export const phaseLabel = (phase: string) => PHASE_LABELS[phase] ?? phase.replaceAll("_", " ");

export const MONITOR_TEXTS = {
  title: "Optimisation",
  met: "met",
  notMet: "not met yet",
  objectiveChart: "objective",
  constraintsChart: "constraints, normalised: g ≤ 0 is met",
  volumeChart: "volume fraction",
  timeChart: "wall time per iteration and phase",
  restart: "Restart from this job",
  restartTip:
    "Run the study again from this job's design at the penalty and β it reached (also after a mesh change)",
} as const;

/** A constraint counts as met within this much of its bound. */
export const MET_WITHIN = 0.01;
/** The charts draw at most this many rows. */
export const CHART_ROWS = 240;

export function topologyOf(job: JobRecord): { setup: Rec | null; history: Rec[] } {
  const topology = asRecord(job.topology);
  return {
    setup: isRecord(topology.setup) ? topology.setup : null,
    history: asList(topology.history).filter(isRecord),
  };
}

/** Whether every constraint of a history row is met (g at most 0.01). */
export function constraintsMet(row: Rec): boolean {
  return asList(row.constraints)
    .filter(isRecord)
    .every((c) => isFiniteNumber(c.g) && c.g <= MET_WITHIN);
}

/** At most `most` rows evenly spread over the list, the first and the last always among them. */
export function thinRows<T>(rows: readonly T[], most = CHART_ROWS): T[] {
  if (rows.length <= most) return [...rows];
  const out: T[] = [];
  for (let i = 0; i < most; i++) out.push(rows[Math.floor((i * (rows.length - 1)) / (most - 1))]);
  return out;
}

export interface MonitorLine {
  label: string;
  value: string;
  /** Shown in the warning colour. */
  warn?: boolean;
}

/** "n elements, n preserved, n obstacle". */
export function designSpaceText(setup: Rec): string | null {
  if (!isFiniteNumber(setup.design_elements)) return null;
  return (
    setup.design_elements +
    " elements" +
    (isFiniteNumber(setup.preserved_elements) && setup.preserved_elements > 0
      ? ", " + setup.preserved_elements + " preserved"
      : "") +
    (isFiniteNumber(setup.obstacle_elements) && setup.obstacle_elements > 0
      ? ", " + setup.obstacle_elements + " obstacle"
      : "")
  );
}

/** Where a restarted run took its design from. */
export function warmStartText(restart: Rec): string {
  const source = restart.source === "live" ? "last live iteration" : "result";
  const iteration = isFiniteNumber(restart.iteration) ? ", iteration " + restart.iteration : "";
  const mapped =
    isFiniteNumber(restart.distance_max) && restart.distance_max > 0.001
      ? ", mapped onto this mesh (up to " + sig(restart.distance_max, 2) + " mm)"
      : "";
  return (
    "job " +
    String(restart.job ?? "") +
    " (" +
    source +
    iteration +
    "), p " +
    sig(restart.penalty, 3) +
    ", β " +
    sig(restart.beta, 3) +
    mapped
  );
}

/** The phases of a row's timings (without the total), largest first. */
export function phaseTimes(timings: unknown): { phase: string; seconds: number }[] {
  return Object.entries(asRecord(timings))
    .filter((e): e is [string, number] => e[0] !== "total" && isFiniteNumber(e[1]))
    .map(([phase, seconds]) => ({ phase, seconds }))
    .sort((a, b) => b.seconds - a.seconds);
}

/** The iteration's time and its four largest phases of at least 1 % as label, time and share. */
export function iterationTimeText(timings: unknown): string | null {
  const record = asRecord(timings);
  const phases = phaseTimes(record);
  const total = isFiniteNumber(record.total) ? record.total : phases.reduce((sum, p) => sum + p.seconds, 0);
  if (!(total > 0)) return null;
  const parts = phases
    .filter((p) => p.seconds / total >= 0.01)
    .slice(0, 4)
    .map(
      (p) =>
        phaseLabel(p.phase) + " " + timeText(p.seconds) + " (" + Math.round((100 * p.seconds) / total) + "%)",
    );
  return timeText(total) + (parts.length > 0 ? ": " + parts.join(", ") : "");
}

/** The study's load cases by id, with their names as shown. */
export function caseNames(study: Rec | undefined): Map<string, string> {
  const names = new Map<string, string>();
  loadCasesOf(asRecord(study?.topology)).forEach((c, i) => {
    if (typeof c.id === "string") names.set(c.id, caseName(c, i));
  });
  return names;
}

/** The monitor's lines for a job of a study (the study gives the iteration limit and case names). */
export function monitorLines(job: JobRecord, study: Rec | undefined): MonitorLine[] {
  const { setup, history } = topologyOf(job);
  const lines: MonitorLine[] = [];
  const space = setup ? designSpaceText(setup) : null;
  if (space) lines.push({ label: "Design space", value: space });
  if (setup && isRecord(setup.restart))
    lines.push({ label: "Warm start", value: warmStartText(setup.restart) });
  const row = history[history.length - 1];
  if (!row) return lines;
  const limit = asRecord(asRecord(study?.topology).settings).max_iterations;
  const most = isFiniteNumber(limit) ? limit : DEFAULT_MAX_ITERATIONS;
  if (isFiniteNumber(row.iteration))
    lines.push({ label: "Iteration", value: row.iteration + " of at most " + most });
  if (isFiniteNumber(row.objective)) lines.push({ label: "Objective", value: fmt(row.objective) });
  if (isFiniteNumber(row.volume_fraction))
    lines.push({ label: "Volume fraction", value: (row.volume_fraction * 100).toPrecision(3) + " %" });
  if (isFiniteNumber(row.change)) lines.push({ label: "Density change", value: fmt(row.change) });
  if (isFiniteNumber(row.penalty) || isFiniteNumber(row.beta))
    lines.push({ label: "Penalty / β", value: "p " + sig(row.penalty, 3) + ", β " + sig(row.beta, 3) });
  if (asList(row.constraints).length > 0) {
    const met = constraintsMet(row);
    lines.push({ label: "Constraints", value: met ? MONITOR_TEXTS.met : MONITOR_TEXTS.notMet, warn: !met });
  }
  const cases = asList(row.cases).filter(isRecord);
  const names = caseNames(study);
  for (const c of cases)
    lines.push({
      label: cases.length > 1 ? (names.get(String(c.id)) ?? String(c.id ?? "")) : "Peaks",
      value: fmt(c.max_displacement) + " mm, " + fmt(c.max_von_mises) + " MPa",
    });
  const time = iterationTimeText(row.timings);
  if (time) lines.push({ label: "Iteration time", value: time });
  return lines;
}

export interface ChartSeries {
  name: string;
  points: [number, number][];
}

/** The four charts' series over the (thinned) history. */
export function monitorCharts(history: readonly Rec[]): {
  objective: ChartSeries[];
  objectiveLog: boolean;
  constraints: ChartSeries[];
  volume: ChartSeries[];
  time: ChartSeries[];
} {
  const rows = thinRows(history.filter((r) => isFiniteNumber(r.iteration)));
  const x = (r: Rec) => r.iteration as number;
  const objective = rows
    .filter((r) => isFiniteNumber(r.objective))
    .map((r) => [x(r), r.objective as number] as [number, number]);
  const labels: string[] = [];
  for (const r of rows)
    for (const c of asList(r.constraints).filter(isRecord)) {
      const label = String(c.label ?? c.kind ?? "");
      if (!labels.includes(label)) labels.push(label);
    }
  const constraints = labels.map((name) => ({
    name,
    points: rows.flatMap((r) => {
      const c = asList(r.constraints)
        .filter(isRecord)
        .find((k) => String(k.label ?? k.kind ?? "") === name);
      return c && isFiniteNumber(c.g) ? [[x(r), c.g] as [number, number]] : [];
    }),
  }));
  const phases: string[] = [];
  for (const r of rows)
    for (const p of phaseTimes(r.timings)) if (!phases.includes(p.phase)) phases.push(p.phase);
  return {
    objective: [{ name: "objective", points: objective }],
    objectiveLog: objective.length > 0 && objective.every(([, v]) => v > 0),
    constraints,
    volume: [
      {
        name: "volume fraction",
        points: rows
          .filter((r) => isFiniteNumber(r.volume_fraction))
          .map((r) => [x(r), r.volume_fraction as number] as [number, number]),
      },
    ],
    time: phases.map((phase) => ({
      name: phaseLabel(phase),
      points: rows.flatMap((r) => {
        const v = asRecord(r.timings)[phase];
        return isFiniteNumber(v) ? [[x(r), v] as [number, number]] : [];
      }),
    })),
  };
}

/** A finished, failed or cancelled topology solve with history can be run again from its design. */
export function canRestart(job: JobRecord): boolean {
  return (
    job.analysis === "topology" &&
    job.kind !== "mesh" &&
    (job.status === "ok" || job.status === "failed" || job.status === "cancelled") &&
    topologyOf(job).history.length > 0
  );
}
