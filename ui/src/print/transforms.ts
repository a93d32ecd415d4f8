// Placement matrices of printed parts: 4 × 4 in row-major order (translation at
// elements 3, 7 and 11), their stored form, their decomposition into rotation,
// scale and mirroring, the angles the part panel shows, and the frames of
// coordinate systems a part can be oriented by.

import { cross, dot, type Vec3 } from "../base/vec3";

export { cross, dot, type Vec3 };
export type Matrix = number[];
/** A 3 × 3 matrix in row-major order. */
export type Mat3 = number[];

export type StoredTransform =
  | { kind: "quat"; rotation: [number, number, number, number]; translation: Vec3 }
  | { kind: "matrix"; matrix: number[] };

const round = (value: number, decimals: number) => {
  const f = 10 ** decimals;
  // Adding zero turns a negative zero into a plain one.
  return Math.round(value * f) / f + 0;
};

export const identity = (): Matrix => [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

export function multiply(a: readonly number[], b: readonly number[]): Matrix {
  const out = new Array<number>(16).fill(0);
  for (let r = 0; r < 4; r++)
    for (let c = 0; c < 4; c++) {
      let sum = 0;
      for (let k = 0; k < 4; k++) sum += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = sum;
    }
  return out;
}

export const translation = (x: number, y: number, z: number): Matrix => [
  1,
  0,
  0,
  x,
  0,
  1,
  0,
  y,
  0,
  0,
  1,
  z,
  0,
  0,
  0,
  1,
];

export function translated(m: readonly number[], d: readonly number[]): Matrix {
  const out = [...m];
  out[3] += d[0];
  out[7] += d[1];
  out[11] += d[2];
  return out;
}

export function applyPoint(m: readonly number[], p: readonly number[]): Vec3 {
  return [
    m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3],
    m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
    m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11],
  ];
}

export const linearOf = (m: readonly number[]): Mat3 => [
  m[0],
  m[1],
  m[2],
  m[4],
  m[5],
  m[6],
  m[8],
  m[9],
  m[10],
];
export const translationOf = (m: readonly number[]): Vec3 => [m[3], m[7], m[11]];

export function withLinear(l: Mat3, t: readonly number[]): Matrix {
  return [l[0], l[1], l[2], t[0], l[3], l[4], l[5], t[1], l[6], l[7], l[8], t[2], 0, 0, 0, 1];
}

export const det3 = (l: Mat3) =>
  l[0] * (l[4] * l[8] - l[5] * l[7]) -
  l[1] * (l[3] * l[8] - l[5] * l[6]) +
  l[2] * (l[3] * l[7] - l[4] * l[6]);

export function mul3(a: Mat3, b: Mat3): Mat3 {
  const out: Mat3 = new Array<number>(9).fill(0);
  for (let r = 0; r < 3; r++)
    for (let c = 0; c < 3; c++)
      out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
  return out;
}

export const apply3 = (l: Mat3, v: readonly number[]): Vec3 => [
  l[0] * v[0] + l[1] * v[1] + l[2] * v[2],
  l[3] * v[0] + l[4] * v[1] + l[5] * v[2],
  l[6] * v[0] + l[7] * v[1] + l[8] * v[2],
];

export const transpose3 = (l: Mat3): Mat3 => [l[0], l[3], l[6], l[1], l[4], l[7], l[2], l[5], l[8]];

export const length = (v: readonly number[]) => Math.hypot(v[0], v[1], v[2]);
export function normalised(v: readonly number[]): Vec3 {
  const n = length(v);
  return n > 0 ? [v[0] / n, v[1] / n, v[2] / n] : [0, 0, 0];
}

export interface Decomposed {
  rotation: Mat3;
  scale: number;
  mirrored: boolean;
  translation: Vec3;
}

export function decompose(m: readonly number[]): Decomposed {
  const l = linearOf(m);
  const d = det3(l);
  const scale = d === 0 ? 1 : Math.cbrt(Math.abs(d));
  const mirrored = d < 0;
  const a = l.map((v) => v / scale);
  if (mirrored) for (const i of [0, 3, 6]) a[i] = -a[i];
  const c0 = normalised([a[0], a[3], a[6]]);
  const raw1: Vec3 = [a[1], a[4], a[7]];
  const along = dot(raw1, c0);
  const c1 = normalised([raw1[0] - along * c0[0], raw1[1] - along * c0[1], raw1[2] - along * c0[2]]);
  const c2 = cross(c0, c1);
  const rotation = [c0[0], c1[0], c2[0], c0[1], c1[1], c2[1], c0[2], c1[2], c2[2]];
  return { rotation, scale, mirrored, translation: translationOf(m) };
}

export function recompose(parts: Decomposed): Matrix {
  const l = parts.rotation.map((v) => v * parts.scale);
  if (parts.mirrored) for (const i of [0, 3, 6]) l[i] = -l[i];
  return withLinear(l, parts.translation);
}

/** The unit quaternion [w, x, y, z] (w ≥ 0) of a rotation. */
export function quaternionOf(r: Mat3): [number, number, number, number] {
  const [m00, m01, m02, m10, m11, m12, m20, m21, m22] = r;
  const trace = m00 + m11 + m22;
  let q: [number, number, number, number];
  if (trace > 0) {
    const s = Math.sqrt(trace + 1) * 2;
    q = [s / 4, (m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s];
  } else if (m00 > m11 && m00 > m22) {
    const s = Math.sqrt(1 + m00 - m11 - m22) * 2;
    q = [(m21 - m12) / s, s / 4, (m01 + m10) / s, (m02 + m20) / s];
  } else if (m11 > m22) {
    const s = Math.sqrt(1 + m11 - m00 - m22) * 2;
    q = [(m02 - m20) / s, (m01 + m10) / s, s / 4, (m12 + m21) / s];
  } else {
    const s = Math.sqrt(1 + m22 - m00 - m11) * 2;
    q = [(m10 - m01) / s, (m02 + m20) / s, (m12 + m21) / s, s / 4];
  }
  const n = Math.hypot(...q);
  const sign = q[0] < 0 ? -1 : 1;
  return q.map((v) => (sign * v) / n) as [number, number, number, number];
}

export function rotationOfQuaternion([w, x, y, z]: readonly number[]): Mat3 {
  return [
    1 - 2 * (y * y + z * z),
    2 * (x * y - w * z),
    2 * (x * z + w * y),
    2 * (x * y + w * z),
    1 - 2 * (x * x + z * z),
    2 * (y * z - w * x),
    2 * (x * z - w * y),
    2 * (y * z + w * x),
    1 - 2 * (x * x + y * y),
  ];
}

/** The stored form: a quaternion when the matrix neither scales nor mirrors, else the matrix itself. */
export function encodeTransform(m: readonly number[]): StoredTransform {
  const parts = decompose(m);
  if (Math.abs(parts.scale - 1) <= 1e-9 && !parts.mirrored)
    return {
      kind: "quat",
      rotation: quaternionOf(parts.rotation).map((v) => round(v, 12)) as [number, number, number, number],
      translation: parts.translation.map((v) => round(v, 6)) as Vec3,
    };
  return {
    kind: "matrix",
    matrix: m.map((v, i) => round(v, i === 3 || i === 7 || i === 11 ? 6 : 12)),
  };
}

const numbers = (value: unknown, count: number): number[] | null =>
  Array.isArray(value) &&
  value.length === count &&
  value.every((v) => typeof v === "number" && Number.isFinite(v))
    ? (value as number[])
    : null;

/** A stored transform as a matrix; absent or unreadable: identity. */
export function decodeTransform(stored: unknown): Matrix {
  if (!stored || typeof stored !== "object") return identity();
  const t = stored as Record<string, unknown>;
  if (t.kind === "matrix") return numbers(t.matrix, 16) ? [...(t.matrix as number[])] : identity();
  const q = numbers(t.rotation, 4) ?? [1, 0, 0, 0];
  const n = Math.hypot(...q);
  const unit = n > 0 ? q.map((v) => v / n) : [1, 0, 0, 0];
  const move = numbers(t.translation, 3) ?? [0, 0, 0];
  return withLinear(rotationOfQuaternion(unit), move);
}

const DEG = Math.PI / 180;

/** Angles in degrees (x, y, z) with R = Rz(z) · Ry(y) · Rx(x). */
export function eulerAngles(r: Mat3): Vec3 {
  const r20 = r[6];
  const y = Math.asin(Math.max(-1, Math.min(1, -r20)));
  let x: number;
  let z: number;
  if (Math.abs(r20) < 0.999999) {
    x = Math.atan2(r[7], r[8]);
    z = Math.atan2(r[3], r[0]);
  } else {
    x = Math.atan2(-r[5], r[4]);
    z = 0;
  }
  return [round(x / DEG, 6), round(y / DEG, 6), round(z / DEG, 6)];
}

/** The rotation about a unit axis by an angle in radians. */
export function axisRotation(axis: readonly number[], angle: number): Mat3 {
  const [x, y, z] = normalised(axis);
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  const t = 1 - c;
  return [
    t * x * x + c,
    t * x * y - s * z,
    t * x * z + s * y,
    t * x * y + s * z,
    t * y * y + c,
    t * y * z - s * x,
    t * x * z - s * y,
    t * y * z + s * x,
    t * z * z + c,
  ];
}

export function rotationOfAngles([x, y, z]: readonly number[]): Mat3 {
  return mul3(
    axisRotation([0, 0, 1], z * DEG),
    mul3(axisRotation([0, 1, 0], y * DEG), axisRotation([1, 0, 0], x * DEG)),
  );
}

/** `m` with its linear part applied again about a world point: L · (p − c) + c after m. */
export function aboutPoint(linear: Mat3, centre: readonly number[], m: readonly number[]): Matrix {
  const shift = apply3(linear, centre);
  const around = withLinear(linear, [centre[0] - shift[0], centre[1] - shift[1], centre[2] - shift[2]]);
  return multiply(around, m);
}

/**
 * `m` with its linear part replaced, the world point `p` staying where it is:
 * the local point the old part maps to `p` (Cramer's rule; `p` itself when the
 * old part is singular) is mapped to `p` by the new one.
 */
export function keepPoint(m: readonly number[], next: Mat3, p: readonly number[]): Matrix {
  const l = linearOf(m);
  const d = det3(l);
  const b: Vec3 = [p[0] - m[3], p[1] - m[7], p[2] - m[11]];
  let local: Vec3;
  if (Math.abs(d) < 1e-15) local = [p[0], p[1], p[2]];
  else {
    const column = (i: number): Mat3 => l.map((v, k) => (k % 3 === i ? b[Math.floor(k / 3)] : v));
    local = [det3(column(0)) / d, det3(column(1)) / d, det3(column(2)) / d];
  }
  const mapped = apply3(next, local);
  return withLinear(next, [p[0] - mapped[0], p[1] - mapped[1], p[2] - mapped[2]]);
}

export interface CsysFrame {
  origin: Vec3;
  x: Vec3;
  y: Vec3;
  z: Vec3;
}

export function worldToFrame(f: CsysFrame): Matrix {
  return [...f.x, -dot(f.x, f.origin), ...f.y, -dot(f.y, f.origin), ...f.z, -dot(f.z, f.origin), 0, 0, 0, 1];
}

export function frameToWorld(f: CsysFrame): Matrix {
  return [
    f.x[0],
    f.y[0],
    f.z[0],
    f.origin[0],
    f.x[1],
    f.y[1],
    f.z[1],
    f.origin[1],
    f.x[2],
    f.y[2],
    f.z[2],
    f.origin[2],
    0,
    0,
    0,
    1,
  ];
}

/** The matrix a part is drawn with: its stored one, through its coordinate system when it has one. */
export const effectiveMatrix = (stored: readonly number[], frame: CsysFrame | null): Matrix =>
  frame ? multiply(stored, worldToFrame(frame)) : [...stored];

export const storedMatrix = (effective: readonly number[], frame: CsysFrame | null): Matrix =>
  frame ? multiply(effective, frameToWorld(frame)) : [...effective];
