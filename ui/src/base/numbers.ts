// Small arithmetic the page repeats: keeping a value inside a range.

/** The value kept within [low, high]; where the range is empty (high below low) the value is low. */
export function clamp(value: number, low: number, high: number): number {
  return Math.min(Math.max(value, low), Math.max(low, high));
}
