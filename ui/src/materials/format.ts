/** Four significant digits with trailing zeros trimmed, never in exponent form ("29010", "-0.512"). */
export function formatSignificant(x: number, digits = 4): string {
  if (!Number.isFinite(x)) return String(x);
  if (x === 0) return "0";
  const plain = String(Number(x.toPrecision(digits)));
  if (!plain.includes("e")) return plain;
  // Spell the exponent form out from its mantissa digits.
  const [mantissa, exponentText] = x.toExponential(digits - 1).split("e");
  const sign = mantissa.startsWith("-") ? "-" : "";
  const figures = mantissa.replace("-", "").replace(".", "").replace(/0+$/, "") || "0";
  const exponent = Number(exponentText);
  if (exponent < 0) return sign + "0." + "0".repeat(-exponent - 1) + figures;
  return sign + figures.padEnd(exponent + 1, "0");
}

/** Six significant digits as a number: what a field shows for a stored value. */
export function roundSignificant(x: number, digits = 6): number {
  if (!Number.isFinite(x) || x === 0) return x;
  return Number(x.toPrecision(digits));
}

/** A colour as the records store it. */
export const COLOUR_RULE = /^#[0-9a-fA-F]{6}$/;
