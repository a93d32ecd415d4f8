// Plane frames of sketches: the three standard planes and a planar face read from the mesh.

import type { QovrBody, Vec3 } from "../mesh/qovr";
import { cross as cross3, dot as dot3, sub as sub3 } from "../base/vec3";
import type { Vec2 } from "./geometry";

/** Sketch point (u, v) lies at origin + u x + v y. */
export type PlaneFrame = { origin: Vec3; x: Vec3; y: Vec3; normal: Vec3 };

export type StandardPlane = "XY" | "XZ" | "YZ";

export const STANDARD_FRAMES: Readonly<Record<StandardPlane, PlaneFrame>> = {
  XY: { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 1, 0], normal: [0, 0, 1] },
  XZ: { origin: [0, 0, 0], x: [1, 0, 0], y: [0, 0, 1], normal: [0, -1, 0] },
  YZ: { origin: [0, 0, 0], x: [0, 1, 0], y: [0, 0, 1], normal: [1, 0, 0] },
};

export type FaceRef = {
  feature_id: string;
  role: string;
  kind: "face";
  fingerprint: { centroid: Vec3; normal: Vec3; size: number };
};

const norm3 = (a: Vec3): Vec3 => {
  const l = Math.hypot(a[0], a[1], a[2]);
  return l > 0 ? [a[0] / l, a[1] / l, a[2] / l] : [0, 0, 0];
};

/** The world point of sketch point (u, v). */
export function toWorld(f: PlaneFrame, p: Vec2): Vec3 {
  return [
    f.origin[0] + p[0] * f.x[0] + p[1] * f.y[0],
    f.origin[1] + p[0] * f.x[1] + p[1] * f.y[1],
    f.origin[2] + p[0] * f.x[2] + p[1] * f.y[2],
  ];
}

/** The frame through `origin` with `normal`: x is world X projected in (world Y for an X-facing plane). */
export function frameFromNormal(origin: Vec3, normal: Vec3): PlaneFrame {
  const n = norm3(normal);
  const seed: Vec3 = Math.abs(n[0]) > 0.9 ? [0, 1, 0] : [1, 0, 0];
  const x = norm3(sub3(seed, [n[0] * dot3(seed, n), n[1] * dot3(seed, n), n[2] * dot3(seed, n)]));
  return { origin, x, y: cross3(n, x), normal: n };
}

/** A face's triangles summed: area-weighted centroid and normal, or null when not planar. */
export function planarFace(
  body: QovrBody,
  faceName: string,
): { centroid: Vec3; normal: Vec3; area: number } | null {
  const face = body.meta.faces.find((f) => f.name === faceName);
  if (!face || face.tri_count === 0) return null;
  const P = body.positions;
  const at = (i: number): Vec3 => [P[3 * i], P[3 * i + 1], P[3 * i + 2]];
  const normals: Vec3[] = [];
  const sum: Vec3 = [0, 0, 0];
  const c: Vec3 = [0, 0, 0];
  let area = 0;
  for (let t = face.tri_start; t < face.tri_start + face.tri_count; t++) {
    const a = at(body.indices[3 * t]);
    const b = at(body.indices[3 * t + 1]);
    const d = at(body.indices[3 * t + 2]);
    const n = cross3(sub3(b, a), sub3(d, a));
    const ar = Math.hypot(n[0], n[1], n[2]) / 2;
    normals.push(norm3(n));
    for (let k = 0; k < 3; k++) {
      sum[k] += n[k];
      c[k] += (ar * (a[k] + b[k] + d[k])) / 3;
    }
    area += ar;
  }
  const normal = norm3(sum);
  if (area <= 0 || normal.every((v) => v === 0)) return null;
  for (const n of normals) {
    if (Math.acos(Math.min(1, Math.max(-1, dot3(n, normal)))) > 0.001) return null;
  }
  return { centroid: [c[0] / area, c[1] / area, c[2] / area], normal, area };
}

/** The body holding a face of a feature by role, and the face's name in that body. */
export function findFace(
  bodies: readonly QovrBody[],
  face: FaceRef,
): { body: QovrBody; name: string } | null {
  const qualified = face.feature_id + "/" + face.role;
  for (const body of bodies) {
    if (body.meta.faces.some((f) => f.name === qualified)) return { body, name: qualified };
  }
  for (const body of bodies) {
    if (body.meta.feature_id === face.feature_id && body.meta.faces.some((f) => f.name === face.role)) {
      return { body, name: face.role };
    }
  }
  return null;
}

/**
 * The frame of a face plane from the mesh, or from the face's fingerprint when the mesh lacks
 * it; null when the face is in the mesh but is not planar.
 */
export function facePlaneFrame(
  bodies: readonly QovrBody[],
  face: FaceRef,
  reverse = false,
): PlaneFrame | null {
  const found = findFace(bodies, face);
  let centroid: Vec3;
  let normal: Vec3;
  if (found) {
    const planar = planarFace(found.body, found.name);
    if (!planar) return null;
    centroid = planar.centroid;
    normal = planar.normal;
  } else {
    centroid = face.fingerprint.centroid;
    normal = face.fingerprint.normal;
  }
  if (reverse) normal = [-normal[0], -normal[1], -normal[2]];
  return frameFromNormal(centroid, normal);
}
