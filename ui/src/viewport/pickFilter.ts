/**
 * What a pick may resolve to while a form input takes picks, how a click's
 * modifiers choose the selection mode, and the plane of a planar face.
 */
import type { BodyMeta, FaceRange } from "../mesh/qovr";
import type { BodyArrays } from "./entityGeometry";
import type { PickRef } from "./highlights";
import type { PickKind, WindowHit } from "./pickIds";

export interface PickFacts {
  planar: boolean;
  linear: boolean;
  cylindrical: boolean;
}

export interface PickFilter {
  /** Allowed kinds, tried in the order vertex, edge, face, body. */
  kinds: PickKind[];
  /** Which bodies may be picked at all. */
  bodies(meta: BodyMeta): boolean;
  accept(pick: PickRef, meta: BodyMeta, facts?: PickFacts): boolean;
}

export type SelectionMode = "replace" | "add" | "toggle";

/** Ctrl or Meta toggles on every platform; Shift adds. */
export function clickMode(modifiers: { ctrl?: boolean; meta?: boolean; shift?: boolean }): SelectionMode {
  if (modifiers.ctrl || modifiers.meta) return "toggle";
  if (modifiers.shift) return "add";
  return "replace";
}

export type PickHits = { face?: WindowHit; edge?: WindowHit; vertex?: WindowHit; any?: WindowHit };

/** Turns a hit into a reference and its facts; null when the body or entity has no name. */
export type HitDescriber = (hit: {
  body: number;
  kind: PickKind;
  index: number;
}) => { ref: PickRef; meta: BodyMeta; facts: PickFacts } | null;

/**
 * Only the nearest hit of each allowed kind is tried, so a rejected curved face
 * under the pointer is not passed over for an accepted plane a few pixels off.
 */
export function resolveFiltered(hits: PickHits, filter: PickFilter, describe: HitDescriber): PickRef | null {
  const tryHit = (hit: { body: number; kind: PickKind; index: number } | undefined) => {
    if (!hit) return null;
    const found = describe(hit);
    if (!found) return null;
    return filter.accept(found.ref, found.meta, found.facts) ? found.ref : null;
  };
  for (const kind of ["vertex", "edge", "face"] as const) {
    if (!filter.kinds.includes(kind)) continue;
    const ref = tryHit(hits[kind]);
    if (ref) return ref;
  }
  if (filter.kinds.includes("body") && hits.any)
    return tryHit({ body: hits.any.body, kind: "body", index: -1 });
  return null;
}

/** The area-weighted centroid and unit normal of a face's triangles; null for a face without area. */
export function faceAreaPlane(
  body: BodyArrays,
  face: FaceRange,
): { origin: [number, number, number]; normal: [number, number, number] } | null {
  const p = body.positions;
  const idx = body.indices;
  const vertexCount = Math.floor(p.length / 3);
  let area = 0;
  const c = [0, 0, 0];
  const n = [0, 0, 0];
  const end = Math.min(idx.length, (face.tri_start + face.tri_count) * 3);
  for (let i = face.tri_start * 3; i + 2 < end; i += 3) {
    const [a, b, d] = [idx[i], idx[i + 1], idx[i + 2]];
    if (a >= vertexCount || b >= vertexCount || d >= vertexCount) continue;
    const ux = p[b * 3] - p[a * 3];
    const uy = p[b * 3 + 1] - p[a * 3 + 1];
    const uz = p[b * 3 + 2] - p[a * 3 + 2];
    const vx = p[d * 3] - p[a * 3];
    const vy = p[d * 3 + 1] - p[a * 3 + 1];
    const vz = p[d * 3 + 2] - p[a * 3 + 2];
    const cx = uy * vz - uz * vy;
    const cy = uz * vx - ux * vz;
    const cz = ux * vy - uy * vx;
    const twice = Math.hypot(cx, cy, cz);
    n[0] += cx;
    n[1] += cy;
    n[2] += cz;
    for (let k = 0; k < 3; k++) c[k] += (twice * (p[a * 3 + k] + p[b * 3 + k] + p[d * 3 + k])) / 3;
    area += twice;
  }
  const length = Math.hypot(n[0], n[1], n[2]);
  if (area <= 0 || length <= 0) return null;
  return {
    origin: [c[0] / area, c[1] / area, c[2] / area],
    normal: [n[0] / length, n[1] / length, n[2] / length],
  };
}

/**
 * The surface point along a ray from its hits (sorted near to far) when a
 * section may cut some away: hits on the cut-away side are skipped, and with
 * caps the cut plane itself answers when it is nearer than the first kept hit.
 */
export function surfaceAlongRay(
  hits: readonly { distance: number; sideDistance: number }[],
  section: { capped: boolean; planeDistance: number | null; tolerance: number } | null,
): number | null {
  if (hits.length === 0) return null;
  if (!section) return hits[0].distance;
  const kept = hits.find((h) => h.sideDistance >= -section.tolerance);
  const firstCut = hits[0].sideDistance < -section.tolerance;
  if (
    section.capped &&
    firstCut &&
    section.planeDistance !== null &&
    section.planeDistance >= 0 &&
    (!kept || section.planeDistance < kept.distance)
  )
    return section.planeDistance;
  return kept ? kept.distance : null;
}
