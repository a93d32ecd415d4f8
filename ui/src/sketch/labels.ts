// The text of a dimension's label in the overlay.

import { formatValue, type Units } from "../expr";
import type { SketchDimension } from "./sketchRecord";

/** An expression that is just a number, with at most a unit after it. */
const PLAIN_VALUE = /^\s*[-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?\s*(mm|cm|m|in|deg|rad|°)?\s*$/;

export const FX_PREFIX = "fx: ";
export const UNKNOWN_VALUE = "?";

export function isPlainValue(expression: string): boolean {
  return PLAIN_VALUE.test(expression);
}

/**
 * The label of a dimension: a driven one shows what the geometry measures, in parentheses; a
 * driving one its stored value (else the measured one), marked "fx: " when an expression
 * computes it. Radii read "R", diameters "⌀".
 */
export function dimensionLabel(d: SketchDimension, measured: number | null, units: Units): string {
  const driving = d.driving !== false;
  const stored = typeof d.value === "number" && Number.isFinite(d.value) ? d.value : null;
  const value = driving ? (stored ?? measured) : measured;
  const kind = d.type === "angle" ? "angle" : "length";
  let text = value === null || !Number.isFinite(value) ? UNKNOWN_VALUE : formatValue(value, kind, units);
  if (d.type === "radius") text = "R" + text;
  else if (d.type === "diameter") text = "⌀" + text;
  if (!driving) return "(" + text + ")";
  const expression = typeof d.expression === "string" ? d.expression : "";
  return expression !== "" && !isPlainValue(expression) ? FX_PREFIX + text : text;
}
