import type { DocumentUnits } from "./document";

export type LengthUnit = "mm" | "cm" | "m" | "in";
export type AngleUnit = "deg" | "rad";
export type UnitName = LengthUnit | AngleUnit;

/** The document's display units: how a bare number is read next to a length or an angle. */
export interface Units {
  length: LengthUnit;
  angle: AngleUnit;
}

export const DEFAULT_UNITS: Readonly<Units> = Object.freeze({ length: "mm", angle: "deg" });

export interface Dimensions {
  L: number;
  A: number;
}

interface UnitInfo extends Dimensions {
  factor: number;
}

const LENGTH: Dimensions = { L: 1, A: 0 };
const ANGLE: Dimensions = { L: 0, A: 1 };
const PLAIN: Dimensions = { L: 0, A: 0 };

const UNIT_TABLE: ReadonlyMap<string, UnitInfo> = new Map<string, UnitInfo>([
  ["mm", { factor: 1, ...LENGTH }],
  ["cm", { factor: 10, ...LENGTH }],
  ["m", { factor: 1000, ...LENGTH }],
  ["in", { factor: 25.4, ...LENGTH }],
  ["deg", { factor: Math.PI / 180, ...ANGLE }],
  ["rad", { factor: 1, ...ANGLE }],
]);

export const UNIT_NAMES: readonly UnitName[] = ["mm", "cm", "m", "in", "deg", "rad"];

export const FUNCTION_NAMES = [
  "sin",
  "cos",
  "tan",
  "asin",
  "acos",
  "atan",
  "atan2",
  "sqrt",
  "abs",
  "min",
  "max",
] as const;
export type FunctionName = (typeof FUNCTION_NAMES)[number];

export const PI_NAME = "pi";

const FUNCTION_SET: ReadonlySet<string> = new Set(FUNCTION_NAMES);
const RESERVED: ReadonlySet<string> = new Set<string>([...UNIT_NAMES, ...FUNCTION_NAMES, PI_NAME]);

export function isUnitName(name: string): name is UnitName {
  return UNIT_TABLE.has(name);
}

export function isFunctionName(name: string): name is FunctionName {
  return FUNCTION_SET.has(name);
}

export function isReservedName(name: string): boolean {
  return RESERVED.has(name);
}

/** Factor into internal units (mm, rad); 1 for a name outside the table. */
export function unitFactor(unit: string): number {
  return UNIT_TABLE.get(unit)?.factor ?? 1;
}

/** Length and angle exponents of a unit; an absent unit is "mm", "" or an unknown name is a plain number. */
export function unitDimensions(unit?: string | null): Dimensions {
  const info = UNIT_TABLE.get(unit ?? "mm");
  return info ? { L: info.L, A: info.A } : { ...PLAIN };
}

function isLengthUnit(unit: unknown): unit is LengthUnit {
  return typeof unit === "string" && UNIT_TABLE.get(unit)?.L === 1;
}

function isAngleUnit(unit: unknown): unit is AngleUnit {
  return typeof unit === "string" && UNIT_TABLE.get(unit)?.A === 1;
}

/** DEFAULT_UNITS overlaid with the document's own units (fields it does not set keep the default). */
export function displayUnits(units?: DocumentUnits | null): Units {
  const length = units?.length;
  const angle = units?.angle;
  return {
    length: isLengthUnit(length) ? length : DEFAULT_UNITS.length,
    angle: isAngleUnit(angle) ? angle : DEFAULT_UNITS.angle,
  };
}

export function lengthFactor(units: Units): number {
  return unitFactor(units.length);
}

export function angleFactor(units: Units): number {
  return unitFactor(units.angle);
}
