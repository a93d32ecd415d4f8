// Frames of picked geometry, from a body's mesh arrays (world coordinates): a
// face's area-weighted centroid and normal, an edge's chord or the circle it
// lies on, a vertex with the world axes. A frame is an origin and three axes.

import type { MeshBody } from "../mesh/qovr";
import { add, cross, dot, fromAxes, length, neg, scale, sub, type Mat4, type Vec3 } from "./matrix";
import type { JointAxis } from "./jointTypes";

export interface Frame {
  origin: Vec3;
  x: Vec3;
  y: Vec3;
  z: Vec3;
}

const WORLD: readonly Vec3[] = [
  [1, 0, 0],
  [0, 1, 0],
  [0, 0, 1],
];

const normalise = (v: Vec3): Vec3 => {
  const n = length(v);
  return n === 0 ? v : scale(v, 1 / n);
};

/**
 * A frame at the origin with Z along the direction (a zero vector is +Z) and X
 * along the hint when it is not parallel to Z, else along the world axis in which
 * Z has its smallest component, made perpendicular to Z; Y = Z x X.
 */
export function frameFrom(origin: Vec3, zDirection: Vec3, xHint?: Vec3 | null): Frame {
  const z: Vec3 = length(zDirection) === 0 ? [0, 0, 1] : normalise(zDirection);
  let x: Vec3 | null = null;
  if (xHint && length(xHint) > 0 && Math.abs(dot(normalise(xHint), z)) < 1 - 1e-9) x = normalise(xHint);
  if (!x) {
    const abs = z.map(Math.abs);
    const smallest = abs.indexOf(Math.min(...abs));
    x = WORLD[smallest];
  }
  x = normalise(sub(x, scale(z, dot(x, z))));
  return { origin: [...origin] as Vec3, x, y: cross(z, x), z };
}

const point = (flat: ArrayLike<number>, index: number): Vec3 => [
  flat[index * 3],
  flat[index * 3 + 1],
  flat[index * 3 + 2],
];

/** Over the face's triangles: the area-weighted centroid, Z along the summed normal; none without area. */
export function faceFrame(
  positions: ArrayLike<number>,
  indices: ArrayLike<number>,
  triStart: number,
  triCount: number,
): Frame | null {
  let weighted: Vec3 = [0, 0, 0];
  let normal: Vec3 = [0, 0, 0];
  let area = 0;
  for (let t = triStart; t < triStart + triCount; t++) {
    const a = point(positions, indices[t * 3]);
    const b = point(positions, indices[t * 3 + 1]);
    const c = point(positions, indices[t * 3 + 2]);
    const n = cross(sub(b, a), sub(c, a));
    const twice = length(n);
    normal = add(normal, n);
    weighted = add(weighted, scale(add(add(a, b), c), twice / 3));
    area += twice;
  }
  if (triCount <= 0 || area === 0) return null;
  return frameFrom(scale(weighted, 1 / area), normal);
}

/** Flipped so that x + 0.001 y + 0.000001 z is not negative: an edge has no preferred direction. */
export function canonical(v: Vec3): Vec3 {
  return v[0] + 0.001 * v[1] + 0.000001 * v[2] < 0 ? neg(v) : v;
}

/**
 * A straight edge: at the chord's midpoint, Z along the chord. A curved one: at the
 * centre of the circle through its first point and the points at one and two
 * thirds, Z along the circle's normal (a degenerate circle falls back to the
 * middle point and the chord).
 */
export function edgeFrame(points: ArrayLike<number>, ptStart: number, ptCount: number): Frame | null {
  if (ptCount < 2) return null;
  const at = (i: number) => point(points, ptStart + i);
  const p0 = at(0);
  const p1 = at(ptCount - 1);
  const pm = at(Math.floor(ptCount / 2));
  const chord = sub(p1, p0);
  const chordLength = length(chord);
  if (chordLength > 1e-6) {
    const u = scale(chord, 1 / chordLength);
    const offset = sub(pm, p0);
    const off = length(sub(offset, scale(u, dot(offset, u))));
    if (off <= 1e-6 * Math.max(1, chordLength)) return frameFrom(scale(add(p0, p1), 0.5), canonical(u));
  }
  const q1 = at(Math.floor(ptCount / 3));
  const q2 = at(Math.floor((2 * ptCount) / 3));
  const a = sub(q1, p0);
  const b = sub(q2, p0);
  const n = cross(a, b);
  const n2 = dot(n, n);
  if (n2 < 1e-18) return frameFrom(pm, canonical(chord));
  const centre = add(
    p0,
    scale(add(scale(cross(b, n), dot(a, a)), scale(cross(n, a), dot(b, b))), 1 / (2 * n2)),
  );
  return frameFrom(centre, canonical(normalise(n)));
}

export const vertexFrame = (p: Vec3): Frame => ({
  origin: [...p] as Vec3,
  x: [1, 0, 0],
  y: [0, 1, 0],
  z: [0, 0, 1],
});

export type PickedKind = "face" | "edge" | "vertex";

/** The frame of a named face, edge or vertex of a body; none when the body has no such entity. */
export function entityFrame(body: MeshBody, kind: PickedKind, name: string): Frame | null {
  const meta = body.meta;
  if (kind === "face") {
    const face = meta.faces.find((f) => f.name === name);
    return face ? faceFrame(body.positions, body.indices, face.tri_start, face.tri_count) : null;
  }
  if (kind === "edge") {
    const edge = meta.edges.find((e) => e.name === name);
    return edge ? edgeFrame(body.edgePoints, edge.pt_start, edge.pt_count) : null;
  }
  const vertex = meta.vertices.find((v) => v.name === name);
  return vertex ? vertexFrame(point(body.vertexPoints, vertex.index)) : null;
}

/** The axis choice: "X" takes the frame's (y, z, x) as (x, y, z), "Y" its (z, x, y). */
export function withAxis(frame: Frame, axis: JointAxis): Frame {
  if (axis === "X") return { origin: frame.origin, x: frame.y, y: frame.z, z: frame.x };
  if (axis === "Y") return { origin: frame.origin, x: frame.z, y: frame.x, z: frame.y };
  return frame;
}

/** Half a turn about X: the faces mate. */
export const flipped = (frame: Frame): Frame => ({ ...frame, y: neg(frame.y), z: neg(frame.z) });

export const frameMatrix = (f: Frame): Mat4 => fromAxes(f.origin, f.x, f.y, f.z);

/** A frame as the backend sends it: {origin, x, y, z} or a 16-number matrix. */
export function readFrame(value: unknown): Frame | null {
  const vec = (v: unknown): Vec3 | null =>
    Array.isArray(v) && v.length === 3 && v.every((n) => typeof n === "number" && Number.isFinite(n))
      ? (v as Vec3)
      : null;
  if (Array.isArray(value) && value.length === 16 && value.every((n) => typeof n === "number")) {
    const m = value as number[];
    return {
      origin: [m[3], m[7], m[11]],
      x: [m[0], m[4], m[8]],
      y: [m[1], m[5], m[9]],
      z: [m[2], m[6], m[10]],
    };
  }
  if (typeof value !== "object" || value === null) return null;
  const f = value as Record<string, unknown>;
  const origin = vec(f.origin);
  const z = vec(f.z) ?? vec(f.axis) ?? vec(f.normal);
  if (!origin || !z) return null;
  const x = vec(f.x);
  const framed = frameFrom(origin, z, x);
  return vec(f.y) && x ? { origin, x, y: vec(f.y) as Vec3, z } : framed;
}
