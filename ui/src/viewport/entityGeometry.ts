/**
 * Shape tests on a body's named entities, used by pick filters, fitting and
 * labels: planar faces, linear edges, cylindrical faces, label points.
 */
import type { EdgeRange, FaceRange, Vec3 } from "../mesh/qovr";
import { add, cross, dot, length, scale, sub } from "../base/vec3";

export interface BodyArrays {
  positions: ArrayLike<number>;
  normals: ArrayLike<number>;
  indices: ArrayLike<number>;
  edgePoints: ArrayLike<number>;
}

const at = (a: ArrayLike<number>, i: number): Vec3 => [a[i * 3], a[i * 3 + 1], a[i * 3 + 2]];
const normalise = (a: Vec3): Vec3 => {
  const l = length(a);
  return l > 0 ? scale(a, 1 / l) : [0, 0, 0];
};

/** The distinct vertices of a face's triangles, in order of first use. */
export function faceVertices(body: BodyArrays, face: FaceRange): number[] {
  const seen = new Set<number>();
  const vertexCount = Math.floor(body.positions.length / 3);
  const end = Math.min(body.indices.length, (face.tri_start + face.tri_count) * 3);
  for (let i = Math.max(0, face.tri_start * 3); i < end; i++) {
    const v = body.indices[i];
    if (v < vertexCount) seen.add(v);
  }
  return [...seen];
}

export function isPlanarFace(body: BodyArrays, face: FaceRange): boolean {
  const vertices = faceVertices(body, face);
  if (vertices.length === 0) return false;
  const first = at(body.normals, vertices[0]);
  return vertices.every((v) => Math.abs(dot(at(body.normals, v), first)) >= 0.9999);
}

export function edgePoints(body: BodyArrays, edge: EdgeRange): Vec3[] {
  const count = Math.floor(body.edgePoints.length / 3);
  const points: Vec3[] = [];
  for (let i = edge.pt_start; i < Math.min(count, edge.pt_start + edge.pt_count); i++)
    points.push(at(body.edgePoints, i));
  return points;
}

export function isLinearEdge(body: BodyArrays, edge: EdgeRange): boolean {
  const points = edgePoints(body, edge);
  if (points.length < 2) return false;
  const a = points[0];
  const chord = sub(points[points.length - 1], a);
  const chordLength = length(chord);
  if (chordLength < 1e-9) return false;
  const tolerance = 0.001 * Math.max(1, chordLength);
  return points.slice(1, -1).every((p) => length(cross(sub(p, a), chord)) / chordLength <= tolerance);
}

export interface Cylinder {
  point: Vec3;
  axis: Vec3;
  radius: number;
}

/** Fits a circle across the normals of a face; null when the face is no cylinder. */
export function cylindricalFace(body: BodyArrays, face: FaceRange): Cylinder | null {
  if (face.tri_count < 2) return null;
  const all = faceVertices(body, face);
  const step = Math.max(1, Math.floor(all.length / 400));
  const samples = all.filter((_, i) => i % step === 0);
  if (samples.length < 2) return null;
  const normals = samples.map((v) => normalise(at(body.normals, v)));
  const points = samples.map((v) => at(body.positions, v));

  let best = -1;
  let bestCross = 0;
  normals.forEach((n, i) => {
    const c = length(cross(normals[0], n));
    if (c > bestCross) {
      bestCross = c;
      best = i;
    }
  });
  if (best < 0 || bestCross < 0.05) return null;
  const axis = normalise(cross(normals[0], normals[best]));
  if (normals.some((n) => Math.abs(dot(n, axis)) > 0.02)) return null;

  // Intersect the two normal lines in the plane across the axis.
  const across = (v: Vec3) => sub(v, scale(axis, dot(v, axis)));
  const n0 = normalise(across(normals[0]));
  const n1 = normalise(across(normals[best]));
  const d = across(sub(points[best], points[0]));
  // Solve t n0 - s n1 = d in the plane: least squares in 3D coordinates reduces
  // to a 2 x 2 system through the dot products.
  const a11 = dot(n0, n0);
  const a12 = -dot(n0, n1);
  const a22 = dot(n1, n1);
  const b1 = dot(n0, d);
  const b2 = -dot(n1, d);
  const det = a11 * a22 - a12 * a12;
  if (Math.abs(det) < 1e-6) return null;
  const t = (b1 * a22 - a12 * b2) / det;
  const centre = add(points[0], scale(n0, t));
  const radius = Math.abs(t);
  if (radius < 1e-6) return null;
  const tolerance = Math.max(0.02 * radius, 0.001);
  const fits = points.every((p) => Math.abs(length(across(sub(p, centre))) - radius) <= tolerance);
  return fits ? { point: centre, axis, radius } : null;
}

/** The incentre of the face's triangle with the largest inscribed circle. */
export function faceLabelPoint(body: BodyArrays, face: FaceRange): Vec3 | null {
  const vertexCount = Math.floor(body.positions.length / 3);
  let best: Vec3 | null = null;
  let bestRadius = -1;
  const end = Math.min(body.indices.length, (face.tri_start + face.tri_count) * 3);
  for (let i = Math.max(0, face.tri_start * 3); i + 2 < end; i += 3) {
    const [ia, ib, ic] = [body.indices[i], body.indices[i + 1], body.indices[i + 2]];
    if (ia >= vertexCount || ib >= vertexCount || ic >= vertexCount) continue;
    const [A, B, C] = [at(body.positions, ia), at(body.positions, ib), at(body.positions, ic)];
    const a = length(sub(B, C));
    const b = length(sub(C, A));
    const c = length(sub(A, B));
    const perimeter = a + b + c;
    if (perimeter <= 0) continue;
    const area = length(cross(sub(B, A), sub(C, A))) / 2;
    const r = (2 * area) / perimeter;
    if (r > bestRadius) {
      bestRadius = r;
      best = scale(add(add(scale(A, a), scale(B, b)), scale(C, c)), 1 / perimeter);
    }
  }
  return best;
}

/** The midpoint of an edge's middle segment (its only point for a one-point edge). */
export function edgeLabelPoint(body: BodyArrays, edge: EdgeRange): Vec3 | null {
  const points = edgePoints(body, edge);
  if (points.length === 0) return null;
  if (points.length === 1) return points[0];
  const segment = Math.floor((points.length - 1) / 2);
  return scale(add(points[segment], points[segment + 1]), 0.5);
}

/** A face's area-weighted unit normal (the sum of its triangles' cross products); null when it has no area. */
export function faceAreaNormal(body: BodyArrays, face: FaceRange): Vec3 | null {
  const vertexCount = Math.floor(body.positions.length / 3);
  const end = Math.min(body.indices.length, (face.tri_start + face.tri_count) * 3);
  let sum: Vec3 = [0, 0, 0];
  for (let i = Math.max(0, face.tri_start * 3); i + 2 < end; i += 3) {
    const [a, b, c] = [body.indices[i], body.indices[i + 1], body.indices[i + 2]];
    if (a >= vertexCount || b >= vertexCount || c >= vertexCount) continue;
    const pa = at(body.positions, a);
    sum = add(sum, cross(sub(at(body.positions, b), pa), sub(at(body.positions, c), pa)));
  }
  return length(sum) > 0 ? normalise(sum) : null;
}

/** The unit sum of a face's vertex normals; null when they cancel out. */
export function faceNormalSum(body: BodyArrays, face: FaceRange): Vec3 | null {
  let sum: Vec3 = [0, 0, 0];
  for (const v of faceVertices(body, face)) sum = add(sum, at(body.normals, v));
  return length(sum) > 1e-12 ? normalise(sum) : null;
}
