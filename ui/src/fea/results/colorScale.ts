// Numbers and colours of the results view: values to four significant digits,
// the five-stop colour scale (banded or smooth, reversed when inverted), its
// legend, and the decade ticks of log chart axes.

export type Rgb = readonly [number, number, number];

/**
 * A value to `digits` significant digits: "-" when not finite, "0" for zero,
 * exponent form with two decimals when |v| >= 1e5 or < 0.001.
 */
export function fmt(value: unknown, digits = 4): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return "-";
  if (value === 0) return "0";
  const size = Math.abs(value);
  if (size >= 1e5 || size < 0.001) return value.toExponential(2);
  return String(Number(value.toPrecision(digits)));
}

/** A "#rrggbb" colour as 0..1 channels. */
export function rgbOf(hex: string): Rgb {
  const h = hex.replace("#", "");
  const full = h.length === 3 ? [...h].map((c) => c + c).join("") : h.slice(0, 6);
  const n = parseInt(full, 16);
  if (!Number.isFinite(n)) return [0.5, 0.5, 0.5];
  return [((n >> 16) & 255) / 255, ((n >> 8) & 255) / 255, (n & 255) / 255];
}

export const hexOfRgb = (c: Rgb) =>
  "#" +
  c
    .map((v) =>
      Math.round(Math.min(Math.max(v, 0), 1) * 255)
        .toString(16)
        .padStart(2, "0"),
    )
    .join("");

/** The scale's stops from the viewport's colour roles fea0..fea4, reversed when inverted. */
export function scaleStops(roles: readonly string[], inverted: boolean): Rgb[] {
  const stops = roles.map(rgbOf);
  return inverted ? stops.reverse() : stops;
}

/** Where t (clamped; not finite is 0) lands with n bands: the colour position of its band, or t for smooth. */
export function bandPosition(t: number, bands: number): number {
  const c = Number.isFinite(t) ? Math.min(Math.max(t, 0), 1) : 0;
  if (bands <= 0) return c;
  return Math.min(Math.floor(c * bands), bands - 1) / Math.max(bands - 1, 1);
}

/** The colour between the two neighbouring stops of position u (0..1). */
export function stopColor(stops: readonly Rgb[], u: number): Rgb {
  const x = Math.min(Math.max(Number.isFinite(u) ? u : 0, 0), 1) * (stops.length - 1);
  const i = Math.min(Math.floor(x), stops.length - 2);
  const f = x - i;
  const a = stops[i];
  const b = stops[i + 1];
  return [a[0] + f * (b[0] - a[0]), a[1] + f * (b[1] - a[1]), a[2] + f * (b[2] - a[2])];
}

/** The colour of a value t (0..1 of the range) with n bands (0 = smooth). */
export const scaleColor = (stops: readonly Rgb[], t: number, bands: number): Rgb =>
  stopColor(stops, bandPosition(t, bands));

/** The fraction of a value within [lo, hi] (0 when the range is empty). */
export const fraction = (value: number, lo: number, hi: number) => (hi > lo ? (value - lo) / (hi - lo) : 0);

export interface LegendBand {
  /** Bottom and top of the band, 0..1 from the bottom. */
  from: number;
  to: number;
  color: Rgb;
}

/** The legend's gradient: five stops at 0, 25 .. 100 %, or n flat bands coloured at their middles. */
export function legendBands(stops: readonly Rgb[], bands: number): LegendBand[] {
  if (bands <= 0)
    return stops.slice(0, -1).map((color, i) => ({
      from: i / (stops.length - 1),
      to: (i + 1) / (stops.length - 1),
      color,
    }));
  return Array.from({ length: bands }, (_, i) => ({
    from: i / bands,
    to: (i + 1) / bands,
    color: stopColor(stops, (i + 0.5) / bands),
  }));
}

/** A CSS gradient from bottom to top for the legend or a range bar. */
export function legendGradient(stops: readonly Rgb[], bands: number, direction = "to top"): string {
  if (bands <= 0)
    return (
      "linear-gradient(" +
      direction +
      ", " +
      stops.map((c, i) => hexOfRgb(c) + " " + (100 * i) / (stops.length - 1) + "%").join(", ") +
      ")"
    );
  const parts = legendBands(stops, bands).map(
    (b) => hexOfRgb(b.color) + " " + 100 * b.from + "% " + 100 * b.to + "%",
  );
  return "linear-gradient(" + direction + ", " + parts.join(", ") + ")";
}

/** Seven values evenly from lo (first, at the bottom) to hi. */
export const legendValues = (lo: number, hi: number) =>
  Array.from({ length: 7 }, (_, i) => lo + ((hi - lo) * i) / 6);

/** The swatch colour of case i of n on a categorical field. */
export const caseColor = (stops: readonly Rgb[], i: number, n: number) =>
  stopColor(stops, n > 1 ? i / (n - 1) : 0);

/**
 * Decade ticks of a log axis over the positive finite values: exponents limited
 * to -307..308, widened one decade each way when equal, at most six ticks by
 * whole decades; [0.1, 10] without positive values.
 */
export function decadeTicks(values: readonly number[]): { domain: [number, number]; ticks: number[] } {
  const positive = values.filter((v) => Number.isFinite(v) && v > 0);
  if (positive.length === 0) return { domain: [0.1, 10], ticks: [0.1, 1, 10] };
  const clamp = (e: number) => Math.min(Math.max(e, -307), 308);
  let lo = clamp(Math.floor(Math.log10(Math.min(...positive))));
  let hi = clamp(Math.ceil(Math.log10(Math.max(...positive))));
  if (lo === hi) {
    lo = clamp(lo - 1);
    hi = clamp(hi + 1);
  }
  const step = Math.max(1, Math.ceil((hi - lo) / 5));
  const ticks: number[] = [];
  for (let e = lo; e <= hi; e += step) ticks.push(10 ** e);
  return { domain: [10 ** lo, 10 ** hi], ticks };
}

/** A decade tick's label: "0.1", "1", "10", "100" for exponents -1..2, else "1e" + exponent. */
export function decadeLabel(value: number): string {
  const e = Math.round(Math.log10(value));
  return e >= -1 && e <= 2 ? String(10 ** e === 0.1 ? "0.1" : 10 ** e) : "1e" + e;
}
