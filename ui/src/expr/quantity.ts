import { formatNumber } from "./format";
import type { Dimensions } from "./units";

/** A value in internal units (mm, rad) with its length and angle exponents. */
export interface Quantity {
  v: number;
  L: number;
  A: number;
}

export function plain(v: number): Quantity {
  return { v, L: 0, A: 0 };
}

export function length(v: number): Quantity {
  return { v, L: 1, A: 0 };
}

export function angle(v: number): Quantity {
  return { v, L: 0, A: 1 };
}

export function isPlain(q: Dimensions): boolean {
  return q.L === 0 && q.A === 0;
}

export function isLength(q: Dimensions): boolean {
  return q.L === 1 && q.A === 0;
}

export function isAngle(q: Dimensions): boolean {
  return q.L === 0 && q.A === 1;
}

export function sameDimensions(a: Dimensions, b: Dimensions): boolean {
  return a.L === b.L && a.A === b.A;
}

/** How messages name a dimension: "a number", "a length", "an angle" or "L^2·A^0". */
export function describe(q: Dimensions): string {
  if (isPlain(q)) return "a number";
  if (isLength(q)) return "a length";
  if (isAngle(q)) return "an angle";
  return `L^${formatNumber(q.L)}·A^${formatNumber(q.A)}`;
}
