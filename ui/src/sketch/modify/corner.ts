// Fillet and chamfer: finding the corner two lines or arcs make, and the previews of the arc
// or segment that would replace it.

import { add, dist, dot, len, polar, scale, sub, unit, type Vec2 } from "../geometry";
import { curvesEndingAt } from "../snap";
import type { SketchView, ViewCurve } from "../view";
import { carrierIntersections, curveParam } from "./curves";
import type { ModifyPreview } from "./cut";

export const CORNER_TEXTS = {
  notCorner: "Pick a corner point shared by exactly two lines / arcs",
} as const;

/** The two lines or arcs meeting at a point, or null when it is not such a corner. */
export function cornerCurves(view: SketchView, pointId: string): [string, string] | null {
  const curves = curvesEndingAt(view, pointId).filter((id) => !view.isReference(id));
  return curves.length === 2 ? [curves[0], curves[1]] : null;
}

function endsOf(c: ViewCurve): [Vec2, Vec2] {
  const p = curveParam(c);
  return [p.start, p.end];
}

/**
 * The corner two curves make: an end they share (within 1e-5 mm), else the intersection of their
 * carriers nearest to their end points, else the click.
 */
export function commonPoint(view: SketchView, a: string, b: string, click: Vec2): Vec2 {
  const ca = view.curveById.get(a);
  const cb = view.curveById.get(b);
  if (!ca || !cb) return click;
  const ea = endsOf(ca);
  const eb = endsOf(cb);
  for (const p of ea) for (const q of eb) if (dist(p, q) <= 1e-5) return p;
  const candidates = carrierIntersections(curveParam(ca).carrier, curveParam(cb).carrier);
  let best: Vec2 | null = null;
  let bd = Infinity;
  for (const x of candidates) {
    const d = Math.min(...[...ea, ...eb].map((e) => dist(x, e)));
    if (d < bd) {
      bd = d;
      best = x;
    }
  }
  return best ?? click;
}

/** The end of a line farther from the corner. */
function farEnd(c: ViewCurve, corner: Vec2): Vec2 {
  const [s, e] = endsOf(c);
  return dist(s, corner) >= dist(e, corner) ? s : e;
}

/**
 * The fillet arc of radius r tangent to both lines of a corner; null for other curves and for
 * lines that are (nearly) in line or folded back.
 */
export function filletArc(
  view: SketchView,
  curves: readonly string[],
  corner: Vec2,
  r: number,
): { arc: Vec2[]; tangents: [Vec2, Vec2] } | null {
  const [ca, cb] = curves.map((id) => view.curveById.get(id));
  if (!ca || !cb || ca.geom.kind !== "line" || cb.geom.kind !== "line" || !(r > 0)) return null;
  const u1 = unit(sub(farEnd(ca, corner), corner));
  const u2 = unit(sub(farEnd(cb, corner), corner));
  if (len(u1) === 0 || len(u2) === 0) return null;
  const theta = Math.acos(Math.max(-1, Math.min(1, dot(u1, u2))));
  if (theta < 1e-6 || Math.PI - theta < 1e-6) return null;
  const t1 = add(corner, scale(u1, r / Math.tan(theta / 2)));
  const t2 = add(corner, scale(u2, r / Math.tan(theta / 2)));
  const centre = add(corner, scale(unit(add(u1, u2)), r / Math.sin(theta / 2)));
  const a1 = Math.atan2(t1[1] - centre[1], t1[0] - centre[0]);
  const a2 = Math.atan2(t2[1] - centre[1], t2[0] - centre[0]);
  let sweep = a2 - a1;
  while (sweep > Math.PI) sweep -= 2 * Math.PI;
  while (sweep < -Math.PI) sweep += 2 * Math.PI;
  const segs = Math.max(4, Math.ceil(Math.abs(sweep) * 12));
  const arc = Array.from({ length: segs + 1 }, (_, i) => polar(centre, r, a1 + (sweep * i) / segs));
  return { arc, tangents: [t1, t2] };
}

/** The point `d` along a line or arc from its end at the corner. */
function alongFrom(c: ViewCurve, corner: Vec2, d: number): Vec2 | null {
  const g = c.geom;
  if (g.kind === "line") return add(corner, scale(unit(sub(farEnd(c, corner), corner)), d));
  if (g.kind === "arc") {
    const param = curveParam(c);
    const fromStart = dist(param.start, corner) <= dist(param.end, corner);
    const t = fromStart ? d / g.r : g.sweep - d / g.r;
    return param.point(t);
  }
  return null;
}

/** The chamfer segment: `d1` along the first curve and `d2` along the second, from the corner. */
export function chamferSegment(
  view: SketchView,
  curves: readonly string[],
  corner: Vec2,
  d1: number,
  d2: number,
): [Vec2, Vec2] | null {
  const [ca, cb] = curves.map((id) => view.curveById.get(id));
  if (!ca || !cb || !(d1 > 0) || !(d2 > 0)) return null;
  const p = alongFrom(ca, corner, d1);
  const q = alongFrom(cb, corner, d2);
  return p && q ? [p, q] : null;
}

export function filletPreview(
  view: SketchView,
  curves: readonly string[],
  corner: Vec2,
  r: number | null,
): ModifyPreview {
  const f = r === null ? null : filletArc(view, curves, corner, r);
  return {
    hover: [...curves],
    remove: [],
    add: f ? [f.arc] : [],
    marks: f ? [corner, ...f.tangents] : [corner],
  };
}

export function chamferPreview(
  view: SketchView,
  curves: readonly string[],
  corner: Vec2,
  d1: number | null,
  d2: number | null,
): ModifyPreview {
  const s = d1 === null ? null : chamferSegment(view, curves, corner, d1, d2 ?? d1);
  return { hover: [...curves], remove: [], add: s ? [s] : [], marks: s ? [corner, ...s] : [corner] };
}
