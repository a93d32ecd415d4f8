// Snap points of the measure tool, worked out from the shown mesh: a vertex's
// point; an edge's arc-length midpoint, start and end (unless it is closed) and
// the centre of its circle when its points lie on one. The active snap is the
// one nearest the pointer on screen.

import { cross, distance, dot, length, sub, type Vec3 } from "../base/vec3";

export type SnapKind = "vertex" | "midpoint" | "center";

export interface Snap {
  kind: SnapKind;
  point: Vec3;
  label: string;
}

export interface Circle {
  center: Vec3;
  radius: number;
  normal: Vec3;
}

/** How close on screen the pointer must be for a snap to become active. */
export const SNAP_PX = 12;

export const SNAP_TEXTS = {
  vertex: (name: string) => "Vertex " + name,
  midpoint: (name: string) => "Midpoint of " + name,
  centre: (name: string) => "Centre of " + name,
  start: (name: string) => "Start of " + name,
  end: (name: string) => "End of " + name,
} as const;

/**
 * The circle the points lie on: through the points at 0, n/3 and 2n/3, and every
 * point within max(1e-4 × radius, 1e-5) of its radius and of its plane. None for
 * fewer than four points or when the three are nearly collinear.
 */
export function circleThrough(points: readonly Vec3[]): Circle | null {
  const n = points.length;
  if (n < 4) return null;
  const a = points[0];
  const ab = sub(points[Math.floor(n / 3)], a);
  const ac = sub(points[Math.floor((2 * n) / 3)], a);
  const normal = cross(ab, ac);
  const nn = dot(normal, normal);
  const abab = dot(ab, ab);
  const acac = dot(ac, ac);
  if (nn < 1e-18 * abab * acac || nn === 0) return null;
  // Circumcentre: a + (|ab|² (ac × n) + |ac|² (n × ab)) / (2 |n|²).
  const u = cross(ac, normal);
  const v = cross(normal, ab);
  const center: Vec3 = [
    a[0] + (abab * u[0] + acac * v[0]) / (2 * nn),
    a[1] + (abab * u[1] + acac * v[1]) / (2 * nn),
    a[2] + (abab * u[2] + acac * v[2]) / (2 * nn),
  ];
  const radius = distance(center, a);
  const nl = Math.sqrt(nn);
  const unitNormal: Vec3 = [normal[0] / nl, normal[1] / nl, normal[2] / nl];
  const tolerance = Math.max(1e-4 * radius, 1e-5);
  for (const p of points) {
    const d = sub(p, center);
    if (Math.abs(length(d) - radius) > tolerance || Math.abs(dot(d, unitNormal)) > tolerance) return null;
  }
  return { center, radius, normal: unitNormal };
}

/** The point half way along the polyline by arc length. */
export function arcMidpoint(points: readonly Vec3[]): Vec3 {
  let total = 0;
  for (let i = 1; i < points.length; i++) total += distance(points[i - 1], points[i]);
  let left = total / 2;
  for (let i = 1; i < points.length; i++) {
    const step = distance(points[i - 1], points[i]);
    if (step >= left && step > 0) {
      const t = left / step;
      const [p, q] = [points[i - 1], points[i]];
      return [p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t, p[2] + (q[2] - p[2]) * t];
    }
    left -= step;
  }
  return points[points.length - 1];
}

export function vertexSnap(name: string, point: Vec3): Snap {
  return { kind: "vertex", point, label: SNAP_TEXTS.vertex(name) };
}

/** An edge's snaps, in the order midpoint, centre, start, end. */
export function edgeSnaps(name: string, points: readonly Vec3[]): Snap[] {
  if (points.length === 0) return [];
  const circle = circleThrough(points);
  const first = points[0];
  const last = points[points.length - 1];
  const closed = points.length > 2 && distance(first, last) <= 1e-6 * Math.max(1, circle?.radius ?? 1);
  const snaps: Snap[] = [];
  if (!closed) snaps.push({ kind: "midpoint", point: arcMidpoint(points), label: SNAP_TEXTS.midpoint(name) });
  if (circle) snaps.push({ kind: "center", point: circle.center, label: SNAP_TEXTS.centre(name) });
  if (!closed) {
    snaps.push({ kind: "vertex", point: first, label: SNAP_TEXTS.start(name) });
    snaps.push({ kind: "vertex", point: last, label: SNAP_TEXTS.end(name) });
  }
  return snaps;
}

/** The snap nearest the pointer within `SNAP_PX` on screen, or null. */
export function nearestSnap(
  snaps: readonly Snap[],
  project: (point: Vec3) => { x: number; y: number; behind?: boolean },
  pointer: { x: number; y: number },
  reach = SNAP_PX,
): Snap | null {
  let best: Snap | null = null;
  let bestDistance = reach;
  for (const snap of snaps) {
    const p = project(snap.point);
    if (p.behind) continue;
    const d = Math.hypot(p.x - pointer.x, p.y - pointer.y);
    if (d <= bestDistance) {
      best = snap;
      bestDistance = d;
    }
  }
  return best;
}
