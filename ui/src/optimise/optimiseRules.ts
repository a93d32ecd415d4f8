// The optimisation problem as the panel drafts it: what can be varied and measured, the
// checks that turn a draft into the backend's start request, the numbers the results show,
// merging streamed rows, the Pareto front and the plot's axes.

import { referencedNames } from "../expr";
import type { Document } from "../schema";
import type { ShapeRegion } from "./rangeRules";
import { asNumber } from "../base/json";
import { plural } from "../base/words";

export type JsonRecord = Record<string, unknown>;

// ---- Choices read from the document -------------------------------------------------------

export interface VariableChoice {
  key: string;
  label: string;
  name: string;
  component: string | null;
  unit: string;
  value: number | null;
  min: number | null;
  max: number | null;
  step: number | null;
  integer: boolean;
  designVariable: boolean;
  derived: boolean;
  configuration?: true;
  rows?: string[];
}

const UNIT_FACTORS: Record<string, number> = { mm: 1, cm: 10, m: 1000, in: 25.4, deg: Math.PI / 180, rad: 1 };

export const unitFactor = (unit: string | null | undefined): number => UNIT_FACTORS[unit ?? ""] ?? 1;

const scaled = (v: unknown, factor: number): number | null => {
  const n = asNumber(v, null);
  return n === null ? null : n / factor;
};

/** The parameters and configurations a variable can take, design variables first. */
export function variableChoices(doc: Document | null): VariableChoice[] {
  if (!doc) return [];
  const componentName = (id: string) => doc.components?.find((c) => c.id === id)?.name ?? id;
  const params: VariableChoice[] = (doc.parameters ?? []).map((p) => {
    const unit = p.unit || "mm";
    const factor = unitFactor(p.unit);
    const component = p.component ?? null;
    return {
      key: component ? component + "::" + p.name : p.name,
      label: component ? componentName(component) + "." + p.name : p.name,
      name: p.name,
      component,
      unit,
      value: scaled(p.value, factor),
      min: scaled(p.min_value, factor),
      max: scaled(p.max_value, factor),
      step: asNumber(p.step, null),
      integer: p.integer === true,
      designVariable: p.design_variable === true,
      derived: referencedNames(p.expression ?? "").size > 0,
    };
  });
  params.sort((a, b) => Number(b.designVariable) - Number(a.designVariable));
  const configs: VariableChoice[] = [];
  for (const table of doc.configurations ?? []) {
    const rows = (table.rows ?? []).map((r) => r.name);
    if (rows.length < 2) continue;
    const component = table.component ?? null;
    const active = (table.rows ?? []).findIndex((r) => r.id === table.active);
    configs.push({
      key: component ? component + "::[configuration]" : "[configuration]",
      label: component ? componentName(component) + " configuration" : "Configuration",
      name: "[configuration]",
      component,
      unit: "",
      value: Math.max(0, active),
      min: 0,
      max: rows.length - 1,
      step: null,
      integer: true,
      designVariable: false,
      derived: false,
      configuration: true,
      rows,
    });
  }
  return [...params, ...configs];
}

/** The line under a variable's choice. */
export function choiceDescription(c: VariableChoice): string {
  if (c.configuration) return (c.rows ?? []).join(" · ");
  if (c.derived) return "derived: make it independent first (Parameters)";
  const unit = c.unit ? " " + c.unit : "";
  const parts = [];
  if (c.value !== null) parts.push("now " + formatValue(c.value) + unit);
  if (c.min !== null || c.max !== null)
    parts.push(
      "range " +
        (c.min === null ? "…" : formatValue(c.min)) +
        " – " +
        (c.max === null ? "…" : formatValue(c.max)) +
        unit,
    );
  if (c.designVariable) parts.push("design variable");
  return parts.join(" · ");
}

export interface StudyChoice {
  id: string;
  name: string;
  kind: "static" | "modal";
  loadCases: { id: string; name: string }[];
}

export function studyChoices(doc: Document | null): StudyChoice[] {
  const out: StudyChoice[] = [];
  for (const s of doc?.fea_studies ?? []) {
    if (typeof s.id !== "string" || !s.id) continue;
    const analysis = s.analysis;
    const kind =
      analysis === "static" || analysis === "thermal_stress"
        ? "static"
        : analysis === "modal"
          ? "modal"
          : null;
    if (!kind) continue;
    const cases = Array.isArray(s.load_cases) ? (s.load_cases as JsonRecord[]) : [];
    out.push({
      id: s.id,
      name: typeof s.name === "string" && s.name ? s.name : s.id,
      kind,
      loadCases: cases
        .filter((c) => c && typeof c.id === "string")
        .map((c) => ({ id: c.id as string, name: typeof c.name === "string" ? c.name : (c.id as string) })),
    });
  }
  return out;
}

// ---- Catalogues ------------------------------------------------------------------------

export interface MetricEntry {
  value: string;
  title: string;
  unit: string;
  needs?: "static" | "modal";
  note?: string;
}

export const METRICS: readonly MetricEntry[] = [
  { value: "mass", title: "Mass", unit: "g" },
  { value: "volume", title: "Volume", unit: "mm³" },
  { value: "area", title: "Surface area", unit: "mm²" },
  { value: "bbox_x", title: "Size X", unit: "mm" },
  { value: "bbox_y", title: "Size Y", unit: "mm" },
  { value: "bbox_z", title: "Size Z", unit: "mm" },
  { value: "bbox_max", title: "Largest size", unit: "mm" },
  { value: "min_wall_thickness", title: "Thinnest wall", unit: "mm" },
  {
    value: "sf_pnorm",
    title: "Safety factor (effective, p-norm)",
    unit: "",
    needs: "static",
    note: "a volume aggregate: above the peak safety factor, compare the percentile",
  },
  { value: "sf_percentile", title: "Safety factor (0.5 % percentile)", unit: "", needs: "static" },
  { value: "sf_min_away", title: "Safety factor (away from loads)", unit: "", needs: "static" },
  { value: "max_displacement", title: "Max displacement", unit: "mm", needs: "static" },
  { value: "compliance", title: "Compliance", unit: "N·mm", needs: "static" },
  { value: "frequency", title: "Eigenfrequency", unit: "Hz", needs: "modal" },
];

export const SHAPE_SENSITIVE = new Set(["compliance", "sf_pnorm", "max_displacement", "frequency"]);

export const metricEntry = (value: string): MetricEntry | undefined => METRICS.find((m) => m.value === value);

export type Goal = "target" | "min" | "max" | "at_most" | "at_least";
export const GOALS: readonly (readonly [Goal, string])[] = [
  ["target", "reach"],
  ["min", "minimise"],
  ["max", "maximise"],
  ["at_most", "at most"],
  ["at_least", "at least"],
];
export const goalTitle = (goal: Goal): string => GOALS.find(([g]) => g === goal)?.[1] ?? goal;

export type Method =
  "auto" | "sweep" | "slsqp" | "cobyla" | "surrogate" | "nelder-mead" | "differential-evolution" | "gradient";
export const METHODS: readonly (readonly [Method, string])[] = [
  ["auto", "Automatic"],
  ["sweep", "Sweep (grid)"],
  ["slsqp", "SLSQP (gradient)"],
  ["cobyla", "COBYLA (derivative-free, constraints)"],
  ["surrogate", "Surrogate (DOE, Kriging, expected improvement)"],
  ["nelder-mead", "Nelder-Mead"],
  ["differential-evolution", "Differential evolution"],
  ["gradient", "Gradient (adjoint, FEA)"],
];
export const DRIVERS = [
  ["slsqp", "SLSQP"],
  ["mma", "MMA (moving asymptotes)"],
] as const;
export type Driver = (typeof DRIVERS)[number][0];

// ---- The draft -------------------------------------------------------------------------

export interface DraftVariable {
  key: string;
  lower: string;
  upper: string;
  steps: string;
}

export interface DraftTarget {
  metric: string;
  goal: Goal;
  value: string;
  density: string;
  study?: string;
  loadCase?: string;
  mode?: string;
  bodies?: string[];
}

export interface Draft {
  variables: DraftVariable[];
  targets: DraftTarget[];
  constraints: string[];
  method: Method;
  driver?: Driver;
  maxEvaluations: string;
  pareto?: boolean;
  seed?: string;
  /** A free-shape run's region of a form's cage. */
  shape?: ShapeRegion;
}

export { initialDraft } from "./optimiseState";

export const newTarget = (): DraftTarget => ({ metric: "volume", goal: "min", value: "", density: "" });

const sig = (v: number, digits: number) => Number(v.toPrecision(digits));

/** Bounds a new variable starts with, from the stored limits or around the value. */
export function defaultBounds(c: Pick<VariableChoice, "value" | "min" | "max">): [number, number] {
  const { min, max } = c;
  if (min !== null && max !== null) return [min, max];
  const v = c.value;
  let around: [number, number];
  if (v === null || v === 0) around = [0, 1];
  else {
    const a = sig(0.5 * v, 6);
    const b = sig(1.5 * v, 6);
    around = a < b ? [a, b] : [b, a];
  }
  if (min !== null) return [min, around[1] > min ? around[1] : min + Math.max(Math.abs(min), 1)];
  if (max !== null) return [around[0] < max ? around[0] : max - Math.max(Math.abs(max), 1), max];
  return around;
}

export function draftVariable(c: VariableChoice): DraftVariable {
  const [lower, upper] = defaultBounds(c);
  return { key: c.key, lower: String(lower), upper: String(upper), steps: "" };
}

/** The first offered choice the draft does not use yet. */
export function nextChoice(choices: readonly VariableChoice[], draft: Draft): VariableChoice | undefined {
  const used = new Set(draft.variables.map((v) => v.key));
  return choices.find((c) => !c.derived && !used.has(c.key));
}

// ---- Validation --------------------------------------------------------------------------

export const MAX_VARIABLES = 8;
export const MAX_GRADIENT_VARIABLES = 64;
export const MAX_SEED = 2_147_483_647;

export const OPTIMISE_ERRORS = {
  noVariable: "Add a variable.",
  gradient:
    "The gradient method differentiates FEA metrics: compliance, the effective safety factor, displacement or an eigenfrequency (and no configuration or whole-number variable).",
  tooMany: "At most 8 variables; the gradient method (adjoint, FEA metrics) takes up to 64.",
  tooManyGradient: "At most 64 variables.",
  unknown: "Choose a parameter for every variable.",
  derived: (label: string) =>
    label + " is derived from other parameters: make it independent first (Parameters).",
  order: (label: string) => label + ": the lower bound must be below the upper bound.",
  belowMin: (label: string, min: string) =>
    label + ": the lower bound may not go below the stored min " + min + ".",
  aboveMax: (label: string, max: string) =>
    label + ": the upper bound may not go above the stored max " + max + ".",
  constraint: (text: string) => 'Constraint "' + text + '": write one comparison, e.g. r_fillet <= 0.5 * t.',
  study: (kind: string, title: string) => "Choose the " + kind + ' study of "' + title + '".',
  mode: "The mode number starts at 1.",
  value: (title: string, goal: string) => "Enter the " + title + " value to " + goal + ".",
  noTarget: "Add a target.",
  pareto:
    "A Pareto front needs exactly two minimise / maximise targets (at most / at least ones stay constraints).",
  seed: "Seed: a whole number from 0 to " + MAX_SEED + " (blank: a random one).",
} as const;

export interface Problem {
  choices: readonly VariableChoice[];
  studies: readonly StudyChoice[];
  docId: string;
}

const numberOf = (text: string | undefined): number | null => {
  if (text === undefined || text.trim() === "") return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
};

const paretoMethod = (m: Method) => m === "auto" || m === "surrogate";

/** Whether the gradient method can differentiate this draft's targets over its variables. */
export function gradientHolds(draft: Draft, choices: readonly VariableChoice[]): boolean {
  const fea = draft.targets.filter((t) => metricEntry(t.metric)?.needs);
  if (fea.length === 0 || fea.some((t) => !SHAPE_SENSITIVE.has(t.metric))) return false;
  return draft.variables.every((v) => {
    const c = choices.find((x) => x.key === v.key);
    return !c || (!c.configuration && !c.integer);
  });
}

/** The methods offered: the gradient one only while its rule holds or when already chosen. */
export function offeredMethods(draft: Draft, choices: readonly VariableChoice[]) {
  return METHODS.filter(
    ([m]) => m !== "gradient" || draft.method === "gradient" || gradientHolds(draft, choices),
  );
}

export type Validation = { ok: true; params: JsonRecord } | { ok: false; error: string };

const withUnit = (v: number, unit: string) => formatValue(v) + (unit ? " " + unit : "");

/** The start request's parameters from the draft, or the first problem in it. */
export function validateDraft(
  draft: Draft,
  problem: Problem,
  options: { variablesOptional?: boolean } = {},
): Validation {
  const fail = (error: string): Validation => ({ ok: false, error });
  const { choices, studies } = problem;
  const gradient = draft.method === "gradient";
  const sweep = draft.method === "sweep";
  if (draft.variables.length === 0 && !options.variablesOptional) return fail(OPTIMISE_ERRORS.noVariable);
  if (gradient && !gradientHolds(draft, choices)) return fail(OPTIMISE_ERRORS.gradient);
  if (draft.variables.length > (gradient ? MAX_GRADIENT_VARIABLES : MAX_VARIABLES))
    return fail(gradient ? OPTIMISE_ERRORS.tooManyGradient : OPTIMISE_ERRORS.tooMany);

  const variables: JsonRecord[] = [];
  for (const v of draft.variables) {
    const c = choices.find((x) => x.key === v.key);
    if (!c) return fail(OPTIMISE_ERRORS.unknown);
    if (c.configuration) {
      variables.push({ configuration: true, ...(c.component ? { scope: c.component } : {}) });
      continue;
    }
    if (c.derived) return fail(OPTIMISE_ERRORS.derived(c.label));
    const lower = numberOf(v.lower);
    const upper = numberOf(v.upper);
    if (lower === null || upper === null || !(lower < upper)) return fail(OPTIMISE_ERRORS.order(c.label));
    const t = 1e-9 * Math.max(1, Math.abs(lower), Math.abs(upper));
    if (c.min !== null && lower < c.min - t)
      return fail(OPTIMISE_ERRORS.belowMin(c.label, withUnit(c.min, c.unit)));
    if (c.max !== null && upper > c.max + t)
      return fail(OPTIMISE_ERRORS.aboveMax(c.label, withUnit(c.max, c.unit)));
    const steps = numberOf(v.steps);
    variables.push({
      parameter: c.name,
      ...(c.component ? { scope: c.component } : {}),
      lower,
      upper,
      ...(steps !== null ? { steps: Math.round(steps) } : {}),
    });
  }

  const constraints: JsonRecord[] = [];
  for (const line of draft.constraints) {
    if (line.trim() === "") continue;
    const signs = line.match(/<=|>=|<|>/g) ?? [];
    if (signs.length !== 1) return fail(OPTIMISE_ERRORS.constraint(line));
    constraints.push({ expression: line.trim() });
  }

  const targets: JsonRecord[] = [];
  const metrics: JsonRecord[] = [];
  for (const t of draft.targets) {
    const entry = metricEntry(t.metric);
    const title = entry?.title ?? t.metric;
    const record: JsonRecord = { kind: t.metric };
    if (entry?.needs) {
      const study = studies.find((s) => s.id === t.study && s.kind === entry.needs);
      if (!study) return fail(OPTIMISE_ERRORS.study(entry.needs, title));
      record.study = study.id;
      if (study.kind === "static" && t.loadCase) {
        const lc = study.loadCases.find((c) => c.id === t.loadCase);
        if (lc) {
          record.load_case = lc.id;
          record.label = t.metric + "@" + lc.name;
        }
      }
      if (t.metric === "frequency") {
        const mode = numberOf(t.mode) ?? 1;
        if (mode < 1) return fail(OPTIMISE_ERRORS.mode);
        record.mode = Math.round(mode);
      }
    } else {
      const density = numberOf(t.density);
      if (t.metric === "mass" && density !== null) record.density = density;
      if (t.bodies && t.bodies.length > 0) record.bodies = [...t.bodies];
    }
    if (sweep) {
      metrics.push(record);
      continue;
    }
    const needsValue = t.goal === "target" || t.goal === "at_most" || t.goal === "at_least";
    const value = numberOf(t.value);
    if (needsValue && value === null) return fail(OPTIMISE_ERRORS.value(title, goalTitle(t.goal)));
    targets.push({ metric: record, goal: t.goal, ...(needsValue ? { value } : {}) });
  }
  if (!sweep && targets.length === 0) return fail(OPTIMISE_ERRORS.noTarget);

  const pareto = draft.pareto === true && paretoMethod(draft.method);
  if (pareto) {
    const objectives = draft.targets.filter((t) => t.goal === "min" || t.goal === "max");
    if (objectives.length !== 2 || draft.targets.some((t) => t.goal === "target"))
      return fail(OPTIMISE_ERRORS.pareto);
  }

  let seed: number | null = null;
  if (paretoMethod(draft.method) && draft.seed !== undefined && draft.seed.trim() !== "") {
    const text = draft.seed.trim();
    if (!/^\d+$/.test(text) || Number(text) > MAX_SEED) return fail(OPTIMISE_ERRORS.seed);
    seed = Number(text);
  }

  const maxEvaluations = numberOf(draft.maxEvaluations);
  const params: JsonRecord = {
    doc_id: problem.docId,
    variables,
    targets,
    ...(metrics.length > 0 ? { metrics } : {}),
    ...(constraints.length > 0 ? { constraints } : {}),
    method: draft.method,
    ...(gradient && draft.driver ? { driver: draft.driver } : {}),
    ...(maxEvaluations !== null ? { max_evaluations: Math.round(maxEvaluations) } : {}),
    ...(pareto ? { pareto: true } : {}),
    ...(seed !== null ? { seed } : {}),
  };
  return { ok: true, params };
}

// ---- Numbers -----------------------------------------------------------------------------

/**
 * A number as tables and labels show it: exponent form with three decimals from 1e6 up and
 * below 0.001, else the given significant digits without exponent ("123460", not "1.2346e+5").
 */
export function formatValue(v: unknown, digits = 5): string {
  if (typeof v !== "number" || !Number.isFinite(v)) return "—";
  const a = Math.abs(v);
  if (a >= 1e6 || (a > 0 && a < 0.001)) return v.toExponential(3);
  return String(sig(v, digits));
}

export const formatObjective = (v: unknown) => formatValue(v, 4);

export function appliedText(values: Record<string, unknown>): string {
  return (
    "Applied " +
    Object.entries(values)
      .map(([name, v]) => name + " = " + (typeof v === "number" ? formatValue(v, 6) : String(v)))
      .join(", ")
  );
}

// ---- Jobs --------------------------------------------------------------------------------

export interface JobRow {
  index: number;
  values?: Record<string, unknown>;
  metrics?: Record<string, unknown>;
  ok?: boolean;
  feasible?: boolean;
  objective?: number | null;
  error?: string | null;
  fea?: Record<string, unknown>;
  shape?: unknown;
}

export interface Job {
  job_id: string;
  status: string;
  method?: string;
  rows: (JobRow | undefined)[];
  best?: JobRow | null;
  evaluations?: number;
  variables?: string[];
  columns?: string[];
  units?: Record<string, string>;
  choices?: Record<string, string[]>;
  converged?: boolean;
  message?: string;
  problem?: { pareto?: boolean; targets?: JsonRecord[] };
  surrogate?: JsonRecord;
  gradient?: JsonRecord;
  shape?: JsonRecord;
}

/** The job as the backend answered it, with rows by index. */
export function readJob(answer: unknown): Job | null {
  if (!answer || typeof answer !== "object") return null;
  const a = answer as JsonRecord;
  if (typeof a.job_id !== "string") return null;
  const rows: (JobRow | undefined)[] = [];
  for (const r of Array.isArray(a.rows) ? a.rows : []) {
    if (r && typeof r === "object" && Number.isInteger((r as JobRow).index))
      rows[(r as JobRow).index] = r as JobRow;
  }
  return { ...(a as unknown as Job), status: typeof a.status === "string" ? a.status : "running", rows };
}

/** A streamed row merged into the shown job. */
export function mergeProgress(job: Job, params: JsonRecord): Job {
  const row = params.row as JobRow | undefined;
  if (!row || !Number.isInteger(row.index) || row.index < 0) return job;
  const rows = job.rows.slice();
  rows[row.index] = row;
  const next: Job = { ...job, rows, evaluations: Math.max(job.evaluations ?? 0, row.index + 1) };
  if (typeof params.best === "number") next.best = rows[params.best] ?? next.best;
  if (params.surrogate && typeof params.surrogate === "object")
    next.surrogate = params.surrogate as JsonRecord;
  return next;
}

export const isRunning = (job: Job | null) => job?.status === "running";

export function statusText(job: Job): string {
  const n = job.evaluations ?? job.rows.filter(Boolean).length;
  if (isRunning(job)) return "Running · " + plural(n, "evaluation");
  return job.status + " · " + (job.method ?? "") + " · " + n + " evaluations";
}

// ---- Pareto ------------------------------------------------------------------------------

export interface Objective {
  key: string;
  label: string;
  sense: 1 | -1;
  unit: string;
}

export interface PlotPoint {
  row: number;
  x: number;
  y: number;
  feasible: boolean;
}

/** The two objectives a Pareto job plots, or null. */
export function paretoObjectives(job: Job): Objective[] | null {
  const fromSurrogate = (job.surrogate?.pareto as JsonRecord | undefined)?.objectives;
  const unitOf = (key: string) => job.units?.[key] ?? metricEntry(key)?.unit ?? "";
  if (Array.isArray(fromSurrogate) && fromSurrogate.length === 2) {
    return fromSurrogate.map((o) => {
      const r = (typeof o === "string" ? { metric: o } : o) as JsonRecord;
      const key = String(r.metric ?? r.key ?? r.label ?? "");
      return {
        key,
        label: String(r.label ?? key),
        sense: r.goal === "max" || r.sense === -1 ? -1 : 1,
        unit: unitOf(key),
      } as Objective;
    });
  }
  if (!job.problem?.pareto) return null;
  const chosen = (job.problem.targets ?? []).filter((t) => t.goal === "min" || t.goal === "max");
  if (chosen.length !== 2) return null;
  return chosen.map((t) => {
    const m = (t.metric ?? {}) as JsonRecord;
    const kind = String(m.kind ?? "");
    const key =
      typeof m.label === "string"
        ? m.label
        : kind === "frequency"
          ? "frequency_" + (m.mode ?? 1)
          : m.load_case
            ? kind + "@" + String(m.load_case)
            : typeof m.parameter === "string"
              ? m.parameter
              : kind;
    return { key, label: key, sense: t.goal === "max" ? -1 : 1, unit: unitOf(kind) } as Objective;
  });
}

export function plotPoints(job: Job, objectives: readonly Objective[]): PlotPoint[] {
  const out: PlotPoint[] = [];
  for (const row of job.rows) {
    if (!row || row.ok === false) continue;
    const x = row.metrics?.[objectives[0].key];
    const y = row.metrics?.[objectives[1].key];
    if (typeof x !== "number" || typeof y !== "number" || !Number.isFinite(x) || !Number.isFinite(y))
      continue;
    out.push({ row: row.index, x, y, feasible: row.feasible !== false });
  }
  return out;
}

/** The non-dominated feasible points, by the first objective. */
export function paretoFront(points: readonly PlotPoint[], senses: readonly [1 | -1, 1 | -1]): PlotPoint[] {
  const signed = points
    .filter((p) => p.feasible)
    .map((p) => ({ p, a: p.x * senses[0], b: p.y * senses[1] }))
    .sort((u, v) => u.a - v.a || u.b - v.b);
  const kept: PlotPoint[] = [];
  let lowest = Infinity;
  for (const s of signed) {
    if (s.b < lowest) {
      kept.push(s.p);
      lowest = s.b;
    }
  }
  return kept.sort((u, v) => u.x - v.x);
}

/** An axis's step and ticks over a range. */
export function axisTicks(
  low: number,
  high: number,
): { step: number; ticks: number[]; low: number; high: number } {
  let lo = Math.min(low, high);
  let hi = Math.max(low, high);
  if (hi - lo < 1e-12 * Math.max(1, Math.abs(lo))) {
    const widen = lo === 0 ? 1 : 0.05 * Math.abs(lo);
    lo -= widen;
    hi += widen;
  }
  const raw = (hi - lo) / 4;
  const base = Math.pow(10, Math.floor(Math.log10(raw)));
  const step = [1, 2, 5, 10].map((m) => m * base).find((s) => s >= raw * (1 - 1e-12)) ?? 10 * base;
  const first = Math.floor(lo / step + 1e-9);
  const last = Math.ceil(hi / step - 1e-9);
  const ticks: number[] = [];
  for (let i = first; i <= last; i++) ticks.push(sig(i * step, 12));
  return { step, ticks, low: ticks[0], high: ticks[ticks.length - 1] };
}
