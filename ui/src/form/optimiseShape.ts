// "Optimise shape" hands the picked cage region to the optimisation, which registers here.
import type { Cage } from "./cage";

export interface ShapeRequest {
  featureId: string;
  vertices: number[];
  /** Lengths of the cage edges that touch the region. */
  edgeLengths: number[];
}

let sink: ((request: ShapeRequest) => void) | null = null;

export function onOptimiseShape(next: ((request: ShapeRequest) => void) | null): void {
  sink = next;
}

export function optimiseShape(request: ShapeRequest): void {
  sink?.(request);
}

/** The lengths of the face loops' edges with an end in the region, each edge once. */
export function touchingEdgeLengths(cage: Cage, region: readonly number[]): number[] {
  const inRegion = new Set(region);
  const seen = new Set<string>();
  const out: number[] = [];
  for (const loop of cage.faces) {
    for (let k = 0; k < loop.length; k++) {
      const a = loop[k];
      const b = loop[(k + 1) % loop.length];
      const key = a < b ? a + "-" + b : b + "-" + a;
      if (seen.has(key) || !(inRegion.has(a) || inRegion.has(b))) continue;
      seen.add(key);
      const p = cage.vertices[a];
      const q = cage.vertices[b];
      if (p && q) out.push(Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]));
    }
  }
  return out;
}
