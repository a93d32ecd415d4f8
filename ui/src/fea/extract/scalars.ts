// The per-node values extraction works on: a field reduced to one number per
// node, the nodes moved by a displacement field, and the signed distance of
// each node to a plane.

import type { FeaResult } from "../resultFile";

export const EXTRACT_TEXTS = {
  noField: (name: string) => "no field " + name,
  densities: "the densities do not match the mesh",
  noFlow: "the result has no flow field (the study's sample setting was off)",
  bvhGone: "the surface's BVH is gone",
  http: (status: number) => "HTTP " + status,
  httpText: (status: number, text: string) => "HTTP " + status + ": " + text,
  workerFailed: "extraction worker failed",
} as const;

/**
 * The field as one value per node: its data with one component, else the
 * chosen component, or for -1 the length of the first three.
 */
export function fieldScalar(result: FeaResult, name: string, component: number): Float32Array {
  const field = Object.hasOwn(result.fields, name) ? result.fields[name] : undefined;
  if (!field) throw new Error(EXTRACT_TEXTS.noField(name));
  const { data, components } = field;
  if (components === 1) return data;
  const count = Math.floor(data.length / components);
  const out = new Float32Array(count);
  if (component < 0) {
    const used = Math.min(3, components);
    for (let i = 0; i < count; i++) {
      let sum = 0;
      for (let c = 0; c < used; c++) sum += data[i * components + c] ** 2;
      out[i] = Math.sqrt(sum);
    }
  } else {
    const c = Math.min(component, components - 1);
    for (let i = 0; i < count; i++) out[i] = data[i * components + c];
  }
  return out;
}

/** The nodes moved by scale times the first three components of the displacement; the nodes themselves without one. */
export function displacedNodes(result: FeaResult, disp: string | null, scale: number): Float32Array {
  if (disp === null || scale === 0) return result.nodes;
  const field = Object.hasOwn(result.fields, disp) ? result.fields[disp] : undefined;
  if (!field) throw new Error(EXTRACT_TEXTS.noField(disp));
  const { nodes } = result;
  const { data, components } = field;
  const count = nodes.length / 3;
  const out = new Float32Array(nodes.length);
  const used = Math.min(3, components);
  for (let i = 0; i < count; i++)
    for (let c = 0; c < 3; c++)
      out[3 * i + c] = nodes[3 * i + c] + (c < used ? scale * data[i * components + c] : 0);
  return out;
}

/**
 * The signed distance of each node to the plane through `origin` along the unit
 * `normal`; a zero normal is used as it is (every distance 0, nothing cut).
 */
export function planeDistance(
  nodes: ArrayLike<number>,
  origin: readonly number[],
  normal: readonly number[],
): Float32Array {
  const length = Math.hypot(normal[0], normal[1], normal[2]);
  const k = length > 0 ? 1 / length : 1;
  const nx = normal[0] * k;
  const ny = normal[1] * k;
  const nz = normal[2] * k;
  const count = nodes.length / 3;
  const out = new Float32Array(count);
  for (let i = 0; i < count; i++)
    out[i] =
      (nodes[3 * i] - origin[0]) * nx +
      (nodes[3 * i + 1] - origin[1]) * ny +
      (nodes[3 * i + 2] - origin[2]) * nz;
  return out;
}

/** A small cache keeping its newest entries; the oldest goes beyond the limit. */
export class SmallCache<T> {
  private entries = new Map<string, T>();
  constructor(private readonly limit: number) {}

  get(key: string, make: () => T): T {
    const present = this.entries.get(key);
    if (present !== undefined) return present;
    const made = make();
    this.entries.set(key, made);
    for (const old of this.entries.keys()) {
      if (this.entries.size <= this.limit) break;
      this.entries.delete(old);
    }
    return made;
  }

  clear(): void {
    this.entries.clear();
  }

  get size(): number {
    return this.entries.size;
  }
}
