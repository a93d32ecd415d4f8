/** Tables and curves typed as lines, bilinear curves and the neo-Hooke constants. */
import { formatSignificant } from "./format";

export const CURVE_TEXTS = {
  twoPoints: "at least two points",
  stressesPositive: "the stresses must be >= 0",
  needE: "Young's modulus is needed first",
  poisson: "Poisson's ratio must be below 0.5 (and above -1)",
  needEAndNu: "Young's modulus and Poisson's ratio are needed first",
} as const;

/** Pairs from "a, b" lines; commas, semicolons, tabs or blanks separate, so pasted cells work. */
export function parsePairs(text: string): { points: [number, number][]; bad: number[] } {
  const points: [number, number][] = [];
  const bad: number[] = [];
  text.split(/\r?\n/).forEach((line, index) => {
    if (line.trim() === "") return;
    const cells = line
      .trim()
      .split(/[\s,;]+/)
      .map(Number);
    if (cells.length >= 2 && Number.isFinite(cells[0]) && Number.isFinite(cells[1]))
      points.push([cells[0], cells[1]]);
    else bad.push(index + 1);
  });
  return { points, bad };
}

export const pairsText = (points: readonly (readonly number[])[]): string =>
  points.map((p) => p.map((v) => String(v)).join(", ")).join("\n");

export function curveProblem(points: readonly [number, number][], youngs: number | undefined): string | null {
  if (youngs === undefined) return CURVE_TEXTS.needE;
  if (points.length < 2) return CURVE_TEXTS.twoPoints;
  if (points.some((p) => p[1] < 0)) return CURVE_TEXTS.stressesPositive;
  return null;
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
