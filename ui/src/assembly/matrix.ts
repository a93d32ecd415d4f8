// 4 x 4 matrices as the mesh format carries them: 16 numbers in row-major
// order with the translation at 3, 7 and 11. Plain functions over plain
// arrays; vectors are [x, y, z].

import type { Vec3 } from "../base/vec3";

export type Mat4 = number[];
export type { Vec3 };

export const IDENTITY: readonly number[] = Object.freeze([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]);

export const identity = (): Mat4 => [...IDENTITY];

export function multiply(a: readonly number[], b: readonly number[]): Mat4 {
  const out = new Array<number>(16);
  for (let row = 0; row < 4; row++)
    for (let col = 0; col < 4; col++) {
      let sum = 0;
      for (let k = 0; k < 4; k++) sum += a[row * 4 + k] * b[k * 4 + col];
      out[row * 4 + col] = sum;
    }
  return out;
}

/** The product of several matrices, left to right. */
export const product = (...ms: readonly (readonly number[])[]): Mat4 =>
  ms.reduce<Mat4>((acc, m) => multiply(acc, m), identity());

/** The general inverse; a singular matrix gives the identity. */
export function invert(m: readonly number[]): Mat4 {
  const a = [...m];
  const inv = identity();
  for (let col = 0; col < 4; col++) {
    let pivot = col;
    for (let row = col + 1; row < 4; row++)
      if (Math.abs(a[row * 4 + col]) > Math.abs(a[pivot * 4 + col])) pivot = row;
    if (Math.abs(a[pivot * 4 + col]) < 1e-300) return identity();
    if (pivot !== col)
      for (let k = 0; k < 4; k++) {
        [a[col * 4 + k], a[pivot * 4 + k]] = [a[pivot * 4 + k], a[col * 4 + k]];
        [inv[col * 4 + k], inv[pivot * 4 + k]] = [inv[pivot * 4 + k], inv[col * 4 + k]];
      }
    const scale = 1 / a[col * 4 + col];
    for (let k = 0; k < 4; k++) {
      a[col * 4 + k] *= scale;
      inv[col * 4 + k] *= scale;
    }
    for (let row = 0; row < 4; row++) {
      if (row === col) continue;
      const f = a[row * 4 + col];
      if (f === 0) continue;
      for (let k = 0; k < 4; k++) {
        a[row * 4 + k] -= f * a[col * 4 + k];
        inv[row * 4 + k] -= f * inv[col * 4 + k];
      }
    }
  }
  return inv;
}

export const translation = (x: number, y: number, z: number): Mat4 => [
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

export function rotationZ(angle: number): Mat4 {
  const c = Math.cos(angle);
  const s = Math.sin(angle);
  return [c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
}

/** The matrix whose columns are the axes and whose translation is the origin. */
export function fromAxes(origin: Vec3, x: Vec3, y: Vec3, z: Vec3): Mat4 {
  return [x[0], y[0], z[0], origin[0], x[1], y[1], z[1], origin[1], x[2], y[2], z[2], origin[2], 0, 0, 0, 1];
}

export function transformPoint(m: readonly number[], p: readonly number[]): Vec3 {
  return [
    m[0] * p[0] + m[1] * p[1] + m[2] * p[2] + m[3],
    m[4] * p[0] + m[5] * p[1] + m[6] * p[2] + m[7],
    m[8] * p[0] + m[9] * p[1] + m[10] * p[2] + m[11],
  ];
}

export function transformVector(m: readonly number[], v: readonly number[]): Vec3 {
  return [
    m[0] * v[0] + m[1] * v[1] + m[2] * v[2],
    m[4] * v[0] + m[5] * v[1] + m[6] * v[2],
    m[8] * v[0] + m[9] * v[1] + m[10] * v[2],
  ];
}

/** The determinant of the 3 x 3 part: negative for a mirror. */
export function det3(m: readonly number[]): number {
  return (
    m[0] * (m[5] * m[10] - m[6] * m[9]) -
    m[1] * (m[4] * m[10] - m[6] * m[8]) +
    m[2] * (m[4] * m[9] - m[5] * m[8])
  );
}

const TRANSLATION = new Set([3, 7, 11]);

/** Equal to the identity within 1e-9, and 1e-6 for the translation. */
export function isIdentity(m: readonly number[]): boolean {
  return m.every((v, i) => Math.abs(v - IDENTITY[i]) <= (TRANSLATION.has(i) ? 1e-6 : 1e-9));
}

// ---- vectors ----------------------------------------------------------------------------------------------

export { add, cross, dot, scale, sub } from "../base/vec3";
export const length = (a: readonly number[]) => Math.hypot(a[0], a[1], a[2]);
export const neg = (a: Vec3): Vec3 => [0 - a[0], 0 - a[1], 0 - a[2]];
