// What the inspect overlay draws, in world coordinates: pick and centre
// markers, dimension lines, section outlines, curvature combs and the measure
// tool's snap points. The answers of the tools become these items here.

import { asList, isRecord } from "../base/json";
import { isVec3, type Vec3 } from "../base/vec3";
import type { Snap } from "./snaps";

export type MarkerKind = "pick" | "centroid" | "com";

export interface Marker {
  point: Vec3;
  kind: MarkerKind;
  label?: string;
}

export interface DimensionLine {
  a: Vec3;
  b: Vec3;
  label?: string;
}

export type Polyline = Vec3[];

export interface Comb {
  points: Vec3[];
  tips: Vec3[];
}

export interface Overlay {
  markers: Marker[];
  lines: DimensionLine[];
  polylines: Polyline[];
  combs: Comb[];
  snaps: Snap[];
  activeSnap: Snap | null;
}

export const emptyOverlay = (): Overlay => ({
  markers: [],
  lines: [],
  polylines: [],
  combs: [],
  snaps: [],
  activeSnap: null,
});

/** A list of points read loosely: anything that is not a finite triple is left out. */
export function points(value: unknown): Vec3[] {
  return asList(value).filter(isVec3);
}

/** Where a comb tooth ends when drawn at a scale: point + (tip − point) × scale. */
export function scaledTip(point: Vec3, tip: Vec3, scale: number): Vec3 {
  return [
    point[0] + (tip[0] - point[0]) * scale,
    point[1] + (tip[1] - point[1]) * scale,
    point[2] + (tip[2] - point[2]) * scale,
  ];
}

/** A comb of an answer drawn at a scale; teeth without both ends are left out. */
export function scaledComb(comb: unknown, scale: number): Comb | null {
  if (!isRecord(comb)) return null;
  const from = asList(comb.points);
  const to = asList(comb.tips);
  const out: Comb = { points: [], tips: [] };
  for (let i = 0; i < Math.min(from.length, to.length); i++) {
    const p = from[i];
    const t = to[i];
    if (!isVec3(p) || !isVec3(t)) continue;
    out.points.push(p);
    out.tips.push(scaledTip(p, t, scale));
  }
  return out.points.length > 0 ? out : null;
}

export function scaledCombs(combs: unknown, scale: number): Comb[] {
  return asList(combs).flatMap((c) => scaledComb(c, scale) ?? []);
}
