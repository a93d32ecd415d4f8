// Probing the variables' ranges before a run and the free-shape region: scrub steps and
// snapping, the range check's summary and band bars, and the free-shape draft and its checks.

import type { BodyMeta } from "../mesh/qovr";
import {
  formatValue,
  metricEntry,
  SHAPE_SENSITIVE,
  validateDraft,
  type Draft,
  type JsonRecord,
  type Problem,
  type Validation,
  type VariableChoice,
} from "./optimiseRules";
import { plural } from "../base/words";

const sig = (v: number, digits: number) => Number(v.toPrecision(digits));

// ---- Scrubbing ---------------------------------------------------------------------------

/** The slider's step over a range: 1 for whole numbers, the parameter's step, else a round one. */
export function scrubStep(
  lower: number,
  upper: number,
  choice?: Pick<VariableChoice, "integer" | "step">,
): number {
  if (choice?.integer) return 1;
  if (choice?.step && choice.step > 0) return choice.step;
  const r = Math.max((upper - lower) / 100, 1e-9);
  const i = Math.pow(10, Math.floor(Math.log10(r)));
  const m = r / i;
  return sig((m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * i, 6);
}

/** A slider value snapped to the step from the lower bound (whole numbers rounded). */
export function snapScrub(value: number, lower: number, step: number, integer: boolean): number {
  if (integer) return Math.round(value);
  return sig(lower + Math.round((value - lower) / step) * step, 12);
}

/** The expression a scrubbed value previews: ten significant digits and the unit. */
export const scrubExpression = (value: number, unit: string): string => (sig(value, 10) + " " + unit).trim();

// ---- The range check's answers -------------------------------------------------------------

export const RANGE_TEXTS = {
  noTarget: "Add a target to screen the variables against.",
  sameMapVariable: "Choose two different variables for the map.",
} as const;

export function probeSummary(summary: JsonRecord, refs: number): string {
  const n = (key: string) => (typeof summary[key] === "number" ? (summary[key] as number) : 0);
  const parts = [plural(n("points"), "recompute"), n("ok") + " ok"];
  if (n("failed")) parts.push(n("failed") + " failed");
  if (n("lost")) parts.push(n("lost") + " lost a study reference");
  if (n("constraint")) parts.push(n("constraint") + " skipped (constraints)");
  if (n("topology_changes")) parts.push(n("topology_changes") + " change the topology");
  if (n("moved")) parts.push(n("moved") + " move a study reference");
  return (
    parts.join(" · ") +
    " · " +
    (refs > 0 ? plural(refs, "study reference") + " checked" : "no FEA study references")
  );
}

export interface BandFailure {
  from: number;
  to: number;
  after?: number | null;
  before?: number | null;
}

/** Where a failure lies on the variable's bar, in per cent of the bounds. */
export function failureSegment(
  f: BandFailure,
  lower: number,
  upper: number,
): { left: number; width: number } {
  const span = upper - lower;
  const start = typeof f.after === "number" ? (f.after + f.from) / 2 : lower;
  const end = typeof f.before === "number" ? (f.to + f.before) / 2 : upper;
  const pct = (v: number) => Math.min(100, Math.max(0, ((v - lower) / span) * 100));
  const left = pct(start);
  return { left, width: Math.max(0.4, pct(end) - left) };
}

/** The two variables a feasibility map can take, or why not. */
export const mapProblem = (x: string | null, y: string | null): string | null =>
  x !== null && x === y ? RANGE_TEXTS.sameMapVariable : null;

/**
 * Answers to requests made before the document changed are dropped: each request takes the
 * generation current when it was made, and an edit moves the generation on.
 */
export class Generations {
  private current = 0;
  next(): void {
    this.current++;
  }
  take(): number {
    return this.current;
  }
  fresh(taken: number): boolean {
    return taken === this.current;
  }
}

/** The probe's variables, constraints and metrics: the draft checked as a sweep. */
export function probeRequest(draft: Draft, problem: Problem): Validation {
  return validateDraft({ ...draft, method: "sweep", pareto: false, seed: undefined }, problem);
}

// ---- The free-shape region ---------------------------------------------------------------

export interface ShapeRegion {
  featureId: string;
  vertices: number[];
  direction: "normal" | "free";
  radius: string;
  maxMove: string;
  minWall: string;
  noFold: string;
  keepOut: string[];
  clearance: string;
  designSpace: string;
  driver: "mma" | "slsqp";
}

/** The region's defaults from the picked cage vertices and the lengths of the edges touching them. */
export function shapeRegion(
  featureId: string,
  vertices: readonly number[],
  touchingEdgeLengths: readonly number[],
): ShapeRegion {
  const l = touchingEdgeLengths.length
    ? touchingEdgeLengths.reduce((a, b) => a + b, 0) / touchingEdgeLengths.length
    : 5;
  return {
    featureId,
    vertices: [...new Set(vertices)].sort((a, b) => a - b),
    direction: "normal",
    radius: String(sig(2.5 * l, 2)),
    maxMove: String(sig(1.25 * l, 2)),
    minWall: "",
    noFold: "0.25",
    keepOut: [],
    clearance: "0",
    designSpace: "",
    driver: "mma",
  };
}

export const SHAPE_ERRORS = {
  noVertices: "Pick cage vertices, edges or faces of the form for the region.",
  radius: "The filter radius must be above 0 mm.",
  maxMove: "The largest motion must be above 0 mm.",
  minWall: "The thinnest wall must be above 0 mm (empty: no limit).",
  noFold: "The fold limit is a share of the area: 0 (off) up to below 1.",
  clearance: "The clearance must be 0 mm or more.",
  noFea:
    "A free shape run optimises an FEA metric: compliance, the effective safety factor, displacement or an eigenfrequency.",
  notSensitive: (title: string) =>
    title +
    " has no shape sensitivity: use compliance, the effective safety factor, displacement or an eigenfrequency.",
  notShapeTarget: (title: string) =>
    title +
    " is no free shape target (mass or volume are; the wall, fold and clearance limits are the region's).",
} as const;

const num = (text: string) => (text.trim() === "" ? NaN : Number(text));

/** The free-shape start request, or the first problem with the region or its targets. */
export function validateShape(draft: Draft, region: ShapeRegion, problem: Problem): Validation {
  const fail = (error: string): Validation => ({ ok: false, error });
  if (region.vertices.length === 0) return fail(SHAPE_ERRORS.noVertices);
  const radius = num(region.radius);
  if (!(radius > 0)) return fail(SHAPE_ERRORS.radius);
  const maxMove = num(region.maxMove);
  if (!(maxMove > 0)) return fail(SHAPE_ERRORS.maxMove);
  const minWall = region.minWall.trim() === "" ? null : num(region.minWall);
  if (minWall !== null && !(minWall > 0)) return fail(SHAPE_ERRORS.minWall);
  const noFold = region.noFold.trim() === "" ? 0.25 : num(region.noFold);
  if (!(noFold >= 0 && noFold < 1)) return fail(SHAPE_ERRORS.noFold);
  // The clearance is the keep-out bodies' own: without one it is neither shown nor sent.
  const clearance = region.clearance.trim() === "" ? 0 : num(region.clearance);
  if (region.keepOut.length > 0 && !(clearance >= 0)) return fail(SHAPE_ERRORS.clearance);
  const fea = draft.targets.filter((t) => metricEntry(t.metric)?.needs);
  if (fea.length === 0) return fail(SHAPE_ERRORS.noFea);
  for (const t of fea)
    if (!SHAPE_SENSITIVE.has(t.metric))
      return fail(SHAPE_ERRORS.notSensitive(metricEntry(t.metric)?.title ?? t.metric));
  for (const t of draft.targets)
    if (!metricEntry(t.metric)?.needs && t.metric !== "mass" && t.metric !== "volume")
      return fail(SHAPE_ERRORS.notShapeTarget(metricEntry(t.metric)?.title ?? t.metric));
  // The targets' own rules are the parameter run's; a placeholder variable stands in for the region.
  const checked = validateDraft(
    { ...draft, method: "auto", pareto: false, seed: undefined, variables: [] },
    problem,
    { variablesOptional: true },
  );
  if (!checked.ok) return checked;
  const { targets, metrics, max_evaluations } = checked.params;
  return {
    ok: true,
    params: {
      doc_id: problem.docId,
      variables: [],
      shape: {
        feature_id: region.featureId,
        vertices: region.vertices,
        direction: region.direction,
        radius,
        max_move: maxMove,
        no_fold: noFold,
        ...(minWall !== null ? { min_wall: minWall } : {}),
        ...(region.keepOut.length > 0 ? { keep_out: region.keepOut, clearance } : {}),
        ...(region.designSpace ? { design_space: region.designSpace } : {}),
      },
      targets,
      ...(metrics ? { metrics } : {}),
      method: "free-shape",
      driver: region.driver,
      ...(max_evaluations !== undefined ? { max_evaluations } : {}),
    },
  };
}

export interface RegionBody {
  id: string;
  name: string;
}

/** The bodies a region can keep clear of or stay inside: the model's bodies but the form's own. */
export function regionBodies(metas: readonly BodyMeta[], featureId: string): RegionBody[] {
  return metas
    .filter((m) => m.kind === undefined && m.preview === undefined)
    .filter((m) => m.id !== featureId && m.feature_id !== featureId)
    .map((m) => ({ id: m.id, name: m.name || m.id }));
}

/** The first body not kept out yet. */
export const nextKeepOut = (bodies: readonly RegionBody[], region: ShapeRegion): RegionBody | undefined =>
  bodies.find((b) => !region.keepOut.includes(b.id));

export const regionLine = (shape: JsonRecord): string =>
  shape.vertices +
  " vertices · " +
  shape.variables +
  " variables · filter " +
  formatValue(shape.radius) +
  " mm · bound " +
  formatValue(shape.max_move) +
  " mm" +
  (shape.symmetry && shape.symmetry !== "none" ? " · mirrored " + shape.symmetry : "");
