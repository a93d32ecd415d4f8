// The dimension tool: what the picks and the cursor make of a dimension draft, measuring a
// dimension from the geometry, and the value box's texts and ops.

import type { Op } from "../session";
import { ccwSweep, cross, dist, dot, len, sub, unit, type Vec2 } from "./geometry";
import { X_AXIS, Y_AXIS, type SketchDimension } from "./sketchRecord";
import type { SketchView } from "./view";

export const DIMENSION_TEXTS = {
  againstAxis: "Pick a point or a line to dimension against the axis",
  secondPick: "Pick a second point or a line",
  cannot: (type: string) => "cannot dimension a " + type,
  needs: "Dimension needs a line, two points, a point and a line, two lines, a circle or an arc",
  place: "Click to place the dimension (or pick a second entity)",
  type: "Type a value or expression, Enter to apply",
  rejected: "Dimension rejected",
} as const;

export type DistanceType = "distance" | "horizontal_distance" | "vertical_distance";

/** A dimension without id, as the tool builds it before the value is typed. */
export type DimensionDraft = { type: string; [field: string]: string };

export type DimPick = { id: string; type: string };

export type DimStep =
  | { kind: "ask"; prompt: string }
  | { kind: "refuse"; message: string }
  | { kind: "draft"; draft: DimensionDraft };

const between = (v: number, a: number, b: number) => v > Math.min(a, b) && v < Math.max(a, b);

/** The distance type the cursor asks for: beside the points' x span, above or below their y span. */
export function cursorType(p: Vec2, q: Vec2, cursor: Vec2 | null): DistanceType {
  if (!cursor) return "distance";
  const dx = Math.abs(q[0] - p[0]);
  const dy = Math.abs(q[1] - p[1]);
  const larger = Math.max(dx, dy);
  if (dx < 1e-6 * larger || dy < 1e-6 * larger || larger === 0) return "distance";
  const inX = between(cursor[0], p[0], q[0]);
  const inY = between(cursor[1], p[1], q[1]);
  if (inX && !inY) return "horizontal_distance";
  if (inY && !inX) return "vertical_distance";
  return "distance";
}

function lineEnds(view: SketchView, id: string): [Vec2, Vec2] | null {
  const g = view.curveById.get(id)?.geom;
  return g?.kind === "line" ? [g.a, g.b] : null;
}

/** The draft of two points: horizontal and vertical ones run from the lower coordinate to the higher. */
function twoPoints(view: SketchView, a: string, b: string, cursor: Vec2 | null): DimStep | null {
  const p = view.points.get(a);
  const q = view.points.get(b);
  if (!p || !q) return null;
  const type = cursorType(p, q, cursor);
  const axis = type === "horizontal_distance" ? 0 : 1;
  const swap = type !== "distance" && q[axis] < p[axis];
  return { kind: "draft", draft: swap ? { type, a: b, b: a } : { type, a, b } };
}

/** Parallel lines give a distance; others the angle from the line turning counter-clockwise onto the other. */
function twoLines(view: SketchView, a: string, b: string): DimStep | null {
  const la = lineEnds(view, a);
  const lb = lineEnds(view, b);
  if (!la || !lb) return null;
  const da = unit(sub(la[1], la[0]));
  const db = unit(sub(lb[1], lb[0]));
  const c = cross(da, db);
  if (Math.abs(c) < 1e-6) return { kind: "draft", draft: { type: "distance", a, b } };
  const ccw = Math.atan2(c, dot(da, db));
  return { kind: "draft", draft: ccw >= 0 ? { type: "angle", a, b } : { type: "angle", a: b, b: a } };
}

/** What the picks (one or two) and the cursor make of the dimension tool. */
export function dimensionStep(view: SketchView, picks: readonly DimPick[], cursor: Vec2 | null): DimStep {
  const [first, second] = picks;
  if (!first) return { kind: "ask", prompt: "" };
  if (!second) {
    switch (first.type) {
      case "circle":
        return { kind: "draft", draft: { type: "diameter", curve: first.id } };
      case "arc":
        return { kind: "draft", draft: { type: "radius", curve: first.id } };
      case "line": {
        if (first.id === X_AXIS || first.id === Y_AXIS)
          return { kind: "ask", prompt: DIMENSION_TEXTS.againstAxis };
        const ends = lineEnds(view, first.id);
        const type = ends ? cursorType(ends[0], ends[1], cursor) : "distance";
        return { kind: "draft", draft: { type, a: first.id } };
      }
      case "point":
        return { kind: "ask", prompt: DIMENSION_TEXTS.secondPick };
      default:
        return { kind: "refuse", message: DIMENSION_TEXTS.cannot(first.type) };
    }
  }
  let step: DimStep | null = null;
  if (first.type === "point" && second.type === "point") step = twoPoints(view, first.id, second.id, cursor);
  else if (first.type === "point" && second.type === "line")
    step = { kind: "draft", draft: { type: "distance", a: first.id, b: second.id } };
  else if (first.type === "line" && second.type === "point")
    step = { kind: "draft", draft: { type: "distance", a: second.id, b: first.id } };
  else if (first.type === "line" && second.type === "line") step = twoLines(view, first.id, second.id);
  return step ?? { kind: "refuse", message: DIMENSION_TEXTS.needs };
}

/** A point operand, or a line operand's start. */
function anchor(view: SketchView, id: unknown): Vec2 | undefined {
  if (typeof id !== "string") return undefined;
  return view.points.get(id) ?? lineEnds(view, id)?.[0];
}

function pointToLine(p: Vec2, l: [Vec2, Vec2]): number {
  const d = sub(l[1], l[0]);
  const n = len(d);
  return n > 0 ? Math.abs(cross(d, sub(p, l[0]))) / n : dist(p, l[0]);
}

/** A circle's or an arc's centre and radius, by curve id. */
export function roundOf(view: SketchView, id: unknown): { c: Vec2; r: number } | null {
  const g = typeof id === "string" ? view.curveById.get(id)?.geom : undefined;
  return g && (g.kind === "circle" || g.kind === "arc") ? { c: g.c, r: g.r } : null;
}

/**
 * The value a dimension has in the geometry shown (mm, or radians for angles); null when its
 * operands are missing. `labelAt` places an offset between two round curves.
 */
export function measureDimension(
  view: SketchView,
  d: { type: string; [field: string]: unknown },
  labelAt?: Vec2,
): number | null {
  const pa = typeof d.a === "string" ? view.points.get(d.a) : undefined;
  const pb = typeof d.b === "string" ? view.points.get(d.b) : undefined;
  const la = typeof d.a === "string" ? lineEnds(view, d.a) : null;
  const lb = typeof d.b === "string" ? lineEnds(view, d.b) : null;
  const single = d.b === undefined || d.b === null || d.b === "";
  switch (d.type) {
    case "distance":
      if (pa && pb) return dist(pa, pb);
      if (pa && lb) return pointToLine(pa, lb);
      if (la && pb) return pointToLine(pb, la);
      if (la && lb) return pointToLine(lb[0], la);
      if (la && single) return dist(la[0], la[1]);
      return null;
    case "horizontal_distance":
    case "vertical_distance": {
      const axis = d.type === "horizontal_distance" ? 0 : 1;
      if (la && single) return Math.abs(la[1][axis] - la[0][axis]);
      const p = anchor(view, d.a);
      const q = anchor(view, d.b);
      return p && q ? q[axis] - p[axis] : null;
    }
    case "angle": {
      if (!la || !lb) return null;
      const a = Math.atan2(la[1][1] - la[0][1], la[1][0] - la[0][0]);
      const b = Math.atan2(lb[1][1] - lb[0][1], lb[1][0] - lb[0][0]);
      const sweep = ccwSweep(a, b);
      return sweep >= 2 * Math.PI - 1e-12 ? 0 : sweep;
    }
    case "radius":
    case "diameter": {
      const r = roundOf(view, d.curve);
      return r ? (d.type === "radius" ? r.r : 2 * r.r) : null;
    }
    case "offset": {
      if (la && lb) return pointToLine(lb[0], la);
      const ca = roundOf(view, d.a);
      const cb = roundOf(view, d.b);
      if (!ca || !cb) return null;
      const t = labelAt ? Math.atan2(labelAt[1] - cb.c[1], labelAt[0] - cb.c[0]) : 0;
      const on = (c: { c: Vec2; r: number }): Vec2 => [
        c.c[0] + c.r * Math.cos(t),
        c.c[1] + c.r * Math.sin(t),
      ];
      return dist(on(ca), on(cb));
    }
    default:
      return null;
  }
}

/** Seven significant digits without trailing zeros. */
export function sevenDigits(x: number): string {
  if (Math.abs(x) < 1e-12) return "0";
  return String(Number(x.toPrecision(7)));
}

/** The value box's starting text: the measured value, angles in degrees. */
export function measuredText(type: string, value: number | null): string {
  if (value === null || !Number.isFinite(value)) return "";
  return type === "angle" ? sevenDigits((value * 180) / Math.PI) + " deg" : sevenDigits(value);
}

const PLAIN_NUMBER = /^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*$/;

/** Switches a radius draft to a diameter or back, doubling or halving a plain number typed so far. */
export function toggleRadial(draft: DimensionDraft, text: string): { draft: DimensionDraft; text: string } {
  const toDiameter = draft.type === "radius";
  const type = toDiameter ? "diameter" : "radius";
  const next = PLAIN_NUMBER.test(text) ? sevenDigits(Number(text) * (toDiameter ? 2 : 0.5)) : text;
  return { draft: { ...draft, type }, text: next };
}

/** The label of the radius / diameter switch: what a click turns the draft into. */
export function radialSwitchLabel(type: string): string {
  return type === "radius" ? "Use diameter" : "Use radius";
}

/** The op that creates the dimension from the value box. */
export function addDimensionOp(sketchId: string, draft: DimensionDraft, text: string, driven: boolean): Op {
  const dimension: Record<string, unknown> = driven
    ? { ...draft, driving: false }
    : { ...draft, driving: true, expression: text.trim() };
  return { op: "sketch.add_dimension", sketch_id: sketchId, dimension };
}

/**
 * The op that edits a dimension from the value box, or null when nothing changed: the expression
 * goes only for a driving dimension (and not when blank), `driving` only when it changed.
 */
export function setDimensionOp(
  sketchId: string,
  dimension: Pick<SketchDimension, "id" | "driving">,
  text: string,
  driving: boolean,
): Op | null {
  const op: Op = { op: "sketch.set_dimension", sketch_id: sketchId, dimension_id: dimension.id };
  const expression = text.trim();
  if (driving && expression !== "") op.expression = expression;
  if ((dimension.driving !== false) !== driving) op.driving = driving;
  return Object.keys(op).length > 3 ? op : null;
}

/** The text the value box opens with to edit a dimension: its expression, else its value, else empty. */
export function editText(d: SketchDimension, measured: number | null): string {
  if (typeof d.expression === "string" && d.expression !== "") return d.expression;
  const value = typeof d.value === "number" ? d.value : measured;
  return measuredText(d.type, value);
}
