// Material axes: two rows of (material axis, direction) made into a
// right-handed set, and the conversions between the model and a body's own
// coordinates, in which the study stores them.

import { cross, dot, splitMatrix, type Vec3 } from "../base/vec3";

export { cross };
export type { Vec3 };
export type AxisNumber = 1 | 2 | 3;

export interface AxesRow {
  axis: AxisNumber;
  direction: readonly number[];
}

export interface AxisSet {
  axis1: Vec3;
  axis2: Vec3;
  axis3: Vec3;
}

export const AXES_TEXTS = {
  parallel: "the two directions are parallel",
  sameAxis: "axes 1 and 2 must be different directions",
  noDirection: "the axis must be a non-zero direction",
} as const;

const length = (a: readonly number[]) => Math.hypot(a[0], a[1], a[2]);

/** The unit vector along a direction; null for one shorter than 1e-12. */
export function unit(v: readonly number[]): Vec3 | null {
  const n = length(v);
  if (!(n >= 1e-12) || v.length < 3) return null;
  return [v[0] / n, v[1] / n, v[2] / n];
}

/** The set of axes of two rows, or the reason there is none. */
export function axesFromRows(first: AxesRow, second: AxesRow): AxisSet | { problem: string } {
  if (first.axis === second.axis) return { problem: AXES_TEXTS.sameAxis };
  const n = unit(first.direction);
  const r = unit(second.direction);
  if (!n || !r) return { problem: AXES_TEXTS.noDirection };
  const d = dot(r, n);
  const rest: Vec3 = [r[0] - n[0] * d, r[1] - n[1] * d, r[2] - n[2] * d];
  if (length(rest) < 1e-9) return { problem: AXES_TEXTS.parallel };
  const m = unit(rest) as Vec3;
  const axes: Partial<Record<AxisNumber, Vec3>> = { [first.axis]: n, [second.axis]: m };
  // The third axis closes the set so that axis 3 = axis 1 × axis 2 (and cyclically).
  if (!axes[3]) axes[3] = cross(axes[1]!, axes[2]!);
  else if (!axes[2]) axes[2] = cross(axes[3], axes[1]!);
  else axes[1] = cross(axes[2], axes[3]);
  return { axis1: axes[1]!, axis2: axes[2]!, axis3: axes[3]! };
}

/** A body's placement in the model: its rotation (rows) and translation, from 16 row-major numbers. */
export interface Placement {
  r: [Vec3, Vec3, Vec3];
  t: Vec3;
}

export const IDENTITY: Placement = {
  r: [
    [1, 0, 0],
    [0, 1, 0],
    [0, 0, 1],
  ],
  t: [0, 0, 0],
};

export function placementOf(transform: readonly number[] | undefined | null): Placement {
  return transform && transform.length === 16 ? splitMatrix(transform) : IDENTITY;
}

/** R v: a body direction in the model. */
export const rotate = (p: Placement, v: readonly number[]): Vec3 => [
  dot(p.r[0], v),
  dot(p.r[1], v),
  dot(p.r[2], v),
];

/** Rᵀ v: a model direction in the body's own coordinates. */
export const rotateBack = (p: Placement, v: readonly number[]): Vec3 => [
  p.r[0][0] * v[0] + p.r[1][0] * v[1] + p.r[2][0] * v[2],
  p.r[0][1] * v[0] + p.r[1][1] * v[1] + p.r[2][1] * v[2],
  p.r[0][2] * v[0] + p.r[1][2] * v[1] + p.r[2][2] * v[2],
];

/** A stored component: 12 significant digits, and below 1e-12 nothing. */
export function stored(value: number): number {
  if (Math.abs(value) < 1e-12) return 0;
  return Number(value.toPrecision(12));
}

const storedVec = (v: readonly number[]): Vec3 => [stored(v[0]), stored(v[1]), stored(v[2])];

/** Model axes as the study stores them: axis 1 and 2 in the body's own coordinates. */
export function storedOrientation(axes: AxisSet, placement: Placement) {
  return {
    axis1: storedVec(rotateBack(placement, axes.axis1)),
    axis2: storedVec(rotateBack(placement, axes.axis2)),
  };
}

/** A cylindrical system as the study stores it: origin and axis in the body's own coordinates. */
export function storedCylinder(
  origin: readonly number[],
  axis: readonly number[],
  roles: { axis1: string; axis2: string },
  placement: Placement,
) {
  const local: Vec3 = [origin[0] - placement.t[0], origin[1] - placement.t[1], origin[2] - placement.t[2]];
  const direction = unit(rotateBack(placement, axis)) ?? [0, 0, 1];
  return {
    origin: storedVec(rotateBack(placement, local)),
    axis: storedVec(direction),
    axis1: roles.axis1,
    axis2: roles.axis2,
  };
}

/** A stored orientation shown in the model; null when it makes no set of axes. */
export function shownOrientation(
  orientation: { axis1?: unknown; axis2?: unknown } | null | undefined,
  placement: Placement,
): AxisSet | null {
  const a1 = orientation?.axis1;
  const a2 = orientation?.axis2;
  if (!Array.isArray(a1) || !Array.isArray(a2)) return null;
  const set = axesFromRows({ axis: 1, direction: a1 as number[] }, { axis: 2, direction: a2 as number[] });
  if ("problem" in set) return null;
  return {
    axis1: rotate(placement, set.axis1),
    axis2: rotate(placement, set.axis2),
    axis3: rotate(placement, set.axis3),
  };
}

/** The signed model directions a row may choose, and what they mean. */
export const MODEL_DIRECTIONS: Record<string, Vec3> = {
  "+X": [1, 0, 0],
  "-X": [-1, 0, 0],
  "+Y": [0, 1, 0],
  "-Y": [0, -1, 0],
  "+Z": [0, 0, 1],
  "-Z": [0, 0, -1],
};
