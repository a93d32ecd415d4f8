import type { Quantity } from "./quantity";
import { DEFAULT_UNITS, unitFactor, type Units } from "./units";

const ZERO_BELOW = 1e-12;
const SIGNIFICANT_DIGITS = 6;
const DEGREE_SIGN = "°";
const UNIT_JOIN = "·";

/** Six significant digits in the shortest form that reads back the same (0.1 + 0.2 gives "0.3"). */
export function formatNumber(x: number): string {
  if (Math.abs(x) < ZERO_BELOW) return "0";
  return String(Number(x.toPrecision(SIGNIFICANT_DIGITS)));
}

/** A value in internal units shown in the document's display unit for its kind. */
export function formatValue(x: number, kind: string, units: Units = DEFAULT_UNITS): string {
  if (kind === "length") return `${formatNumber(x / unitFactor(units.length))} ${units.length}`;
  if (kind === "angle") {
    if (units.angle === "deg") return `${formatNumber(x / unitFactor("deg"))}${DEGREE_SIGN}`;
    return `${formatNumber(x / unitFactor(units.angle))} ${units.angle}`;
  }
  return formatNumber(x);
}

/** A value in internal units shown in a parameter's unit ("" is a plain number, absent is "mm"). */
export function formatInUnit(x: number, unit?: string | null): string {
  const name = unit ?? "mm";
  if (name === "") return formatNumber(x);
  if (name === "deg") return `${formatNumber(x / unitFactor("deg"))}${DEGREE_SIGN}`;
  return `${formatNumber(x / unitFactor(name))} ${name}`;
}

function unitPart(name: string, exponent: number): string {
  if (exponent === 0) return "";
  if (exponent === 1) return name;
  if (exponent === 2) return `${name}²`;
  if (exponent === 3) return `${name}³`;
  return `${name}^${formatNumber(exponent)}`;
}

/** A quantity in internal units with its unit part, for example "4 mm²" or "1 mm·rad". */
export function formatQuantity(q: Quantity): string {
  const parts = [unitPart("mm", q.L), unitPart("rad", q.A)].filter((part) => part !== "");
  const value = formatNumber(q.v);
  return parts.length === 0 ? value : `${value} ${parts.join(UNIT_JOIN)}`;
}
