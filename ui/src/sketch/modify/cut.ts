// Trim, extend and break: which curve and which point each click means, and what it would do.

import { curveDistance, dist, sub, TAU, dot, type Vec2 } from "../geometry";
import type { SketchView, ViewCurve } from "../view";
import { carrierIntersections, curveParam, cutPoints, isClosed, liesOn, otherCurves } from "./curves";

/** What a modify tool would do, drawn over the sketch. */
export type ModifyPreview = { hover: string[]; remove: Vec2[][]; add: Vec2[][]; marks: Vec2[] };

export const emptyPreview = (): ModifyPreview => ({ hover: [], remove: [], add: [], marks: [] });

export const CUT_TEXTS = {
  noBreak: "No break point there (closed curves break at their intersections)",
} as const;

/** The non-reference curves within `tol` of p, nearest first. */
export function curvesNear(view: SketchView, p: Vec2, tol: number): ViewCurve[] {
  return view.curves
    .filter((c) => !c.reference)
    .map((c) => ({ c, d: curveDistance(c.geom, c.pts, p) }))
    .filter((x) => x.d <= tol)
    .sort((a, b) => a.d - b.d)
    .map((x) => x.c);
}

export function curveUnder(view: SketchView, p: Vec2, tol: number): ViewCurve | null {
  return curvesNear(view, p, tol)[0] ?? null;
}

/** The piece of a curve between the cut points either side of the cursor: what trim removes. */
export function trimPiece(view: SketchView, curve: ViewCurve, cursor: Vec2): { piece: Vec2[]; cuts: Vec2[] } {
  const param = curveParam(curve);
  const cuts = cutPoints(view, param);
  const tc = param.closest(cursor);
  const marks = cuts.map((k) => k.p);
  if (param.periodic) {
    if (cuts.length < 2) return { piece: curve.pts, cuts: marks };
    const i = cuts.findIndex((k, j) => j + 1 < cuts.length && k.t <= tc && tc < cuts[j + 1].t);
    const [from, to] = i >= 0 ? [cuts[i].t, cuts[i + 1].t] : [cuts[cuts.length - 1].t, cuts[0].t];
    return { piece: param.sample(from, to), cuts: marks };
  }
  let lo = param.t0;
  let hi = param.t1;
  for (const k of cuts) {
    if (k.t <= tc) lo = Math.max(lo, k.t);
    else hi = Math.min(hi, k.t);
  }
  return { piece: param.sample(lo, hi), cuts: marks };
}

export function trimPreview(view: SketchView, cursor: Vec2, tol: number): ModifyPreview {
  const curve = curveUnder(view, cursor, tol);
  if (!curve) return emptyPreview();
  const { piece, cuts } = trimPiece(view, curve, cursor);
  return { hover: [curve.id], remove: [piece], add: [], marks: cuts };
}

export type ExtendTarget = { curve: string; target: string; end: Vec2; extension: Vec2[] };

/**
 * Where the end of a line or arc nearer the cursor would reach: the nearest intersection with
 * another curve beyond that end, by more than 1e-5 mm.
 */
export function extendTarget(view: SketchView, curve: ViewCurve, cursor: Vec2): ExtendTarget | null {
  const g = curve.geom;
  if (g.kind !== "line" && g.kind !== "arc") return null;
  const param = curveParam(curve);
  const atEnd = dist(cursor, param.end) <= dist(cursor, param.start);
  let best: { over: number; p: Vec2; target: string } | null = null;
  for (const other of otherCurves(view, curve.id)) {
    for (const p of carrierIntersections(param.carrier, curveParam(other).carrier)) {
      if (!liesOn(other, p)) continue;
      let over: number;
      if (g.kind === "line") {
        const d = sub(g.b, g.a);
        const l = Math.hypot(d[0], d[1]);
        if (l === 0) continue;
        const t = dot(sub(p, g.a), d) / (l * l);
        over = (atEnd ? t - 1 : -t) * l;
      } else {
        const angle = Math.atan2(p[1] - g.c[1], p[0] - g.c[0]);
        const from = atEnd ? g.start + g.sweep : g.start;
        const turn = atEnd ? angle - from : from - angle;
        const delta = ((turn % TAU) + TAU) % TAU;
        if (delta >= TAU - g.sweep) continue;
        over = delta * g.r;
      }
      if (over > 1e-5 && (!best || over < best.over)) best = { over, p, target: other.id };
    }
  }
  if (!best) return null;
  const start = atEnd ? param.end : param.start;
  let extension: Vec2[] = [start, best.p];
  if (g.kind === "arc") {
    const delta = best.over / g.r;
    extension = atEnd ? param.sample(g.sweep, g.sweep + delta) : param.sample(-delta, 0);
  }
  return { curve: curve.id, target: best.target, end: best.p, extension };
}

export function extendPreview(view: SketchView, cursor: Vec2, tol: number): ModifyPreview {
  const curve = curveUnder(view, cursor, tol);
  if (!curve) return emptyPreview();
  const t = extendTarget(view, curve, cursor);
  if (!t) return { ...emptyPreview(), hover: [curve.id] };
  return { hover: [curve.id, t.target], remove: [], add: [t.extension], marks: [t.end] };
}

export type BreakAction =
  | { kind: "at"; curve: string; at: Vec2 }
  | { kind: "intersections"; curve: string; points: Vec2[] }
  | { kind: "none"; message: string };

/** Where one curve would break for a click: all its intersections, a cut point, or its closest point. */
function breakOf(
  view: SketchView,
  curve: ViewCurve,
  click: Vec2,
  tol: number,
  shift: boolean,
): BreakAction | null {
  const param = curveParam(curve);
  const cuts = cutPoints(view, param);
  const closed = isClosed(curve);
  if (shift || closed) {
    return cuts.length >= (closed ? 2 : 1)
      ? { kind: "intersections", curve: curve.id, points: cuts.map((k) => k.p) }
      : null;
  }
  const near = cuts
    .map((k) => ({ p: k.p, d: dist(k.p, click) }))
    .filter((k) => k.d <= tol)
    .sort((a, b) => a.d - b.d)[0];
  if (near) return { kind: "at", curve: curve.id, at: near.p };
  const at = param.point(Math.max(param.t0, Math.min(param.t1, param.closest(click))));
  if (dist(at, param.start) <= tol / 2 || dist(at, param.end) <= tol / 2) return null;
  return { kind: "at", curve: curve.id, at };
}

/**
 * The break a click makes: the curves within the tolerance, nearest first, the first that has
 * a break point there; null when no curve is near.
 */
export function breakAction(view: SketchView, click: Vec2, tol: number, shift: boolean): BreakAction | null {
  const near = curvesNear(view, click, tol);
  if (near.length === 0) return null;
  for (const c of near) {
    const b = breakOf(view, c, click, tol, shift);
    if (b) return b;
  }
  return { kind: "none", message: CUT_TEXTS.noBreak };
}

export function breakPreview(view: SketchView, cursor: Vec2, tol: number, shift: boolean): ModifyPreview {
  const b = breakAction(view, cursor, tol, shift);
  if (!b || b.kind === "none") return emptyPreview();
  return { ...emptyPreview(), hover: [b.curve], marks: b.kind === "at" ? [b.at] : b.points };
}
