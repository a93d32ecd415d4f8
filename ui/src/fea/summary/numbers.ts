// Numbers as the result summaries write them: significant digits, whole
// percents, vectors in brackets, and "-" where a value is missing.

import { asList, isFiniteNumber } from "../../base/json";

/** A number to `digits` significant digits (4 unless stated); "-" for none. */
export function sig(value: unknown, digits = 4): string {
  return isFiniteNumber(value) ? String(Number(value.toPrecision(digits))) : "-";
}

/** A fraction (0 .. 1) as a whole percent. */
export const wholePercent = (fraction: unknown): string =>
  isFiniteNumber(fraction) ? String(Math.round(fraction * 100)) : "-";

/** "(x, y, z)" to `digits` significant digits. */
export function vec(value: unknown, digits = 4): string {
  return (
    "(" +
    asList(value)
      .slice(0, 3)
      .map((c) => sig(c, digits))
      .join(", ") +
    ")"
  );
}

/** Text of a value that may be a string or a number. */
export const str = (v: unknown): string => (typeof v === "string" ? v : isFiniteNumber(v) ? String(v) : "");
