/**
 * Ray hits on a body's own triangles, so that bodies drawn by an instanced
 * batch answer as well as those drawn on their own.
 */
import { Matrix4, Ray, Vector3 } from "three";
import type { BodyArrays } from "./entityGeometry";

export interface RayHit {
  distance: number;
  point: Vector3;
}

/** Every crossing of the ray with the body's triangles (both sides), nearest first, in world space. */
export function bodyRayHits(body: BodyArrays, matrix: Matrix4, ray: Ray): RayHit[] {
  const inverse = matrix.clone().invert();
  const local = ray.clone().applyMatrix4(inverse);
  const p = body.positions;
  const idx = body.indices;
  const vertexCount = Math.floor(p.length / 3);
  const a = new Vector3();
  const b = new Vector3();
  const c = new Vector3();
  const hit = new Vector3();
  const hits: RayHit[] = [];
  for (let i = 0; i + 2 < idx.length; i += 3) {
    if (idx[i] >= vertexCount || idx[i + 1] >= vertexCount || idx[i + 2] >= vertexCount) continue;
    a.set(p[idx[i] * 3], p[idx[i] * 3 + 1], p[idx[i] * 3 + 2]);
    b.set(p[idx[i + 1] * 3], p[idx[i + 1] * 3 + 1], p[idx[i + 1] * 3 + 2]);
    c.set(p[idx[i + 2] * 3], p[idx[i + 2] * 3 + 1], p[idx[i + 2] * 3 + 2]);
    if (!local.intersectTriangle(a, b, c, false, hit)) continue;
    const point = hit.clone().applyMatrix4(matrix);
    hits.push({ distance: point.distanceTo(ray.origin), point });
  }
  return hits.sort((x, y) => x.distance - y.distance);
}
