// The map between the sketch plane and the overlay's pixels: a plane-to-screen homography for
// drawing, a picking ray for the way back, and the grid drawn under the sketch.

import type { Vec3 } from "../mesh/qovr";
import { dot as dot3 } from "../base/vec3";
import { toWorld, type PlaneFrame } from "./frames";
import type { Vec2 } from "./geometry";

export type Ray = { origin: Vec3; direction: Vec3 };

export type ScreenMap = {
  toScreen: (p: Vec2) => Vec2;
  /** Client pixel to sketch point; none when the ray runs along the plane. */
  toSketch: (clientX: number, clientY: number) => Vec2 | null;
  mmPerPx: number;
  width: number;
  height: number;
};

export type Camera = {
  /** World point to overlay pixel. */
  project: (w: Vec3) => Vec2;
  /** The picking ray through a client pixel. */
  rayAt: (clientX: number, clientY: number) => Ray | null;
  /** The overlay's top left corner in client pixels. */
  left: number;
  top: number;
  width: number;
  height: number;
};

/**
 * Solves a linear system in place by Gauss-Jordan elimination with partial pivoting; null when
 * a pivot falls below 1e-14.
 */
export function solveLinear(a: number[][], b: number[]): number[] | null {
  const n = b.length;
  const m = a.map((row, i) => [...row, b[i]]);
  for (let col = 0; col < n; col++) {
    let piv = col;
    for (let r = col + 1; r < n; r++) if (Math.abs(m[r][col]) > Math.abs(m[piv][col])) piv = r;
    if (Math.abs(m[piv][col]) < 1e-14) return null;
    [m[col], m[piv]] = [m[piv], m[col]];
    const d = m[col][col];
    for (let k = col; k <= n; k++) m[col][k] /= d;
    for (let r = 0; r < n; r++) {
      if (r === col || m[r][col] === 0) continue;
      const f = m[r][col];
      for (let k = col; k <= n; k++) m[r][k] -= f * m[col][k];
    }
  }
  return m.map((row) => row[n]);
}

/** The homography taking four plane points to four screen points, or null when degenerate. */
export function homography(from: readonly Vec2[], to: readonly Vec2[]): ((p: Vec2) => Vec2) | null {
  const a: number[][] = [];
  const b: number[] = [];
  for (let i = 0; i < 4; i++) {
    const [u, v] = from[i];
    const [x, y] = to[i];
    a.push([u, v, 1, 0, 0, 0, -u * x, -v * x]);
    b.push(x);
    a.push([0, 0, 0, u, v, 1, -u * y, -v * y]);
    b.push(y);
  }
  const h = solveLinear(a, b);
  if (!h || h.some((v) => !isFinite(v))) return null;
  return ([u, v]) => {
    const w = h[6] * u + h[7] * v + 1;
    return [(h[0] * u + h[1] * v + h[2]) / w, (h[3] * u + h[4] * v + h[5]) / w];
  };
}

/** The point where a ray meets the sketch plane, in sketch coordinates. */
export function rayToSketch(frame: PlaneFrame, ray: Ray): Vec2 | null {
  const denom = dot3(frame.normal, ray.direction);
  if (Math.abs(denom) < 1e-12) return null;
  const rel: Vec3 = [
    frame.origin[0] - ray.origin[0],
    frame.origin[1] - ray.origin[1],
    frame.origin[2] - ray.origin[2],
  ];
  const t = dot3(frame.normal, rel) / denom;
  const hit: Vec3 = [
    ray.origin[0] + t * ray.direction[0] - frame.origin[0],
    ray.origin[1] + t * ray.direction[1] - frame.origin[1],
    ray.origin[2] + t * ray.direction[2] - frame.origin[2],
  ];
  return [dot3(hit, frame.x), dot3(hit, frame.y)];
}

const SQUARE: readonly Vec2[] = [
  [0, 0],
  [100, 0],
  [100, 100],
  [0, 100],
];

/** The screen map of a plane under a camera, or null when the plane is seen edge-on. */
export function screenMap(frame: PlaneFrame, cam: Camera): ScreenMap | null {
  const toScreen = homography(
    SQUARE,
    SQUARE.map((p) => cam.project(toWorld(frame, p))),
  );
  if (!toScreen) return null;
  const toSketch = (clientX: number, clientY: number) => {
    const ray = cam.rayAt(clientX, clientY);
    return ray ? rayToSketch(frame, ray) : null;
  };
  const c = toSketch(cam.left + cam.width / 2, cam.top + cam.height / 2) ?? [0, 0];
  const a = toScreen(c);
  const b = toScreen([c[0] + 1, c[1]]);
  const pxPerMm = Math.hypot(b[0] - a[0], b[1] - a[1]);
  if (!(pxPerMm > 0) || !isFinite(pxPerMm)) return null;
  return { toScreen, toSketch, mmPerPx: 1 / pxPerMm, width: cam.width, height: cam.height };
}

/** The grid never draws more lines than this in either direction. */
export const MAX_GRID_LINES = 600;

export type GridLines = {
  step: number;
  major: number;
  /** Lines as [x1, y1, x2, y2] in sketch millimetres. */
  minorLines: number[][];
  majorLines: number[][];
  axisX: number[] | null;
  axisY: number[] | null;
};

/** Twice a step whose leading digit is 5, else five times it: 1 -> 5, 2 -> 10, 5 -> 10. */
export function majorStep(step: number): number {
  const lead = Math.round(step / Math.pow(10, Math.floor(Math.log10(step) + 1e-9)));
  return step * (lead === 5 ? 2 : 5);
}

/** Grid lines over a sketch rectangle, or null when more than 600 would be needed. */
export function gridLines(min: Vec2, max: Vec2, step: number): GridLines | null {
  if (!(step > 0)) return null;
  // "|| 0" keeps -0 out of the drawn coordinates.
  const i0 = Math.ceil(min[0] / step) || 0;
  const i1 = Math.floor(max[0] / step);
  const j0 = Math.ceil(min[1] / step) || 0;
  const j1 = Math.floor(max[1] / step);
  if (i1 - i0 + 1 > MAX_GRID_LINES || j1 - j0 + 1 > MAX_GRID_LINES) return null;
  const major = majorStep(step);
  const isMajor = (v: number) => Math.abs(v / major - Math.round(v / major)) < 1e-6;
  const out: GridLines = { step, major, minorLines: [], majorLines: [], axisX: null, axisY: null };
  for (let i = i0; i <= i1; i++) {
    const x = i * step;
    const seg = [x, min[1], x, max[1]];
    if (i === 0) out.axisY = seg;
    else (isMajor(x) ? out.majorLines : out.minorLines).push(seg);
  }
  for (let j = j0; j <= j1; j++) {
    const y = j * step;
    const seg = [min[0], y, max[0], y];
    if (j === 0) out.axisX = seg;
    else (isMajor(y) ? out.majorLines : out.minorLines).push(seg);
  }
  return out;
}

/** The sketch rectangle under the overlay's four corners (none when a corner misses the plane). */
export function visibleRect(map: ScreenMap, left: number, top: number): [Vec2, Vec2] | null {
  const corners = [
    map.toSketch(left, top),
    map.toSketch(left + map.width, top),
    map.toSketch(left + map.width, top + map.height),
    map.toSketch(left, top + map.height),
  ];
  if (corners.some((c) => !c)) return null;
  const xs = corners.map((c) => c![0]);
  const ys = corners.map((c) => c![1]);
  return [
    [Math.min(...xs), Math.min(...ys)],
    [Math.max(...xs), Math.max(...ys)],
  ];
}
