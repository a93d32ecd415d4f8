// Plane geometry of the sketcher: 2D vectors, curve records and their sampling.

export type Vec2 = [number, number];

export const TAU = Math.PI * 2;

export const add = (a: Vec2, b: Vec2): Vec2 => [a[0] + b[0], a[1] + b[1]];
export const sub = (a: Vec2, b: Vec2): Vec2 => [a[0] - b[0], a[1] - b[1]];
export const scale = (a: Vec2, s: number): Vec2 => [a[0] * s, a[1] * s];
export const dot = (a: Vec2, b: Vec2) => a[0] * b[0] + a[1] * b[1];
export const cross = (a: Vec2, b: Vec2) => a[0] * b[1] - a[1] * b[0];
export const len = (a: Vec2) => Math.hypot(a[0], a[1]);
export const dist = (a: Vec2, b: Vec2) => Math.hypot(a[0] - b[0], a[1] - b[1]);
export const mid = (a: Vec2, b: Vec2): Vec2 => [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2];
export const polar = (c: Vec2, r: number, t: number): Vec2 => [
  c[0] + r * Math.cos(t),
  c[1] + r * Math.sin(t),
];
/** The left normal of a direction (turned a quarter counter-clockwise). */
export const leftNormal = (d: Vec2): Vec2 => [-d[1], d[0]];
export const unit = (a: Vec2): Vec2 => {
  const l = len(a);
  return l > 0 ? [a[0] / l, a[1] / l] : [0, 0];
};

/** The counter-clockwise angle from `a0` to `a1`, in (0, 2 pi]: a full turn when they coincide. */
export function ccwSweep(a0: number, a1: number): number {
  let s = (a1 - a0) % TAU;
  if (s <= 1e-12) s += TAU;
  return s;
}

/** An angle difference normalised into (-pi, pi]. */
export function shortAngle(d: number): number {
  let a = d % TAU;
  if (a <= -Math.PI) a += TAU;
  if (a > Math.PI) a -= TAU;
  return a;
}

export type Geom =
  | { kind: "line"; a: Vec2; b: Vec2 }
  | { kind: "circle"; c: Vec2; r: number }
  | { kind: "arc"; c: Vec2; r: number; start: number; sweep: number }
  | { kind: "ellipse"; c: Vec2; a: number; b: number; rot: number }
  | { kind: "ellarc"; c: Vec2; a: number; b: number; rot: number; start: number; sweep: number }
  | { kind: "conic"; p0: Vec2; p1: Vec2; p2: Vec2; rho: number }
  | { kind: "spline"; pts: Vec2[]; degree: number; closed: boolean; weights: number[] | null };

/** A point of an ellipse at parameter t in its own frame. */
export function ellipsePoint(c: Vec2, a: number, b: number, rot: number, t: number): Vec2 {
  const u = a * Math.cos(t);
  const v = b * Math.sin(t);
  const cr = Math.cos(rot);
  const sr = Math.sin(rot);
  return [c[0] + u * cr - v * sr, c[1] + u * sr + v * cr];
}

/** The ellipse parameter of a point: its angle in the ellipse's frame scaled by the radii. */
export function ellipseParam(c: Vec2, a: number, b: number, rot: number, p: Vec2): number {
  const d = sub(p, c);
  const cr = Math.cos(rot);
  const sr = Math.sin(rot);
  const u = d[0] * cr + d[1] * sr;
  const v = -d[0] * sr + d[1] * cr;
  return Math.atan2(v / (b || 1e-12), u / (a || 1e-12));
}

/** Knots of a clamped uniform B-spline of `n` control points and degree `p`. */
export function clampedKnots(n: number, p: number): number[] {
  const knots: number[] = [];
  for (let i = 0; i <= p; i++) knots.push(0);
  for (let i = 1; i < n - p; i++) knots.push(i / (n - p));
  for (let i = 0; i <= p; i++) knots.push(1);
  return knots;
}

/** All B-spline basis functions of degree `p` at `t` (Cox-de Boor), one per control point. */
export function basis(knots: readonly number[], p: number, n: number, t: number): number[] {
  const last = knots[n];
  // The parameter at the end of the domain belongs to the last non-empty span.
  let span = p;
  if (t >= last) {
    span = n - 1;
    while (span > p && knots[span] >= knots[span + 1]) span--;
  } else {
    while (span < n - 1 && knots[span + 1] <= t) span++;
  }
  const N = new Array<number>(n).fill(0);
  const local = new Array<number>(p + 1).fill(0);
  local[0] = 1;
  const left = new Array<number>(p + 1).fill(0);
  const right = new Array<number>(p + 1).fill(0);
  for (let j = 1; j <= p; j++) {
    left[j] = t - knots[span + 1 - j];
    right[j] = knots[span + j] - t;
    let saved = 0;
    for (let r = 0; r < j; r++) {
      const den = right[r + 1] + left[j - r];
      const tmp = den === 0 ? 0 : local[r] / den;
      local[r] = saved + right[r + 1] * tmp;
      saved = left[j - r] * tmp;
    }
    local[j] = saved;
  }
  for (let j = 0; j <= p; j++) N[span - p + j] = local[j];
  return N;
}

/** A spline sampled into `segments` pieces (by default the drawing density, 16 per control point). */
export function splineSamples(g: Extract<Geom, { kind: "spline" }>, segments?: number): Vec2[] {
  const n = g.pts.length;
  if (n === 0) return [];
  if (n === 1) return [g.pts[0]];
  const p = Math.max(1, Math.min(g.degree, n - 1));
  const w = (i: number) => g.weights?.[i % n] ?? 1;
  let ctrl = g.pts.map((q, i) => ({ q, w: w(i) }));
  let knots: number[];
  let t0: number;
  let t1: number;
  if (g.closed) {
    ctrl = [...ctrl, ...ctrl.slice(0, p)];
    const m = ctrl.length;
    knots = Array.from({ length: m + p + 1 }, (_, i) => i);
    t0 = knots[p];
    t1 = knots[m];
  } else {
    knots = clampedKnots(n, p);
    t0 = 0;
    t1 = 1;
  }
  const segs = segments ?? Math.max(16, 16 * n);
  const out: Vec2[] = [];
  for (let s = 0; s <= segs; s++) {
    const t = t0 + ((t1 - t0) * s) / segs;
    const N = basis(knots, p, ctrl.length, t);
    let x = 0;
    let y = 0;
    let d = 0;
    for (let i = 0; i < ctrl.length; i++) {
      const k = N[i] * ctrl[i].w;
      x += k * ctrl[i].q[0];
      y += k * ctrl[i].q[1];
      d += k;
    }
    out.push(d !== 0 ? [x / d, y / d] : ctrl[0].q);
  }
  return out;
}

/** A curve sampled into a polyline, at the densities the sketcher draws and picks with. */
export function sample(g: Geom): Vec2[] {
  switch (g.kind) {
    case "line":
      return [g.a, g.b];
    case "circle":
      return Array.from({ length: 73 }, (_, i) => polar(g.c, g.r, (TAU * i) / 72));
    case "arc": {
      const segs = Math.max(4, Math.ceil(Math.abs(g.sweep) * 12));
      return Array.from({ length: segs + 1 }, (_, i) => polar(g.c, g.r, g.start + (g.sweep * i) / segs));
    }
    case "ellipse":
      return Array.from({ length: 97 }, (_, i) => ellipsePoint(g.c, g.a, g.b, g.rot, (TAU * i) / 96));
    case "ellarc": {
      const segs = Math.max(6, Math.ceil(Math.abs(g.sweep) * 16));
      return Array.from({ length: segs + 1 }, (_, i) =>
        ellipsePoint(g.c, g.a, g.b, g.rot, g.start + (g.sweep * i) / segs),
      );
    }
    case "conic": {
      const w = g.rho / (1 - g.rho);
      return Array.from({ length: 65 }, (_, i) => {
        const t = i / 64;
        const b0 = (1 - t) * (1 - t);
        const b1 = 2 * t * (1 - t) * w;
        const b2 = t * t;
        const d = b0 + b1 + b2;
        return [
          (b0 * g.p0[0] + b1 * g.p1[0] + b2 * g.p2[0]) / d,
          (b0 * g.p0[1] + b1 * g.p1[1] + b2 * g.p2[1]) / d,
        ] as Vec2;
      });
    }
    case "spline":
      return splineSamples(g);
  }
}

/** The nearest point of a segment. */
export function segmentNearest(p: Vec2, a: Vec2, b: Vec2): Vec2 {
  const ab = sub(b, a);
  const l2 = dot(ab, ab);
  const t = l2 > 0 ? Math.max(0, Math.min(1, dot(sub(p, a), ab) / l2)) : 0;
  return add(a, scale(ab, t));
}

/** Whether an angle lies within an arc's counter-clockwise sweep. */
export function inSweep(start: number, sweep: number, t: number): boolean {
  let d = (t - start) % TAU;
  if (d < 0) d += TAU;
  return d <= sweep + 1e-12;
}

/** The nearest point of a curve: exact for lines, circles and arcs, else on its samples. */
export function nearestOnCurve(g: Geom, pts: readonly Vec2[], p: Vec2): Vec2 {
  if (g.kind === "line") return segmentNearest(p, g.a, g.b);
  if (g.kind === "circle" || g.kind === "arc") {
    const d = sub(p, g.c);
    const t = len(d) > 0 ? Math.atan2(d[1], d[0]) : 0;
    if (g.kind === "circle" || inSweep(g.start, g.sweep, t)) return polar(g.c, g.r, t);
    const s = polar(g.c, g.r, g.start);
    const e = polar(g.c, g.r, g.start + g.sweep);
    return dist(p, s) <= dist(p, e) ? s : e;
  }
  let best: Vec2 = pts[0] ?? p;
  let bd = Infinity;
  for (let i = 0; i + 1 < pts.length; i++) {
    const q = segmentNearest(p, pts[i], pts[i + 1]);
    const d = dist(p, q);
    if (d < bd) {
      bd = d;
      best = q;
    }
  }
  return best;
}

/** Distance from a point to a curve, by the rules of `nearestOnCurve`. */
export function curveDistance(g: Geom, pts: readonly Vec2[], p: Vec2): number {
  if (g.kind === "circle") return Math.abs(dist(p, g.c) - g.r);
  return dist(p, nearestOnCurve(g, pts, p));
}
