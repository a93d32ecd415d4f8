/** The property catalogue: labels, sections, display units and the factors to each stored unit. */

export interface UnitChoice {
  id: string;
  label: string;
  /** Multiplies a shown value into the stored unit. */
  factor: number;
  offset?: number;
}

export type SectionId = "physical" | "mechanical" | "strength" | "thermal" | "elastic" | "axis_strength";

export interface MaterialProperty {
  path: string;
  label: string;
  section: SectionId;
  display: string;
  units: readonly UnitChoice[];
  /** Hardness only: the unit names a scale and nothing converts. */
  scales?: readonly string[];
  hint?: string;
}

export const HARDNESS = "mechanical.hardness";
export const DENSITY = "physical.density";
export const YOUNGS = "mechanical.youngs_modulus";
export const POISSON = "mechanical.poisson_ratio";
export const SHEAR = "mechanical.shear_modulus";
export const YIELD = "mechanical.yield_strength";
export const TENSILE = "mechanical.tensile_strength";

const STRESSES: readonly UnitChoice[] = [
  { id: "MPa", label: "MPa", factor: 1 },
  { id: "GPa", label: "GPa", factor: 1000 },
  { id: "N/mm2", label: "N/mm²", factor: 1 },
  { id: "ksi", label: "ksi", factor: 6.894757 },
  { id: "psi", label: "psi", factor: 0.006894757 },
];
const MODULI: readonly UnitChoice[] = [...STRESSES, { id: "Msi", label: "Msi", factor: 6894.757 }];
const RATIO: readonly UnitChoice[] = [{ id: "1", label: "–", factor: 1 }];
const EXPANSION: readonly UnitChoice[] = [
  { id: "1/K", label: "1/K", factor: 1 },
  { id: "um/(m K)", label: "µm/(m K)", factor: 1e-6 },
  { id: "uin/(in F)", label: "µin/(in °F)", factor: 1.8e-6 },
];
const CONDUCTIVITY: readonly UnitChoice[] = [
  { id: "W/(m K)", label: "W/(m K)", factor: 1 },
  { id: "BTU/(h ft F)", label: "BTU/(h ft °F)", factor: 1.730735 },
];
const TEMPERATURES: readonly UnitChoice[] = [
  { id: "degC", label: "°C", factor: 1 },
  { id: "K", label: "K", factor: 1, offset: -273.15 },
  { id: "degF", label: "°F", factor: 5 / 9, offset: -160 / 9 },
];
const DENSITIES: readonly UnitChoice[] = [
  { id: "g/cm^3", label: "g/cm³", factor: 1 },
  { id: "kg/m^3", label: "kg/m³", factor: 0.001 },
  { id: "lb/in^3", label: "lb/in³", factor: 27.679905 },
  { id: "lb/ft^3", label: "lb/ft³", factor: 0.016018463 },
];
const HARDNESS_SCALES = ["HB", "HV", "HRC", "HRB", "Shore A", "Shore D"] as const;

const DERIVED_HINT = "orthotropic only; transversely isotropic derives it";
const THERMAL_TOGETHER = "optional; give the thermal values together (or none)";

function prop(
  path: string,
  label: string,
  section: SectionId,
  display: string,
  units: readonly UnitChoice[],
  hint?: string,
): MaterialProperty {
  return hint === undefined
    ? { path, label, section, display, units }
    : { path, label, section, display, units, hint };
}

export const PROPERTIES: readonly MaterialProperty[] = [
  prop(DENSITY, "Density", "physical", "g/cm^3", DENSITIES),
  prop(YOUNGS, "Young's modulus E", "mechanical", "GPa", MODULI),
  prop(POISSON, "Poisson's ratio ν", "mechanical", "1", RATIO),
  prop(SHEAR, "Shear modulus G", "mechanical", "GPa", MODULI),
  {
    path: HARDNESS,
    label: "Hardness",
    section: "mechanical",
    display: "HB",
    units: HARDNESS_SCALES.map((id) => ({ id, label: id, factor: 1 })),
    scales: HARDNESS_SCALES,
  },
  prop(
    YIELD,
    "Yield strength Rₑ / R_p0.2",
    "strength",
    "MPa",
    STRESSES,
    "empty for brittle materials (no FEA safety factor)",
  ),
  prop(TENSILE, "Tensile strength R_m", "strength", "MPa", STRESSES),
  prop("mechanical.elongation", "Elongation at break A", "strength", "%", [
    { id: "%", label: "%", factor: 1 },
  ]),
  prop("thermal.conductivity", "Conductivity k", "thermal", "W/(m K)", CONDUCTIVITY),
  prop("thermal.expansion", "Expansion α", "thermal", "um/(m K)", EXPANSION),
  prop("thermal.specific_heat", "Specific heat c_p", "thermal", "J/(kg K)", [
    { id: "J/(kg K)", label: "J/(kg K)", factor: 1 },
    { id: "kJ/(kg K)", label: "kJ/(kg K)", factor: 1000 },
    { id: "BTU/(lb F)", label: "BTU/(lb °F)", factor: 4186.8 },
  ]),
  prop("thermal.melting_point", "Melting point (solidus)", "thermal", "degC", TEMPERATURES),
  prop("thermal.glass_transition", "Glass transition T_g", "thermal", "degC", TEMPERATURES),
  prop("elastic.e1", "E1 (along fibres / grain / rolling)", "elastic", "GPa", MODULI),
  prop("elastic.e2", "E2 (across)", "elastic", "GPa", MODULI),
  prop("elastic.e3", "E3", "elastic", "GPa", MODULI, DERIVED_HINT + " (= E2)"),
  prop("elastic.g12", "G12", "elastic", "GPa", MODULI),
  prop("elastic.g13", "G13", "elastic", "GPa", MODULI, DERIVED_HINT + " (= G12)"),
  prop("elastic.g23", "G23", "elastic", "GPa", MODULI, DERIVED_HINT),
  prop("elastic.nu12", "ν12", "elastic", "1", RATIO),
  prop("elastic.nu13", "ν13", "elastic", "1", RATIO, DERIVED_HINT + " (= ν12)"),
  prop("elastic.nu23", "ν23", "elastic", "1", RATIO),
  prop("elastic.alpha1", "α1", "elastic", "um/(m K)", EXPANSION, THERMAL_TOGETHER),
  prop("elastic.alpha2", "α2", "elastic", "um/(m K)", EXPANSION),
  prop(
    "elastic.alpha3",
    "α3",
    "elastic",
    "um/(m K)",
    EXPANSION,
    "orthotropic only; required together with α1, α2",
  ),
  prop("elastic.k1", "k1", "elastic", "W/(m K)", CONDUCTIVITY, THERMAL_TOGETHER),
  prop("elastic.k2", "k2", "elastic", "W/(m K)", CONDUCTIVITY),
  prop(
    "elastic.k3",
    "k3",
    "elastic",
    "W/(m K)",
    CONDUCTIVITY,
    "orthotropic only; required together with k1, k2",
  ),
  prop("strength.xt", "Xt (tension along 1)", "axis_strength", "MPa", STRESSES),
  prop("strength.xc", "Xc (compression along 1)", "axis_strength", "MPa", STRESSES),
  prop("strength.yt", "Yt (tension along 2)", "axis_strength", "MPa", STRESSES),
  prop("strength.yc", "Yc (compression along 2)", "axis_strength", "MPa", STRESSES),
  prop("strength.zt", "Zt (tension along 3)", "axis_strength", "MPa", STRESSES),
  prop("strength.zc", "Zc (compression along 3)", "axis_strength", "MPa", STRESSES),
  prop("strength.s12", "S12 (in-plane shear)", "axis_strength", "MPa", STRESSES),
  prop("strength.s13", "S13 (interlaminar / rolling shear)", "axis_strength", "MPa", STRESSES),
  prop("strength.s23", "S23 (interlaminar / rolling shear)", "axis_strength", "MPa", STRESSES),
];

const BY_PATH = new Map(PROPERTIES.map((p) => [p.path, p]));

export function propertyAt(path: string): MaterialProperty | undefined {
  return BY_PATH.get(path);
}

/** The unit every value of the property is written in. */
export function storedUnit(property: MaterialProperty): string {
  return property.units[0].id;
}

/** A unit choice of the property; an unknown id means the stored unit. */
export function unitOf(property: MaterialProperty, unitId: string | null | undefined): UnitChoice {
  return property.units.find((u) => u.id === unitId) ?? property.units[0];
}

export const SECTIONS: readonly { id: SectionId; label: string }[] = [
  { id: "physical", label: "Physical" },
  { id: "mechanical", label: "Mechanical" },
  { id: "strength", label: "Strength" },
  { id: "thermal", label: "Thermal" },
  { id: "elastic", label: "Elastic (axes)" },
  { id: "axis_strength", label: "Strength (axes)" },
];

export function propertiesOf(section: SectionId): MaterialProperty[] {
  return PROPERTIES.filter((p) => p.section === section);
}

export interface TableProperty {
  property: string;
  label: string;
  /** The unit the table is stored in ("1" when it has none). */
  unit: string;
  /** The unit it is shown in, and the factor from shown to stored. */
  shownUnit: string;
  scale: number;
}

export const TABLE_PROPERTIES: readonly TableProperty[] = [
  { property: YOUNGS, label: "E(T)", unit: "MPa", shownUnit: "MPa", scale: 1 },
  { property: POISSON, label: "ν(T)", unit: "1", shownUnit: "", scale: 1 },
  { property: YIELD, label: "Yield(T)", unit: "MPa", shownUnit: "MPa", scale: 1 },
  {
    property: "thermal.conductivity",
    label: "Conductivity(T)",
    unit: "W/(m K)",
    shownUnit: "W/(m K)",
    scale: 1,
  },
  {
    property: "thermal.expansion",
    label: "Expansion(T), secant",
    unit: "1/K",
    shownUnit: "µm/(m K)",
    scale: 1e-6,
  },
];

type Range = readonly [number, number];

/** Plausible stored values by a record's first category step; a value outside is worth a warning. */
const PLAUSIBLE_BY_STEP: Readonly<Record<string, Readonly<Record<string, Range>>>> = {
  metal: {
    [DENSITY]: [1.5, 22.6],
    [YOUNGS]: [10_000, 450_000],
    [YIELD]: [10, 3_000],
    [TENSILE]: [20, 3_500],
    "thermal.conductivity": [1, 430],
    "thermal.expansion": [1e-6, 35e-6],
    "thermal.specific_heat": [100, 2_000],
    "thermal.melting_point": [150, 3_500],
  },
  polymer: {
    [DENSITY]: [0.8, 2.3],
    [YOUNGS]: [10, 40_000],
    [YIELD]: [1, 300],
    [TENSILE]: [1, 400],
    "thermal.conductivity": [0.05, 5],
    "thermal.expansion": [1e-5, 3e-4],
    "thermal.specific_heat": [800, 2_500],
    "thermal.glass_transition": [-130, 420],
  },
  elastomer: {
    [DENSITY]: [0.85, 2.2],
    [YOUNGS]: [0.1, 200],
    [TENSILE]: [0.5, 60],
    "thermal.expansion": [5e-5, 4e-4],
  },
  ceramic: {
    [DENSITY]: [1.8, 16],
    [YOUNGS]: [20_000, 700_000],
    "thermal.conductivity": [0.5, 400],
    "thermal.expansion": [1e-7, 2e-5],
  },
  composite: { [DENSITY]: [1.1, 2.6], [YOUNGS]: [3_000, 400_000] },
  wood: { [DENSITY]: [0.1, 1.4], [YOUNGS]: [500, 30_000] },
};

/** Keyed by a category text from a record, so a Map: "constructor" is just an unknown step. */
export const PLAUSIBLE: ReadonlyMap<string, ReadonlyMap<string, Range>> = new Map(
  Object.entries(PLAUSIBLE_BY_STEP).map(([step, ranges]) => [step, new Map(Object.entries(ranges))]),
);
