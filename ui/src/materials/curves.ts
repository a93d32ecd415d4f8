/** Tables and curves typed as lines, bilinear curves and the neo-Hooke constants. */
import { formatSignificant, roundSignificant } from "./format";

export const CURVE_TEXTS = {
  twoPoints: "at least two points",
  stressesPositive: "the stresses must be >= 0",
  needE: "Young's modulus is needed first",
  poisson: "Poisson's ratio must be below 0.5 (and above -1)",
  needEAndNu: "Young's modulus and Poisson's ratio are needed first",
} as const;

/** Column names of a typed table: the first must increase from line to line. */
export type TableColumns = readonly [string, string];

export const TABLE_COLUMNS = {
  overTemperature: ["temperature", "value"],
  amplitude: ["time", "factor"],
  curve: ["strain", "stress"],
  loops: ["plastic strain amplitude", "stress amplitude"],
  backStresses: ["C", "gamma"],
} as const satisfies Record<string, TableColumns>;

export interface TableOptions {
  columns?: TableColumns;
  /** Each second value is multiplied by it (a display unit into the stored one). */
  factor?: number;
  /**
   * Whether the first values must strictly increase. Back stresses are a sum of
   * terms in no order (a fit answers them largest first), so they do not.
   */
  increasing?: boolean;
}

export type TableResult = { points: [number, number][]; error: null } | { points: null; error: string };

const expected = (line: number, columns: TableColumns) =>
  "line " + line + ": expected \u201c" + columns.join(", ") + "\u201d";
const notIncreasing = (line: number, columns: TableColumns) =>
  "line " + line + ": the " + columns[0] + "s must increase";

/** A cell as a number: the whole cell must be one (a header word is not). */
function cellNumber(cell: string): number {
  return cell === "" ? NaN : Number(cell);
}

/**
 * A table typed or pasted as lines of two values. Spreadsheet cells (tabs or
 * semicolons between them) may write a decimal comma; otherwise blanks and
 * commas separate. Empty lines and "#" comments are skipped, and so are lines
 * that are not numbers before the first point (a header row).
 */
export function parseTable(text: string, options: TableOptions = {}): TableResult {
  const columns = options.columns ?? TABLE_COLUMNS.overTemperature;
  const factor = options.factor ?? 1;
  const increasing = options.increasing ?? true;
  const points: [number, number][] = [];
  const lines = text.split(/\r?\n/);
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i].trim();
    if (line === "" || line.startsWith("#")) continue;
    const spreadsheet = /[\t;]/.test(line);
    const cells = (
      spreadsheet ? line.split(/[\t;]+/).map((cell) => cell.trim().replace(",", ".")) : line.split(/[\s,]+/)
    ).filter((cell) => cell !== "");
    const values = cells.map(cellNumber);
    if (points.length === 0 && values.some((v) => Number.isNaN(v))) continue;
    if (values.length !== 2 || !values.every(Number.isFinite))
      return { points: null, error: expected(i + 1, columns) };
    if (increasing && points.length > 0 && !(values[0] > points[points.length - 1][0]))
      return { points: null, error: notIncreasing(i + 1, columns) };
    points.push([values[0], values[1] * factor]);
  }
  return { points, error: null };
}

/** A stored table as lines: the first value, ", " and the second divided by the factor to 6 significant digits. */
export function tableText(points: readonly (readonly number[])[], factor = 1): string {
  return points.map((p) => String(p[0]) + ", " + String(roundSignificant(p[1] / factor))).join("\n");
}

export function curveProblem(points: readonly [number, number][], youngs: number | undefined): string | null {
  if (youngs === undefined) return CURVE_TEXTS.needE;
  if (points.length < 2) return CURVE_TEXTS.twoPoints;
  if (points.some((p) => p[1] < 0)) return CURVE_TEXTS.stressesPositive;
  return null;
}

/** Plastic strains up to this count as the elastic line (the noise of typed values). */
export const ELASTIC_SLACK = 2e-5;

export const HARDENING_TEXTS = {
  belowElastic: (strain: number, stress: number) =>
    "the point (" +
    shown(strain) +
    ", " +
    shown(stress) +
    ") lies below the elastic line of the one before (strain - stress / E must grow)",
  noPlastic: "every point lies on the elastic line: the curve has no plastic part",
  softening: (stress: number) => "the stress falls to " + shown(stress) + " MPa (softening is not supported)",
} as const;

function shown(x: number): string {
  return String(roundSignificant(x));
}

/**
 * The true stress-strain curve: an engineering curve ends at its tensile
 * strength (the first point of the largest stress) and each point becomes
 * (ln(1 + e), s (1 + e)); a true or empty curve is used as it is.
 */
export function trueCurve(curve: {
  kind?: string | null;
  points: readonly (readonly [number, number])[];
}): [number, number][] {
  const points = curve.points.map(([e, s]) => [e, s] as [number, number]);
  if (curve.kind === "true" || points.length === 0) return points;
  let top = 0;
  points.forEach(([, s], i) => {
    if (s > points[top][1]) top = i;
  });
  return points.slice(0, top + 1).map(([e, s]) => [Math.log(1 + e), s * (1 + e)]);
}

/**
 * The hardening curve (plastic strain, stress) of a true curve at Young's
 * modulus E: the last elastic point with a positive stress is the initial
 * yield; the plastic points follow with a growing plastic strain and a stress
 * that never falls.
 */
export function hardeningCurve(
  truePoints: readonly (readonly [number, number])[],
  youngs: number,
): { points: [number, number][]; error: null } | { points: null; error: string } {
  let initialYield: number | null = null;
  const plastic: [number, number][] = [];
  for (const [strain, stress] of truePoints) {
    const p = strain - stress / youngs;
    if (plastic.length === 0 && p <= ELASTIC_SLACK) {
      if (stress > 0) initialYield = stress;
      continue;
    }
    const last = plastic.length > 0 ? plastic[plastic.length - 1][0] : 0;
    if (!(p > last)) return { points: null, error: HARDENING_TEXTS.belowElastic(strain, stress) };
    plastic.push([p, stress]);
  }
  if (plastic.length === 0) return { points: null, error: HARDENING_TEXTS.noPlastic };
  const points: [number, number][] =
    initialYield === null ? [[0, plastic[0][1]], ...plastic.slice(1)] : [[0, initialYield], ...plastic];
  for (let i = 1; i < points.length; i++)
    if (points[i][1] < points[i - 1][1])
      return { points: null, error: HARDENING_TEXTS.softening(points[i][1]) };
  return { points, error: null };
}

export const BILINEAR_END_STRAIN = 0.2;
export const DEFAULT_TANGENT = 2000;

/** Elastic to the yield strength, then the tangent modulus to 20 % strain; null when it cannot be made. */
export function bilinearCurve(
  youngs: number | undefined,
  yieldStrength: number | undefined,
  tangent: number,
): [number, number][] | null {
  if (youngs === undefined || yieldStrength === undefined) return null;
  if (!(youngs > 0 && yieldStrength > 0 && tangent >= 0 && tangent < youngs)) return null;
  const yieldStrain = yieldStrength / youngs;
  if (yieldStrain >= BILINEAR_END_STRAIN) return null;
  return [
    [0, 0],
    [yieldStrain, yieldStrength],
    [BILINEAR_END_STRAIN, yieldStrength + tangent * (BILINEAR_END_STRAIN - yieldStrain)],
  ];
}

/** C10 = G / 2 and D1 = 2 / K, to four significant digits; ν must be a Poisson's ratio. */
export function neoHookeFromENu(
  youngs: number | undefined,
  nu: number | undefined,
): { c10: number; d1: number } | { error: string } {
  if (youngs === undefined || nu === undefined || !(youngs > 0)) return { error: CURVE_TEXTS.needEAndNu };
  // ν = 0.5 would make K infinite and ν beyond it a negative D1: neither is a material.
  if (!(nu > -1 && nu < 0.5)) return { error: CURVE_TEXTS.poisson };
  const shear = youngs / (2 * (1 + nu));
  const bulk = youngs / (3 * (1 - 2 * nu));
  return { c10: Number(formatSignificant(shear / 2)), d1: Number(formatSignificant(2 / bulk)) };
}
