/**
 * Picking on a simulation result surface: the nearest triangle a ray hits,
 * walking the surface's bounding-volume hierarchy (its boxes widened by the
 * displacement boxes times the deformation scale), or every triangle when the
 * surface has no hierarchy yet.
 */

type V3 = readonly [number, number, number];

export interface PickSurface {
  nodes: ArrayLike<number>;
  tris: ArrayLike<number>;
  disp: { data: ArrayLike<number>; components: number } | null;
  scale: number;
  bvh?: { bounds: ArrayLike<number>; child: ArrayLike<number>; order: ArrayLike<number> } | null;
  dispBox?: ArrayLike<number> | null;
}

export interface SurfaceHit {
  tri: number;
  /** The hit on the drawn (deformed) surface. */
  point: [number, number, number];
  /** The same place on the undeformed surface. */
  base: [number, number, number];
  /** Barycentric weights of the triangle's corners. */
  weights: [number, number, number];
  distance: number;
}

/** A node as drawn: moved by scale times its displacement. */
function drawn(surface: PickSurface, v: number, out: number[]): number[] {
  const { nodes, disp, scale } = surface;
  for (let c = 0; c < 3; c++) {
    out[c] = nodes[3 * v + c];
    if (disp && scale !== 0 && c < disp.components) out[c] += scale * disp.data[v * disp.components + c];
  }
  return out;
}

/** Möller–Trumbore: the distance along the ray and the weights of corners b and c, or null. */
function hitTriangle(o: V3, d: V3, a: number[], b: number[], c: number[]): [number, number, number] | null {
  const e1 = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
  const e2 = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
  const p = [d[1] * e2[2] - d[2] * e2[1], d[2] * e2[0] - d[0] * e2[2], d[0] * e2[1] - d[1] * e2[0]];
  const det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
  if (Math.abs(det) < 1e-30) return null;
  const inv = 1 / det;
  const t0 = [o[0] - a[0], o[1] - a[1], o[2] - a[2]];
  const u = (t0[0] * p[0] + t0[1] * p[1] + t0[2] * p[2]) * inv;
  if (u < 0 || u > 1) return null;
  const q = [t0[1] * e1[2] - t0[2] * e1[1], t0[2] * e1[0] - t0[0] * e1[2], t0[0] * e1[1] - t0[1] * e1[0]];
  const v = (d[0] * q[0] + d[1] * q[1] + d[2] * q[2]) * inv;
  if (v < 0 || u + v > 1) return null;
  const t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * inv;
  return t >= 0 ? [t, u, v] : null;
}

/** Whether the ray meets a box before `far`. */
function hitsBox(o: V3, inv: V3, lo: number[], hi: number[], far: number): boolean {
  let near = 0;
  let end = far;
  for (let c = 0; c < 3; c++) {
    let t1 = (lo[c] - o[c]) * inv[c];
    let t2 = (hi[c] - o[c]) * inv[c];
    if (t1 > t2) [t1, t2] = [t2, t1];
    if (Number.isNaN(t1) || Number.isNaN(t2)) continue;
    near = Math.max(near, t1);
    end = Math.min(end, t2);
    if (near > end) return false;
  }
  return true;
}

export function pickSurface(surface: PickSurface, origin: V3, direction: V3): SurfaceHit | null {
  const length = Math.hypot(direction[0], direction[1], direction[2]);
  if (!(length > 0)) return null;
  const d: V3 = [direction[0] / length, direction[1] / length, direction[2] / length];
  const inv: V3 = [1 / d[0], 1 / d[1], 1 / d[2]];
  const { tris } = surface;
  const a: number[] = [0, 0, 0];
  const b: number[] = [0, 0, 0];
  const c: number[] = [0, 0, 0];
  let best: { t: number; tri: number; u: number; v: number } | null = null;
  const test = (tri: number) => {
    drawn(surface, tris[3 * tri], a);
    drawn(surface, tris[3 * tri + 1], b);
    drawn(surface, tris[3 * tri + 2], c);
    const hit = hitTriangle(origin, d, a, b, c);
    if (hit && (!best || hit[0] < best.t)) best = { t: hit[0], tri, u: hit[1], v: hit[2] };
  };
  const bvh = surface.bvh;
  const boxes = surface.disp && surface.scale !== 0 ? surface.dispBox : null;
  if (bvh && bvh.child.length > 0 && (!(surface.disp && surface.scale !== 0) || boxes)) {
    const lo = [0, 0, 0];
    const hi = [0, 0, 0];
    const stack = [0];
    while (stack.length > 0) {
      const node = stack.pop()!;
      for (let k = 0; k < 3; k++) {
        lo[k] = bvh.bounds[6 * node + k];
        hi[k] = bvh.bounds[6 * node + 3 + k];
        if (boxes) {
          const s = surface.scale;
          const m1 = s * boxes[6 * node + k];
          const m2 = s * boxes[6 * node + 3 + k];
          lo[k] += Math.min(m1, m2);
          hi[k] += Math.max(m1, m2);
        }
      }
      const far: number = best ? (best as { t: number }).t : Infinity;
      if (!hitsBox(origin, inv, lo, hi, far)) continue;
      const first = bvh.child[2 * node];
      const count = bvh.child[2 * node + 1];
      if (count > 0) for (let i = first; i < first + count; i++) test(bvh.order[i]);
      else stack.push(first, node + 1);
    }
  } else for (let t = 0; t < tris.length / 3; t++) test(t);
  if (!best) return null;
  const { t, tri, u, v } = best as { t: number; tri: number; u: number; v: number };
  const weights: [number, number, number] = [1 - u - v, u, v];
  const base: [number, number, number] = [0, 0, 0];
  for (let k = 0; k < 3; k++)
    base[k] = weights.reduce((sum, w, i) => sum + w * surface.nodes[3 * tris[3 * tri + i] + k], 0);
  return {
    tri,
    point: [origin[0] + t * d[0], origin[1] + t * d[1], origin[2] + t * d[2]],
    base,
    weights,
    distance: t,
  };
}
