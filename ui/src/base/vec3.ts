// Three-component vectors as plain number triples, for page logic that works
// with world and cage points without three.js.

export type Vec3 = [number, number, number];

export function isVec3(value: unknown): value is Vec3 {
  return (
    Array.isArray(value) &&
    value.length === 3 &&
    value.every((v) => typeof v === "number" && Number.isFinite(v))
  );
}

// The operations read the first three numbers of any list, so a row of a matrix
// or a direction read from JSON goes in as it is.
type Vec = readonly number[];

export const add = (a: Vec, b: Vec): Vec3 => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
export const sub = (a: Vec, b: Vec): Vec3 => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
export const scale = (a: Vec, s: number): Vec3 => [a[0] * s, a[1] * s, a[2] * s];
export const dot = (a: Vec, b: Vec): number => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
export const cross = (a: Vec, b: Vec): Vec3 => [
  a[1] * b[2] - a[2] * b[1],
  a[2] * b[0] - a[0] * b[2],
  a[0] * b[1] - a[1] * b[0],
];
export const length = (a: Vec3): number => Math.sqrt(dot(a, a));
export const distance = (a: Vec3, b: Vec3): number => length(sub(a, b));

/** The unit vector along `a`, or null when it is shorter than `eps`. */
export function unit(a: Vec3, eps = 1e-12): Vec3 | null {
  const l = length(a);
  return l < eps ? null : scale(a, 1 / l);
}

/** The rotation's rows and the translation of a 4 × 4 row-major matrix (translation at 3, 7 and 11). */
export function splitMatrix(m: readonly number[]): { r: [Vec3, Vec3, Vec3]; t: Vec3 } {
  return {
    r: [
      [m[0], m[1], m[2]],
      [m[4], m[5], m[6]],
      [m[8], m[9], m[10]],
    ],
    t: [m[3], m[7], m[11]],
  };
}

/** The mean of points; the origin for none. */
export function mean(points: readonly Vec3[]): Vec3 {
  if (points.length === 0) return [0, 0, 0];
  let sum: Vec3 = [0, 0, 0];
  for (const p of points) sum = add(sum, p);
  return scale(sum, 1 / points.length);
}

/**
 * A point moved by a 4 × 4 column-major matrix (the viewport's element order, translation at
 * 12, 13 and 14), divided by the projective row as the viewport does.
 */
export function transformPoint(m: ArrayLike<number>, p: Vec): Vec3 {
  const w = 1 / (m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15]);
  return [
    (m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12]) * w,
    (m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13]) * w,
    (m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14]) * w,
  ];
}
