// The CFD result's sampled flow grid: trilinear sampling, slices through it at
// a position along one axis, and streamlines stepped through its velocity.

import { asList, asRecord } from "../../base/json";
import type { FeaResult } from "../resultFile";
import { EXTRACT_TEXTS } from "./scalars";

type V3 = [number, number, number];

export interface FlowGrid {
  origin: V3;
  axes: [V3, V3, V3];
  dims: V3;
  spacing: number;
  velocity: Float32Array;
  /** One value per grid point, or null when the file's pressure does not fit. */
  pressure: Float32Array | null;
}

export type FlowQuantity = "speed" | "pressure" | "cp";

export interface FlowSlice {
  positions: Float32Array;
  values: Float32Array;
  indices: Uint32Array;
  range: [number, number];
}

export interface FlowLines {
  positions: Float32Array;
  values: Float32Array;
  range: [number, number];
  lines: number;
}

const vec = (value: unknown, fallback: V3): V3 => {
  const list = asList(value);
  return list.length === 3 && list.every((v) => typeof v === "number") ? (list as V3) : fallback;
};

/** The grid of a result; the error names the missing flow field. */
export function flowGrid(result: FeaResult): FlowGrid {
  const header = asRecord(result.header.grid);
  const dims = vec(header.dims, [0, 0, 0]);
  const points = dims[0] * dims[1] * dims[2];
  const velocity = result.cfd?.velocity ?? null;
  if (
    !dims.every((d) => Number.isInteger(d) && d >= 2) ||
    velocity === null ||
    velocity.length !== 3 * points
  )
    throw new Error(EXTRACT_TEXTS.noFlow);
  const axes = asList(header.axes);
  const pressure = result.cfd?.pressure ?? null;
  return {
    origin: vec(header.origin, [0, 0, 0]),
    axes: [vec(axes[0], [1, 0, 0]), vec(axes[1], [0, 1, 0]), vec(axes[2], [0, 0, 1])],
    dims,
    spacing: typeof header.spacing === "number" && header.spacing > 0 ? header.spacing : 1,
    velocity,
    pressure: pressure !== null && pressure.length === points ? pressure : null,
  };
}

/** Grid coordinates of a point. */
export function toGrid(grid: FlowGrid, p: readonly number[]): V3 {
  const d = [p[0] - grid.origin[0], p[1] - grid.origin[1], p[2] - grid.origin[2]];
  return grid.axes.map((a) => (d[0] * a[0] + d[1] * a[1] + d[2] * a[2]) / grid.spacing) as V3;
}

/** The point of grid coordinates (i, j, k). */
export function fromGrid(grid: FlowGrid, i: number, j: number, k: number): V3 {
  const { origin, axes, spacing } = grid;
  return [0, 1, 2].map((c) => origin[c] + spacing * (i * axes[0][c] + j * axes[1][c] + k * axes[2][c])) as V3;
}

/**
 * Trilinear sample of `stride` values per grid point at grid coordinates g into
 * `out`; false outside the grid or where a cell corner holds NaN.
 */
export function sampleGrid(
  grid: FlowGrid,
  data: ArrayLike<number>,
  stride: number,
  g: readonly number[],
  out: number[],
): boolean {
  const [nx, ny] = grid.dims;
  const base = [0, 0, 0];
  const frac = [0, 0, 0];
  for (let a = 0; a < 3; a++) {
    const n = grid.dims[a];
    if (!(g[a] >= 0 && g[a] <= n - 1)) return false;
    const cell = Math.min(Math.floor(g[a]), n - 2);
    base[a] = cell;
    frac[a] = g[a] - cell;
  }
  for (let c = 0; c < stride; c++) out[c] = 0;
  for (let corner = 0; corner < 8; corner++) {
    const di = corner & 1;
    const dj = (corner >> 1) & 1;
    const dk = (corner >> 2) & 1;
    const w = (di ? frac[0] : 1 - frac[0]) * (dj ? frac[1] : 1 - frac[1]) * (dk ? frac[2] : 1 - frac[2]);
    const at = base[0] + di + nx * (base[1] + dj + ny * (base[2] + dk));
    for (let c = 0; c < stride; c++) {
      const v = data[stride * at + c];
      if (Number.isNaN(v)) return false;
      out[c] += w * v;
    }
  }
  return true;
}

/** The scalar of a quantity on the grid: speed, pressure, or pressure over q (q 0 or absent counts as 1). */
export function flowScalar(grid: FlowGrid, quantity: FlowQuantity, q: number | undefined): Float32Array {
  const count = grid.dims[0] * grid.dims[1] * grid.dims[2];
  const out = new Float32Array(count);
  if (quantity === "speed") {
    const v = grid.velocity;
    for (let i = 0; i < count; i++) out[i] = Math.hypot(v[3 * i], v[3 * i + 1], v[3 * i + 2]);
    return out;
  }
  if (grid.pressure === null) return out.fill(NaN);
  const divisor = quantity === "cp" && q !== undefined && q !== 0 && Number.isFinite(q) ? q : 1;
  for (let i = 0; i < count; i++) out[i] = grid.pressure[i] / divisor;
  return out;
}

/** The slice of a grid scalar at t (0..1) along axis n, as triangles over the other two axes. */
export function flowSlice(grid: FlowGrid, scalar: ArrayLike<number>, axis: number, t: number): FlowSlice {
  const n = axis;
  const a = (n + 1) % 3;
  const b = (n + 2) % 3;
  const p = Math.min(Math.max(t, 0), 1) * (grid.dims[n] - 1);
  const d = Math.min(Math.floor(p), grid.dims[n] - 2);
  const f = p - d;
  const W = grid.dims[a];
  const H = grid.dims[b];
  const [nx, ny] = grid.dims;
  const index = (coords: number[]) => coords[0] + nx * (coords[1] + ny * coords[2]);
  const positions = new Float32Array(3 * W * H);
  const values = new Float32Array(W * H);
  const coords = [0, 0, 0];
  for (let row = 0; row < H; row++)
    for (let col = 0; col < W; col++) {
      coords[a] = col;
      coords[b] = row;
      coords[n] = d;
      const lo = scalar[index(coords)];
      coords[n] = d + 1;
      const hi = scalar[index(coords)];
      const value = f === 0 ? lo : f === 1 ? hi : lo + f * (hi - lo);
      const at = col + W * row;
      values[at] = value;
      const g = [0, 0, 0];
      g[a] = col;
      g[b] = row;
      g[n] = p;
      positions.set(fromGrid(grid, g[0], g[1], g[2]), 3 * at);
    }
  const indices: number[] = [];
  let lo = Infinity;
  let hi = -Infinity;
  for (let row = 0; row + 1 < H; row++)
    for (let col = 0; col + 1 < W; col++) {
      const c = col + W * row;
      const corners = [c, c + 1, c + 1 + W, c + W];
      if (!corners.every((k) => Number.isFinite(values[k]))) continue;
      indices.push(c, c + 1, c + 1 + W, c, c + 1 + W, c + W);
      for (const k of corners) {
        lo = Math.min(lo, values[k]);
        hi = Math.max(hi, values[k]);
      }
    }
  return {
    positions,
    values,
    indices: Uint32Array.from(indices),
    range: lo <= hi ? [lo, hi] : [0, 0],
  };
}

export interface LinesRequest {
  seeds: number;
  method: string;
  body?: { lo: readonly number[]; hi: readonly number[] };
  step?: number;
}

const MAX_STEPS = 4000;
const MIN_SPEED = 1e-6;

/** Seed fractions across one side: c / (count - 1), or the middle for a single one. */
const fraction = (i: number, count: number) => (count > 1 ? i / (count - 1) : 0.5);

/** Seed points in grid coordinates on the plane near the inflow. */
export function seedPoints(grid: FlowGrid, seeds: number, body?: LinesRequest["body"]): V3[] {
  const x = Math.min(1, grid.dims[0] - 1);
  const lo = [0, 0, 0];
  const hi = [0, 0, 0];
  for (const a of [1, 2]) {
    const top = grid.dims[a] - 1;
    lo[a] = 0.25 * top;
    hi[a] = 0.75 * top;
  }
  if (body) {
    const corners: V3[] = [];
    for (let k = 0; k < 8; k++)
      corners.push(
        toGrid(grid, [
          k & 1 ? body.hi[0] : body.lo[0],
          k & 2 ? body.hi[1] : body.lo[1],
          k & 4 ? body.hi[2] : body.lo[2],
        ]),
      );
    for (const a of [1, 2]) {
      let min = Infinity;
      let max = -Infinity;
      for (const c of corners) {
        min = Math.min(min, c[a]);
        max = Math.max(max, c[a]);
      }
      const widen = 0.15 * Math.max(max - min, 1);
      const top = grid.dims[a] - 1;
      lo[a] = Math.min(Math.max(min - widen, 0), top);
      hi[a] = Math.min(Math.max(max + widen, 0), top);
    }
  }
  const w = Math.max(hi[1] - lo[1], 1e-9);
  const h = Math.max(hi[2] - lo[2], 1e-9);
  const N = Math.max(1, seeds);
  const C = Math.max(1, Math.round(Math.sqrt((N * w) / h)));
  const R = Math.max(1, Math.round(N / C));
  const out: V3[] = [];
  for (let r = 0; r < R; r++)
    for (let c = 0; c < C; c++)
      out.push([x, lo[1] + fraction(c, C) * (hi[1] - lo[1]), lo[2] + fraction(r, R) * (hi[2] - lo[2])]);
  return out;
}

/**
 * Streamlines from the seeds: each steps along the unit velocity (midpoint rule
 * for "rk2", else the classical fourth-order rule) by the request's step or half
 * the grid spacing, until a sample has no value, the speed falls below 1e-6, or
 * 4,000 steps.
 */
export function streamlines(grid: FlowGrid, request: LinesRequest): FlowLines {
  const h = request.step !== undefined && request.step > 0 ? request.step : grid.spacing / 2;
  const rk2 = request.method === "rk2";
  const sampled = [0, 0, 0];
  /** Unit direction and speed at a point; null where the flow has no value or stands still. */
  const direction = (p: readonly number[]): [number, number, number, number] | null => {
    if (!sampleGrid(grid, grid.velocity, 3, toGrid(grid, p), sampled)) return null;
    const speed = Math.hypot(sampled[0], sampled[1], sampled[2]);
    if (!(speed >= MIN_SPEED)) return null;
    return [sampled[0] / speed, sampled[1] / speed, sampled[2] / speed, speed];
  };
  const along = (p: readonly number[], d: readonly number[], s: number) => [
    p[0] + s * d[0],
    p[1] + s * d[1],
    p[2] + s * d[2],
  ];
  const positions: number[] = [];
  const values: number[] = [];
  let lines = 0;
  let lo = Infinity;
  let hi = -Infinity;
  for (const seed of seedPoints(grid, request.seeds, request.body)) {
    let p: number[] = fromGrid(grid, seed[0], seed[1], seed[2]);
    let here = direction(p);
    if (!here) continue;
    const points: number[][] = [p];
    const speeds: number[] = [here[3]];
    for (let step = 0; step < MAX_STEPS; step++) {
      let next: number[] | null = null;
      if (rk2) {
        const k2 = direction(along(p, here, h / 2));
        if (k2) next = along(p, k2, h);
      } else {
        const k2 = direction(along(p, here, h / 2));
        const k3 = k2 && direction(along(p, k2, h / 2));
        const k4 = k3 && direction(along(p, k3, h));
        if (k2 && k3 && k4)
          next = along(
            p,
            [0, 1, 2].map((c) => (here![c] + 2 * k2[c] + 2 * k3[c] + k4[c]) / 6),
            h,
          );
      }
      if (!next) break;
      const there = direction(next);
      if (!there) break;
      p = next;
      here = there;
      points.push(p);
      speeds.push(there[3]);
    }
    if (points.length < 2) continue;
    lines++;
    for (let i = 0; i + 1 < points.length; i++) {
      positions.push(...points[i], ...points[i + 1]);
      values.push(speeds[i], speeds[i + 1]);
    }
    for (const s of speeds) {
      lo = Math.min(lo, s);
      hi = Math.max(hi, s);
    }
  }
  return {
    positions: Float32Array.from(positions),
    values: Float32Array.from(values),
    range: lo <= hi ? [lo, hi] : [0, 0],
    lines,
  };
}
