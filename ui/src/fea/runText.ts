// What the run panel says about a job: its title, status caption, phases,
// facts, cancel reasons, event log lines, the convergence monitor's bars, the
// diagnosis with its fixes, and the CFD monitor. Plain functions of the job.

import { asList, asRecord, isRecord, asText, isFiniteNumber } from "../base/json";
import type { JobRecord } from "./feaStore";
import { isRunning } from "./jobs";

type Rec = Record<string, unknown>;

export const RUN_TEXTS = {
  done: "Done",
  failed: "Failed",
  phase: (phase: string) => "Phase: " + phase,
  eventLog: (n: number) => "Event log (" + n + ")",
  cancelled: "Cancelled",
  superseded: "Cancelled: superseded by a newer run",
  external: "Cancelled from outside the app",
  aeroWarning:
    "A mapped force differs from the CFD force by more than 1 %: are the FEA bodies where the CFD study had them, and are faces left out?",
} as const;

export const FEA_PHASES = ["mesh", "assemble", "solve", "write"] as const;
export const CFD_PHASES = ["geometry", "mesh", "solve", "write", "sample"] as const;

export const isCfd = (job: JobRecord) => job.analysis === "cfd";
export { isRunning };

export const runTitle = (job: JobRecord, studyName: string) =>
  (job.kind === "mesh" ? "Mesh" : "Solve") + ": " + studyName;

export const runLabel = (job: JobRecord) => (isCfd(job) ? "CFD run" : "FEA run");

/** Why a job was cancelled, as the panel says it. */
export function cancelText(cancelledBy: unknown): string {
  if (!isRecord(cancelledBy)) return RUN_TEXTS.cancelled;
  const actor = asText(cancelledBy.actor);
  const message = asText(cancelledBy.message);
  switch (cancelledBy.kind) {
    case "superseded":
      return RUN_TEXTS.superseded;
    case "external":
      return RUN_TEXTS.external + (message ? ": " + message : "");
    case "user":
      return "Cancelled by the user" + (actor ? " (" + actor + ")" : "");
    case "assistant":
      return "Cancelled by the assistant" + (actor ? " (" + actor + ")" : "");
    case "app":
      return "Cancelled by the app" + (message ? ": " + message : "");
    default:
      return RUN_TEXTS.cancelled;
  }
}

/** The progress bar's caption. */
export function progressCaption(job: JobRecord): string {
  if (isRunning(job)) return RUN_TEXTS.phase(asText(job.phase));
  if (job.status === "ok") return RUN_TEXTS.done;
  if (job.status === "cancelled") return cancelText(job.cancelled_by);
  return RUN_TEXTS.failed;
}

export type PhaseState = "done" | "current" | "todo";

export function phaseStates(job: JobRecord): { phase: string; state: PhaseState }[] {
  const phases: readonly string[] = isCfd(job) ? CFD_PHASES : FEA_PHASES;
  const at = phases.indexOf(asText(job.phase));
  return phases.map((phase, i) => ({
    phase,
    state:
      job.status === "ok" || (at >= 0 && i < at) ? "done" : isRunning(job) && i === at ? "current" : "todo",
  }));
}

const fixed = (value: unknown, digits: number) => (isFiniteNumber(value) ? value.toFixed(digits) : "-");

function linearSolverText(summary: Rec): { value: string; reason: string } | null {
  const solver = asRecord(summary.solver);
  const linear = isRecord(solver.linear)
    ? solver.linear
    : isRecord(asRecord(solver.eigen).linear)
      ? asRecord(asRecord(solver.eigen).linear)
      : isRecord(asRecord(solver.thermal).linear)
        ? asRecord(asRecord(solver.thermal).linear)
        : null;
  if (!linear) return null;
  const direct = isRecord(linear.direct) ? linear.direct : null;
  let value: string;
  if (direct && isFiniteNumber(direct.memory_mb))
    value =
      "direct (" +
      Math.round(direct.memory_mb) +
      " MB, " +
      (isFiniteNumber(direct.factorizations) ? direct.factorizations : 0) +
      " × " +
      fixed(direct.factor_time, 2) +
      " s)";
  else {
    value = asText(linear.solver) || "-";
    if (linear.krylov || linear.preconditioner)
      value += " (" + asText(linear.krylov) + " + " + asText(linear.preconditioner) + ")";
  }
  if (linear.fallback) value += ", after the iterative solve stalled";
  return { value, reason: asText(linear.reason) };
}

/** The facts listed under the progress bar, with an optional tooltip each. */
export function runFacts(job: JobRecord): { label: string; value: string; tip?: string }[] {
  const facts: { label: string; value: string; tip?: string }[] = [];
  facts.push({ label: "Solver build", value: asText(asRecord(job.backend).variant) || "-" });
  const mesh = asRecord(job.mesh);
  if (!isCfd(job) && (isFiniteNumber(mesh.nodes) || isFiniteNumber(mesh.elements)))
    facts.push({
      label: "Mesh",
      value: (mesh.nodes ?? "-") + " nodes, " + (mesh.elements ?? "-") + " elements",
    });
  const quality = asRecord(mesh.quality);
  if (isFiniteNumber(quality.min) || isFiniteNumber(quality.mean))
    facts.push({
      label: "Quality min / mean",
      value: fixed(quality.min, 2) + " / " + fixed(quality.mean, 2),
    });
  const pass = asRecord(job.pass);
  if (isFiniteNumber(pass.count) && pass.count > 1)
    facts.push({ label: "Mesh pass", value: pass.index + " of at most " + pass.count });
  const step = asRecord(job.step);
  if (isFiniteNumber(step.step)) {
    let value = step.step + " of " + (step.steps ?? "-");
    if (isFiniteNumber(step.fraction)) value += " (to " + (step.fraction * 100).toFixed(1) + " %)";
    if (isFiniteNumber(step.iteration)) value += ", iteration " + step.iteration;
    facts.push({ label: step.kind === "preload" ? "Bolt preload" : "Load step", value });
  }
  if (job.status === "cancelled") facts.push({ label: "Stopped", value: cancelText(job.cancelled_by) });
  const summary = asRecord(job.summary);
  const linear = linearSolverText(summary);
  if (linear)
    facts.push({
      label: "Linear solver",
      value: linear.value,
      ...(linear.reason ? { tip: linear.reason } : {}),
    });
  const eigensolver = asRecord(summary.solver).eigensolver ?? summary.eigensolver;
  if (typeof eigensolver === "string")
    facts.push({
      label: "Eigensolver",
      value: eigensolver === "shift_invert" ? "shift-invert" : eigensolver,
    });
  if (isFiniteNumber(summary.iterations))
    facts.push({ label: "Iterations", value: String(summary.iterations) });
  if (isFiniteNumber(summary.dofs)) facts.push({ label: "Unknowns", value: String(summary.dofs) });
  return facts;
}

const REASONS: Record<string, string> = {
  not_settled: "the contact states did not settle (nodes flipping between stick and slip)",
  max_iter: "the Newton iterations ran out",
  non_finite: "the residual is not finite",
  diverging: "the residual is growing (diverging)",
  stagnating: "the residual stopped decreasing",
  slip_error: "the slip of one increment differs from two half increments",
  capacity: "the controlled force was not reached within its maximum displacement",
  force_not_reached: "the controlled force was not reached",
};

export const reasonText = (code: unknown) => REASONS[asText(code)] ?? asText(code).replaceAll("_", " ");

/** One line of the event log. */
export function eventLine(event: Rec): string {
  let line = isFiniteNumber(event.t) ? event.t.toFixed(2) + " s " : "";
  line += asText(event.type);
  switch (event.type) {
    case "phase":
      line += " " + asText(event.phase);
      break;
    case "warn":
      line += " " + asText(event.code);
      break;
    case "iter":
      line +=
        " k=" + event.k + " r=" + (isFiniteNumber(event.residual) ? event.residual.toPrecision(3) : "-");
      break;
    case "done":
      line += " " + asText(event.status);
      break;
  }
  return line;
}

export const EVENT_LOG_SHOWN = 60;

// ---- convergence monitor -----------------------------------------------------------------

export interface LoadBar {
  family: string;
  label: string;
  segments: { from: number; to: number; converged: boolean }[];
  cutbacks: { at: number; reason: string }[];
  reached: number;
  scale: number;
  text: string;
}

const REACHED = new Set(["converged", "accepted", "capacity"]);

/** One bar per load family: reached segments and cutback marks. */
export function loadBars(increments: readonly Rec[]): LoadBar[] {
  const bars = new Map<string, LoadBar>();
  for (const inc of increments) {
    const preload = inc.family === "preload";
    const key = preload ? "preload:" + (inc.sequence ?? 1) : "load";
    let bar = bars.get(key);
    if (!bar) {
      bar = {
        family: key,
        label: preload ? "Bolt preload " + (inc.sequence ?? 1) : "Load",
        segments: [],
        cutbacks: [],
        reached: 0,
        scale: 1,
        text: "",
      };
      bars.set(key, bar);
    }
    const to = isFiniteNumber(inc.fraction) ? inc.fraction : 0;
    if (REACHED.has(asText(inc.status))) {
      bar.segments.push({
        from: isFiniteNumber(inc.from) ? inc.from : 0,
        to,
        converged: inc.status === "converged",
      });
      bar.reached = Math.max(bar.reached, to);
    } else bar.cutbacks.push({ at: to, reason: reasonText(inc.reason) });
  }
  for (const bar of bars.values()) {
    bar.scale = Math.max(1, bar.reached, ...bar.cutbacks.map((c) => c.at));
    const n = bar.cutbacks.length;
    bar.text =
      (bar.reached * 100).toFixed(1) + "%" + (n > 0 ? ", " + n + (n > 1 ? " cutbacks" : " cutback") : "");
  }
  return [...bars.values()];
}

/** The contact state counts of the newest step. */
export function contactText(step: Rec): string | null {
  if (!isFiniteNumber(step.sticking) && !isFiniteNumber(step.sliding) && !isFiniteNumber(step.open))
    return null;
  return (
    (step.open ?? 0) +
    " open, " +
    (step.sticking ?? 0) +
    " stick, " +
    (step.sliding ?? 0) +
    " slip, " +
    (step.changed ?? 0) +
    " changed"
  );
}

// ---- diagnosis -------------------------------------------------------------------------

/** "Partial: 62% of the load, increment 7 - the Newton iterations ran out". */
export function partialText(job: JobRecord): string | null {
  const diagnosis = asRecord(job.diagnosis);
  let partial = isRecord(diagnosis.partial) ? diagnosis.partial : null;
  if (!partial) {
    const summary = asRecord(asRecord(job.summary).partial);
    if (Object.keys(summary).length === 0) return null;
    const family = summary.family === "preload" ? "preload" : "load";
    const last = [...asList(job.increments).filter(isRecord)]
      .reverse()
      .find(
        (inc) =>
          (inc.family === "preload" ? "preload" : "load") === family &&
          (inc.status === "converged" || inc.status === "accepted"),
      );
    partial = {
      ...summary,
      ...(last ? { fraction: last.fraction, increment: last.increment, sequence: last.sequence } : {}),
    };
  }
  const share = isFiniteNumber(partial.fraction) ? Math.round(partial.fraction * 100) : 0;
  const what =
    partial.family === "preload" ? "the bolt preload (step " + (partial.sequence ?? 1) + ")" : "the load";
  return (
    "Partial: " +
    share +
    "% of " +
    what +
    ", increment " +
    (partial.increment ?? "-") +
    " - " +
    reasonText(partial.reason)
  );
}

const fixValue = (value: unknown) =>
  value === null || value === undefined
    ? "default"
    : isFiniteNumber(value)
      ? String(Number(value.toFixed(6)))
      : String(value);

/** What a fix changes: setting: from → to, for the action and its `also` changes. */
export function fixChanges(action: Rec): string {
  const changes = [action, ...asList(action.also).filter(isRecord)].filter(
    (c) => typeof c.setting === "string",
  );
  return changes.map((c) => c.setting + ": " + fixValue(c.from) + " → " + fixValue(c.to)).join(", ");
}

// ---- CFD monitor ------------------------------------------------------------------------

export const CFD_RESIDUAL_KEYS: Record<string, string> = {
  PRESSURE: "Pressure",
  "VELOCITY-X": "Velocity x",
  "VELOCITY-Y": "Velocity y",
  "VELOCITY-Z": "Velocity z",
  TKE: "k",
  DISSIPATION: "ω",
  NU_TILDE: "ν̃",
};

/** The drop of the pressure residual in orders: the history's own, else largest minus last logged value. */
export function residualDrop(history: readonly Rec[]): number | null {
  if (history.length === 0) return null;
  const last = history[history.length - 1];
  if (isFiniteNumber(last.residual_drop)) return last.residual_drop;
  const logged = history
    .map((row) => asRecord(row.residuals).PRESSURE ?? row.PRESSURE)
    .filter(isFiniteNumber);
  if (logged.length === 0) return null;
  return Math.max(...logged) - logged[logged.length - 1];
}

/** The target drop: the study's effective `cfd.residual_drop`, 3 orders unless it sets another. */
export function residualDropTarget(cfd: unknown): number {
  const drop = asRecord(cfd).residual_drop;
  return isFiniteNumber(drop) && drop > 0 ? drop : 3;
}

export function dropText(drop: number | null, target: number): string {
  return (drop === null ? "-" : drop.toFixed(1)) + " of " + target + " orders";
}

/** One aerodynamic load's line and whether its error is worth a warning. */
export function aeroLine(event: Rec): { text: string; warn: boolean } {
  const vec = (v: unknown) =>
    "(" +
    asList(v)
      .map((c) => (isFiniteNumber(c) ? Number(c.toPrecision(5)) : "-"))
      .join(", ") +
    ")";
  let line = vec(event.force) + " N mapped";
  const warn = isFiniteNumber(event.error) && event.error > 0.01;
  if (Array.isArray(event.cfd_force)) {
    line += " of " + vec(event.cfd_force) + " N";
    if (isFiniteNumber(event.error)) line += " (" + Number((event.error * 100).toPrecision(3)) + " % off)";
  }
  if (isFiniteNumber(event.unmapped_area) && isFiniteNumber(event.area) && event.area > 0)
    line +=
      "; " +
      Number(((event.unmapped_area / event.area) * 100).toPrecision(3)) +
      " % of the faces away from the CFD surface";
  return { text: line, warn };
}
