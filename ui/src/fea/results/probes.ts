// Point probes: the field's value at a hit on the result surface, from the
// hit triangle's corners by barycentric weights.

import type { FeaProbe } from "../feaStore";
import type { ShownResult } from "./shownResult";

type V3 = readonly number[];

/** Barycentric weights of p in the triangle (a, b, c); a degenerate triangle takes its first corner. */
export function barycentric(p: V3, a: V3, b: V3, c: V3): [number, number, number] {
  const v0 = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
  const v1 = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
  const v2 = [p[0] - a[0], p[1] - a[1], p[2] - a[2]];
  const dot = (x: number[], y: number[]) => x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
  const d00 = dot(v0, v0);
  const d01 = dot(v0, v1);
  const d11 = dot(v1, v1);
  const d20 = dot(v2, v0);
  const d21 = dot(v2, v1);
  const det = d00 * d11 - d01 * d01;
  if (Math.abs(det) < 1e-30) return [1, 0, 0];
  const v = (d11 * d20 - d01 * d21) / det;
  const w = (d00 * d21 - d01 * d20) / det;
  return [1 - v - w, v, w];
}

/** The drawn scalar of a node: the component, or the length of the first three. */
export function nodeValue(shown: Pick<ShownResult, "field" | "comp">, node: number): number {
  const { data, components } = shown.field;
  if (components === 1) return data[node];
  if (shown.comp >= 0) return data[node * components + Math.min(shown.comp, components - 1)];
  let sum = 0;
  for (let c = 0; c < Math.min(3, components); c++) sum += data[node * components + c] ** 2;
  return Math.sqrt(sum);
}

/** The value at an undeformed point of a surface triangle. */
export function probeValue(
  shown: Pick<ShownResult, "field" | "comp" | "result">,
  tri: number,
  base: V3,
): number {
  const { nodes, tris } = shown.result;
  const corner = (k: number) => {
    const v = tris[3 * tri + k];
    return [nodes[3 * v], nodes[3 * v + 1], nodes[3 * v + 2]];
  };
  const weights = barycentric(base, corner(0), corner(1), corner(2));
  return weights.reduce((sum, w, k) => sum + w * nodeValue(shown, tris[3 * tri + k]), 0);
}

/** The probes with a new one at a hit. */
export function withProbe(
  probes: readonly FeaProbe[],
  shown: Pick<ShownResult, "field" | "comp" | "result" | "name">,
  hit: { tri: number; point: number[]; base: number[] },
): FeaProbe[] {
  const id = (probes.length > 0 ? probes[probes.length - 1].id : 0) + 1;
  return [
    ...probes,
    { id, point: hit.point, value: probeValue(shown, hit.tri, hit.base), field: shown.name },
  ];
}
