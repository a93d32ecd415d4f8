// Where a dimension's lines, arrows and label go, in sketch millimetres; pixel distances are
// turned into millimetres with the overlay's current scale.

import { add, cross, dist, dot, leftNormal, mid, polar, scale, sub, unit, type Vec2 } from "./geometry";
import { clamp } from "../base/numbers";

export type Arrow = { tip: Vec2; dir: Vec2 };
export type DimensionLayout = { segs: [Vec2, Vec2][]; arrows: Arrow[]; arc: Vec2[] | null; text: Vec2 };

/** Pixel distances of the layouts. */
export const DIM_PX = {
  offset: 28,
  gap: 4,
  overshoot: 4,
  angleRadius: 40,
  minRadius: 8,
  angleLabel: 12,
  leader: 18,
  radialLabel: 30,
};

const labelOnly = (at: Vec2): DimensionLayout => ({ segs: [], arrows: [], arc: null, text: at });

/** Extension line from 4 px off the point to 4 px beyond the dimension line at `q`. */
function extension(p: Vec2, q: Vec2, px: number): [Vec2, Vec2] | null {
  const d = sub(q, p);
  const l = Math.hypot(d[0], d[1]);
  if (l < 1e-12) return null;
  const u = scale(d, 1 / l);
  return [add(p, scale(u, DIM_PX.gap * px)), add(q, scale(u, DIM_PX.overshoot * px))];
}

function withExtensions(p1: Vec2, p2: Vec2, q1: Vec2, q2: Vec2, px: number): [Vec2, Vec2][] {
  const segs: [Vec2, Vec2][] = [];
  for (const [p, q] of [
    [p1, q1],
    [p2, q2],
  ] as const) {
    const e = extension(p, q, px);
    if (e) segs.push(e);
  }
  segs.push([q1, q2]);
  return segs;
}

/** A distance or offset measured along the line between two points. */
export function alignedLayout(
  p1: Vec2,
  p2: Vec2,
  placement: Vec2 | null,
  centroid: Vec2,
  px: number,
): DimensionLayout {
  const L = dist(p1, p2);
  if (L < 1e-9) return labelOnly(p1);
  const o = unit(sub(p2, p1));
  const s = leftNormal(o);
  const away = dot(sub(mid(p1, p2), centroid), s) < 0 ? -1 : 1;
  const l = placement ? dot(sub(placement, p1), s) : away * DIM_PX.offset * px;
  const q1 = add(p1, scale(s, l));
  const q2 = add(p2, scale(s, l));
  const text = placement ? add(q1, scale(o, clamp(dot(sub(placement, q1), o), 0, L))) : mid(q1, q2);
  return {
    segs: withExtensions(p1, p2, q1, q2, px),
    arrows: [
      { tip: q1, dir: scale(o, -1) },
      { tip: q2, dir: o },
    ],
    arc: null,
    text,
  };
}

/** A horizontal or vertical distance: the dimension line runs along that axis. */
export function axisLayout(
  axis: "horizontal" | "vertical",
  p1: Vec2,
  p2: Vec2,
  placement: Vec2 | null,
  centroid: Vec2,
  px: number,
): DimensionLayout {
  // Work in (along, across) coordinates: x and y for horizontal, y and x for vertical.
  const k = axis === "horizontal" ? 0 : 1;
  const j = 1 - k;
  const make = (along: number, across: number): Vec2 => (k === 0 ? [along, across] : [across, along]);
  if (Math.abs(p2[k] - p1[k]) < 1e-9) return labelOnly(p1);
  const m = mid(p1, p2);
  const across = placement
    ? placement[j]
    : m[j] >= centroid[j]
      ? Math.max(p1[j], p2[j]) + DIM_PX.offset * px
      : Math.min(p1[j], p2[j]) - DIM_PX.offset * px;
  const q1 = make(p1[k], across);
  const q2 = make(p2[k], across);
  const lo = Math.min(p1[k], p2[k]);
  const hi = Math.max(p1[k], p2[k]);
  const text = make(placement ? clamp(placement[k], lo, hi) : (lo + hi) / 2, across);
  return {
    segs: withExtensions(p1, p2, q1, q2, px),
    arrows: [
      { tip: q1, dir: unit(sub(q1, q2)) },
      { tip: q2, dir: unit(sub(q2, q1)) },
    ],
    arc: null,
    text,
  };
}

/** The angle between two lines at their intersection; null for parallel lines. */
export function angleLayout(
  a: [Vec2, Vec2],
  b: [Vec2, Vec2],
  placement: Vec2 | null,
  px: number,
): DimensionLayout | null {
  const da = sub(a[1], a[0]);
  const db = sub(b[1], b[0]);
  const den = cross(da, db);
  if (Math.abs(den) < 1e-12) return null;
  const X = add(a[0], scale(da, cross(sub(b[0], a[0]), db) / den));
  const far = (l: [Vec2, Vec2]) => (dist(l[0], X) >= dist(l[1], X) ? l[0] : l[1]);
  const ua = unit(sub(far(a), X));
  const ub = unit(sub(far(b), X));
  const start = Math.atan2(ua[1], ua[0]);
  const sweep = Math.atan2(cross(ua, ub), dot(ua, ub));
  const r = placement ? Math.max(dist(placement, X), DIM_PX.minRadius * px) : DIM_PX.angleRadius * px;
  const arc = Array.from({ length: 25 }, (_, i) => polar(X, r, start + (sweep * i) / 24));
  const tangent = (t: number): Vec2 => scale([-Math.sin(t), Math.cos(t)], Math.sign(sweep) || 1);
  return {
    segs: [],
    arrows: [
      { tip: arc[0], dir: scale(tangent(start), -1) },
      { tip: arc[24], dir: tangent(start + sweep) },
    ],
    arc,
    text: polar(X, r + DIM_PX.angleLabel * px, start + sweep / 2),
  };
}

/**
 * A radius or diameter: a leader through the curve towards the placement (or towards the
 * curve's label angle), arrows on the curve, the label beyond.
 */
export function radialLayout(
  kind: "radius" | "diameter",
  c: Vec2,
  r: number,
  labelAngle: number,
  placement: Vec2 | null,
  px: number,
): DimensionLayout {
  const phi =
    placement && dist(placement, c) > 0 ? Math.atan2(placement[1] - c[1], placement[0] - c[0]) : labelAngle;
  const u: Vec2 = [Math.cos(phi), Math.sin(phi)];
  const on = add(c, scale(u, r));
  const opposite = sub(c, scale(u, r));
  const arrows: Arrow[] = [{ tip: on, dir: u }];
  if (kind === "diameter") arrows.push({ tip: opposite, dir: scale(u, -1) });
  return {
    segs: [[kind === "radius" ? c : opposite, add(c, scale(u, r + DIM_PX.leader * px))]],
    arrows,
    arc: null,
    text: add(c, scale(u, r + DIM_PX.radialLabel * px)),
  };
}
