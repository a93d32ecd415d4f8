// Readers of loosely typed JSON: backend answers, documents and headers that the
// page inspects before it trusts their shape.

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The value when it is a record, else an empty one. */
export function asRecord(value: unknown): Record<string, unknown> {
  return isRecord(value) ? value : {};
}

/** The value when it is a list, else an empty one. */
export function asList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

/** The value when it is a string, else the fallback ("" unless another is given). */
export function asText(value: unknown): string;
export function asText<F>(value: unknown, fallback: F): string | F;
export function asText(value: unknown, ...fallback: [unknown?]): unknown {
  // An explicit undefined is a fallback of its own, not a call without one.
  if (typeof value === "string") return value;
  return fallback.length > 0 ? fallback[0] : "";
}

/** Whether the value is a number that is neither NaN nor infinite. */
export function isFiniteNumber(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/** The value when it is a finite number, else the fallback. */
export function asNumber<F>(value: unknown, fallback: F): number | F {
  return isFiniteNumber(value) ? value : fallback;
}
