// The section analysis plane: one of the three origin planes, moved along its
// normal over the extent of the shown bodies (−50 … 50 without any), and the
// side it keeps.

import type { Vec3 } from "../base/vec3";

export const SECTION_PLANES = ["XY", "XZ", "YZ"] as const;
export type SectionPlaneName = (typeof SECTION_PLANES)[number];

/** The axis index along each plane's normal: XY cuts along Z, XZ along Y, YZ along X. */
const AXIS: Record<SectionPlaneName, 0 | 1 | 2> = { XY: 2, XZ: 1, YZ: 0 };

export const EMPTY_EXTENT: [number, number] = [-50, 50];

export interface Bounds {
  lo: readonly number[];
  hi: readonly number[];
}

export function planeNormal(plane: SectionPlaneName): Vec3 {
  const n: Vec3 = [0, 0, 0];
  n[AXIS[plane]] = 1;
  return n;
}

/** Where the bodies lie along the plane's normal. */
export function sectionExtent(bounds: Bounds | null, plane: SectionPlaneName): [number, number] {
  if (!bounds) return EMPTY_EXTENT;
  const axis = AXIS[plane];
  const [lo, hi] = [bounds.lo[axis], bounds.hi[axis]];
  return Number.isFinite(lo) && Number.isFinite(hi) && hi >= lo ? [lo, hi] : EMPTY_EXTENT;
}

export function defaultOffset(extent: [number, number]): number {
  return (extent[0] + extent[1]) / 2;
}

export function offsetStep(extent: [number, number]): number {
  return Math.max((extent[1] - extent[0]) / 200, 0.01);
}

/** The plane the viewport cuts with and the backend is asked about; flipping turns the normal. */
export function sectionRequest(
  plane: SectionPlaneName,
  offset: number,
  flip: boolean,
): { origin: Vec3; normal: Vec3 } {
  const normal = planeNormal(plane);
  const origin: Vec3 = [normal[0] * offset, normal[1] * offset, normal[2] * offset];
  return { origin, normal: flip ? [-normal[0], -normal[1], -normal[2]] : normal };
}
