// How the inspect panels show numbers: three decimals unless a row says
// otherwise, "-" for a missing or non-finite value, vectors as their
// components joined by ", ".

export const MISSING = "-";

export function num(value: unknown, decimals = 3): string {
  return typeof value === "number" && Number.isFinite(value) ? value.toFixed(decimals) : MISSING;
}

export function vector(value: unknown, decimals = 3): string {
  if (!Array.isArray(value) || value.length === 0) return MISSING;
  return value.map((v) => num(v, decimals)).join(", ");
}

/** A number with its unit, or "-" alone. */
export function withUnit(value: unknown, unit: string, decimals = 3): string {
  const text = num(value, decimals);
  return text === MISSING ? text : text + " " + unit;
}
