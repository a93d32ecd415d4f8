// Curves as the modify tools see them: a parameter along each curve, the carrier (infinite line,
// circle or polyline) its intersections are computed on, and the cut points other curves make.

import {
  add,
  curveDistance,
  dist,
  dot,
  polar,
  scale,
  segmentNearest,
  sub,
  TAU,
  type Vec2,
} from "../geometry";
import type { SketchView, ViewCurve } from "../view";

export type Carrier =
  | { kind: "line"; a: Vec2; b: Vec2 }
  | { kind: "circle"; c: Vec2; r: number }
  | { kind: "polyline"; pts: Vec2[] };

export type CurveParam = {
  curve: ViewCurve;
  carrier: Carrier;
  periodic: boolean;
  t0: number;
  t1: number;
  period: number;
  start: Vec2;
  end: Vec2;
  point: (t: number) => Vec2;
  /** The parameter of the curve's point nearest to p. */
  closest: (p: Vec2) => number;
  /** The polyline of the curve between two parameters (wrapping round for periodic curves). */
  sample: (from: number, to: number) => Vec2[];
};

/** Whether a curve closes on itself (circles, ellipses, closed splines). */
export function isClosed(c: ViewCurve): boolean {
  return c.geom.kind === "circle" || c.geom.kind === "ellipse" || (c.geom.kind === "spline" && c.geom.closed);
}

function polylineAt(pts: readonly Vec2[], t: number): Vec2 {
  const n = pts.length - 1;
  if (n <= 0) return pts[0] ?? [0, 0];
  const i = Math.max(0, Math.min(n - 1, Math.floor(t)));
  const f = t - i;
  return add(pts[i], scale(sub(pts[i + 1], pts[i]), f));
}

function polylineClosest(pts: readonly Vec2[], p: Vec2): number {
  let best = 0;
  let bd = Infinity;
  for (let i = 0; i + 1 < pts.length; i++) {
    const q = segmentNearest(p, pts[i], pts[i + 1]);
    const d = dist(p, q);
    if (d < bd) {
      bd = d;
      const l = dist(pts[i], pts[i + 1]);
      best = i + (l > 0 ? dist(pts[i], q) / l : 0);
    }
  }
  return best;
}

const angleOf = (c: Vec2, p: Vec2) => Math.atan2(p[1] - c[1], p[0] - c[0]);
const wrap = (a: number) => ((a % TAU) + TAU) % TAU;

/** The parameterisation of a curve, or null for curves that have none (degenerate ones). */
export function curveParam(curve: ViewCurve): CurveParam {
  const g = curve.geom;
  if (g.kind === "line") {
    const d = sub(g.b, g.a);
    const l2 = dot(d, d);
    const point = (t: number) => add(g.a, scale(d, t));
    return {
      curve,
      carrier: { kind: "line", a: g.a, b: g.b },
      periodic: false,
      t0: 0,
      t1: 1,
      period: 0,
      start: g.a,
      end: g.b,
      point,
      closest: (p) => (l2 > 0 ? dot(sub(p, g.a), d) / l2 : 0),
      sample: (from, to) => [point(from), point(to)],
    };
  }
  if (g.kind === "circle" || g.kind === "arc") {
    const periodic = g.kind === "circle";
    const base = g.kind === "arc" ? g.start : 0;
    const sweep = g.kind === "arc" ? g.sweep : TAU;
    const point = (t: number) => polar(g.c, g.r, base + t);
    return {
      curve,
      carrier: { kind: "circle", c: g.c, r: g.r },
      periodic,
      t0: 0,
      t1: sweep,
      period: periodic ? TAU : 0,
      start: point(0),
      end: point(sweep),
      point,
      closest: (p) => {
        const t = wrap(angleOf(g.c, p) - base);
        if (periodic || t <= sweep) return t;
        return dist(p, point(0)) <= dist(p, point(sweep)) ? 0 : sweep;
      },
      sample: (from, to) => {
        let span = to - from;
        if (periodic && span <= 0) span += TAU;
        const segs = Math.max(2, Math.ceil(Math.abs(span) * 12));
        return Array.from({ length: segs + 1 }, (_, i) => point(from + (span * i) / segs));
      },
    };
  }
  const pts = curve.pts;
  const periodic = isClosed(curve);
  const last = Math.max(0, pts.length - 1);
  const point = (t: number) => polylineAt(pts, periodic && last > 0 ? ((t % last) + last) % last : t);
  return {
    curve,
    carrier: { kind: "polyline", pts },
    periodic,
    t0: 0,
    t1: last,
    period: periodic ? last : 0,
    start: pts[0] ?? [0, 0],
    end: pts[last] ?? [0, 0],
    point,
    closest: (p) => polylineClosest(pts, p),
    sample: (from, to) => {
      let b = to;
      if (periodic && b <= from) b += last;
      const out: Vec2[] = [point(from)];
      for (let k = Math.floor(from) + 1; k < b; k++) out.push(point(k));
      out.push(point(b));
      return out;
    },
  };
}

// ---- intersections of carriers -------------------------------------------------------------------

function lineLine(a: Vec2, b: Vec2, c: Vec2, d: Vec2): Vec2[] {
  const r = sub(b, a);
  const s = sub(d, c);
  const den = r[0] * s[1] - r[1] * s[0];
  if (Math.abs(den) < 1e-15 * (1 + dot(r, r) + dot(s, s))) return [];
  const t = ((c[0] - a[0]) * s[1] - (c[1] - a[1]) * s[0]) / den;
  return [add(a, scale(r, t))];
}

function lineCircle(a: Vec2, b: Vec2, c: Vec2, r: number): Vec2[] {
  const d = sub(b, a);
  const f = sub(a, c);
  const A = dot(d, d);
  if (A === 0) return [];
  const B = 2 * dot(f, d);
  const C = dot(f, f) - r * r;
  const disc = B * B - 4 * A * C;
  if (disc < -1e-12 * A * r * r) return [];
  const root = Math.sqrt(Math.max(0, disc));
  const ts = root === 0 ? [-B / (2 * A)] : [(-B - root) / (2 * A), (-B + root) / (2 * A)];
  return ts.map((t) => add(a, scale(d, t)));
}

function circleCircle(c1: Vec2, r1: number, c2: Vec2, r2: number): Vec2[] {
  const d = dist(c1, c2);
  if (d === 0 || d > r1 + r2 + 1e-9 || d < Math.abs(r1 - r2) - 1e-9) return [];
  const a = (r1 * r1 - r2 * r2 + d * d) / (2 * d);
  const h = Math.sqrt(Math.max(0, r1 * r1 - a * a));
  const u = scale(sub(c2, c1), 1 / d);
  const m = add(c1, scale(u, a));
  if (h === 0) return [m];
  return [add(m, [-u[1] * h, u[0] * h]), add(m, [u[1] * h, -u[0] * h])];
}

function segments(pts: readonly Vec2[]): [Vec2, Vec2][] {
  const out: [Vec2, Vec2][] = [];
  for (let i = 0; i + 1 < pts.length; i++) out.push([pts[i], pts[i + 1]]);
  return out;
}

/** Candidate intersection points of two carriers; lines are infinite, polylines by their segments. */
export function carrierIntersections(p: Carrier, q: Carrier): Vec2[] {
  if (p.kind === "polyline" || q.kind === "polyline") {
    const [poly, other] = p.kind === "polyline" ? [p, q] : [q as Extract<Carrier, { kind: "polyline" }>, p];
    const out: Vec2[] = [];
    for (const [a, b] of segments(poly.pts)) {
      for (const x of carrierIntersections({ kind: "line", a, b }, other)) {
        if (dist(segmentNearest(x, a, b), x) <= 1e-9 * (1 + dist(a, b))) out.push(x);
      }
    }
    return out;
  }
  if (p.kind === "line" && q.kind === "line") return lineLine(p.a, p.b, q.a, q.b);
  if (p.kind === "line" && q.kind === "circle") return lineCircle(p.a, p.b, q.c, q.r);
  if (p.kind === "circle" && q.kind === "line") return lineCircle(q.a, q.b, p.c, p.r);
  if (p.kind === "circle" && q.kind === "circle") return circleCircle(p.c, p.r, q.c, q.r);
  return [];
}

/** The tolerance within which a point counts as lying on a curve. */
export function onTolerance(c: ViewCurve): number {
  const k = c.geom.kind;
  return k === "line" || k === "circle" || k === "arc" ? 1e-5 : 1e-6;
}

export function liesOn(c: ViewCurve, p: Vec2): boolean {
  return curveDistance(c.geom, c.pts, p) <= onTolerance(c);
}

/** Where two curves meet: carrier intersections that lie on both. */
export function curveIntersections(
  a: ViewCurve,
  b: ViewCurve,
  pa = curveParam(a),
  pb = curveParam(b),
): Vec2[] {
  return carrierIntersections(pa.carrier, pb.carrier).filter((x) => liesOn(a, x) && liesOn(b, x));
}

/** The non-reference curves other than `id`. */
export function otherCurves(view: SketchView, id: string): ViewCurve[] {
  return view.curves.filter((c) => c.id !== id && !c.reference);
}

export type Cut = { t: number; p: Vec2 };

/**
 * The cut points of a curve: its intersections with every other non-reference curve, without
 * those at an open curve's own ends, merged within 1e-5 mm, ordered along the curve.
 */
export function cutPoints(view: SketchView, param: CurveParam): Cut[] {
  const c = param.curve;
  const cuts: Cut[] = [];
  for (const other of otherCurves(view, c.id)) {
    for (const p of curveIntersections(c, other, param)) {
      if (!param.periodic && (dist(p, param.start) <= 1e-5 || dist(p, param.end) <= 1e-5)) continue;
      if (cuts.some((k) => dist(k.p, p) <= 1e-5)) continue;
      cuts.push({ t: param.closest(p), p });
    }
  }
  return cuts.sort((x, y) => x.t - y.t);
}
