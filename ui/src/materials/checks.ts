/** The checks a record passes before it is saved: errors block saving, warnings only inform. */
import {
  DENSITY,
  HARDNESS,
  PLAUSIBLE,
  POISSON,
  SHEAR,
  TENSILE,
  YIELD,
  YOUNGS,
  propertyAt,
  type MaterialProperty,
} from "./catalogue";
import { formatSignificant } from "./format";
import { MATERIAL_ID_RULE } from "./ids";
import { derivedTransverse, formatMaterialValue, getValue, storedNumber } from "./values";
import {
  ELASTIC_NAMES,
  STRENGTH_NAMES,
  type Elastic,
  type ElasticName,
  type Material,
  type MaterialIssue,
  type MaterialValue,
} from "./types";

export const CHECK_TEXTS = {
  nameRequired: "a name is required",
  idRule: "the id must be <scope>:<name> (lower-case letters, digits, '.', '_', '-')",
  positive: " must be positive",
  densityRequired: "every material needs a density",
  anisotropyNote: "say which direction the values are for (direction dependence)",
  poisson: "Poisson's ratio must be below 0.5 (and above -1)",
  yieldAboveTensile: "the yield strength must not exceed the tensile strength",
  elongation: "the elongation must not be negative",
  temperaturesIncrease: "the temperatures must increase",
  curveNeedsE: "a stress-strain curve needs Young's modulus",
  cyclicNeedsCurve: "cyclic hardening needs a stress-strain curve or a yield strength (its initial yield)",
  hyperelasticAlone: "a hyperelastic material has no stress-strain curve or cyclic hardening",
  glassAboveMelting: "the glass transition lies above the melting point",
  feaNeeds: "FEA needs Young's modulus and Poisson's ratio",
  transverseDerives: "a transversely isotropic material derives it (leave it out)",
  orthotropicNeeds: "an orthotropic material needs it",
  moduliPositive: "the moduli must be > 0",
  elasticCurve:
    "a direction-dependent material (elastic) has no stress-strain curve yet (Hill plasticity is not supported)",
} as const;

const POSITIVE = [
  DENSITY,
  YOUNGS,
  SHEAR,
  YIELD,
  TENSILE,
  HARDNESS,
  "thermal.conductivity",
  "thermal.specific_heat",
];
const SCALAR_GROUPS = ["physical", "mechanical", "thermal", "extra"] as const;

const SOURCE_NEEDS: Record<string, [field: string, text: string, ok?: (text: string) => boolean][]> = {
  STD: [
    ["standard", "the standard with its edition (e.g. EN 10025-2:2019)", (t) => /[:-]\d{4}/.test(t)],
    ["clause", "the clause / table"],
  ],
  SPEC: [
    ["url", "the datasheet URL"],
    ["date", "the retrieval date (YYYY-MM-DD)", (t) => /^\d{4}-\d{2}-\d{2}$/.test(t.trim())],
  ],
  REF: [["reference", "the reference"]],
  EST: [["note", "a note why it is an estimate"]],
};

const AXIS_LABELS: Record<ElasticName, string> = {
  e1: "E1",
  e2: "E2",
  e3: "E3",
  g12: "G12",
  g13: "G13",
  g23: "G23",
  nu12: "ν12",
  nu13: "ν13",
  nu23: "ν23",
  alpha1: "α1",
  alpha2: "α2",
  alpha3: "α3",
  k1: "k1",
  k2: "k2",
  k3: "k3",
};

function axisStoredUnit(name: ElasticName): string {
  if (name.startsWith("nu")) return "1";
  if (name.startsWith("alpha")) return "1/K";
  if (name.startsWith("k")) return "W/(m K)";
  return "MPa";
}

function isValue(value: unknown): value is MaterialValue {
  return typeof value === "object" && value !== null && typeof (value as MaterialValue).value === "number";
}

function label(path: string): string {
  return propertyAt(path)?.label ?? path;
}

/** Display units chosen per property path; absent ones use the catalogue's display unit. */
export type DisplayUnits = ReadonlyMap<string, string>;

export function checkMaterial(material: Material, units: DisplayUnits = new Map()): MaterialIssue[] {
  const issues: MaterialIssue[] = [];
  const error = (path: string, message: string) => issues.push({ path, level: "error", message });
  const warn = (path: string, message: string) => issues.push({ path, level: "warning", message });
  const num = (path: string) => storedNumber(material, path);
  const shown = (property: MaterialProperty, stored: number) =>
    formatMaterialValue(property, stored, units.get(property.path));
  const sources = material.sources ?? {};
  const sourceKnown = (id: string | null | undefined) =>
    id === null || id === undefined || Object.hasOwn(sources, id);

  if (typeof material.name !== "string" || material.name.trim() === "")
    error("name", CHECK_TEXTS.nameRequired);
  if (typeof material.id !== "string" || !MATERIAL_ID_RULE.test(material.id)) error("id", CHECK_TEXTS.idRule);

  for (const path of POSITIVE) {
    const value = num(path);
    if (value !== undefined && !(value > 0)) error(path, label(path) + CHECK_TEXTS.positive);
  }
  if (getValue(material, DENSITY) === undefined) error(DENSITY, CHECK_TEXTS.densityRequired);
  if (material.anisotropy && (material.anisotropy.note ?? "").trim() === "") {
    error("anisotropy", CHECK_TEXTS.anisotropyNote);
  }
  const nu = num(POISSON);
  if (nu !== undefined && !(nu > -1 && nu < 0.5)) error(POISSON, CHECK_TEXTS.poisson);
  const yieldStrength = num(YIELD);
  const tensile = num(TENSILE);
  if (yieldStrength !== undefined && tensile !== undefined && yieldStrength > tensile) {
    error(YIELD, CHECK_TEXTS.yieldAboveTensile);
  }
  const elongation = num("mechanical.elongation");
  if (elongation !== undefined && elongation < 0) error("mechanical.elongation", CHECK_TEXTS.elongation);

  const valueEntries: [string, MaterialValue][] = [];
  for (const group of SCALAR_GROUPS) {
    const values = material[group];
    if (typeof values !== "object" || values === null) continue;
    for (const [name, value] of Object.entries(values)) {
      if (isValue(value)) valueEntries.push([group + "." + name, value]);
    }
  }
  for (const [group, names] of [
    ["elastic", ELASTIC_NAMES],
    ["strength", STRENGTH_NAMES],
  ] as const) {
    const values = material[group] as Record<string, unknown> | null | undefined;
    for (const name of names) {
      const value = values?.[name];
      if (isValue(value)) valueEntries.push([group + "." + name, value]);
    }
  }
  for (const [path, value] of valueEntries) {
    if (!sourceKnown(value.source)) error(path, 'unknown source "' + value.source + '"');
    const property = propertyAt(path);
    if (property === undefined || path.startsWith("elastic.") || path.startsWith("strength.")) continue;
    if (!property.units.some((u) => u.id === value.unit)) {
      const expected = property.scales ? property.scales.join(" / ") : property.units[0].id;
      error(path, "unit " + value.unit + ", expected " + expected);
    }
  }

  for (const [id, source] of Object.entries(sources)) {
    const needs = Object.hasOwn(SOURCE_NEEDS, source.tag) ? SOURCE_NEEDS[source.tag] : [];
    const missing = needs
      .filter(([field, , ok]) => {
        const text = (source as unknown as Record<string, unknown>)[field];
        if (typeof text !== "string" || text.trim() === "") return true;
        return ok !== undefined && !ok(text);
      })
      .map(([, text]) => text);
    if (missing.length > 0) {
      error("sources." + id, "the " + source.tag + ' source "' + id + '" needs ' + missing.join(", "));
    }
  }

  (material.temperature_tables ?? []).forEach((table, i) => {
    const path = "temperature_tables." + i;
    if (!sourceKnown(table.source)) error(path, 'unknown source "' + table.source + '"');
    const points = table.points ?? [];
    if (points.some((p, k) => k > 0 && !(p[0] > points[k - 1][0])))
      error(path, CHECK_TEXTS.temperaturesIncrease);
  });
  (material.section_tables ?? []).forEach((table, i) => {
    if (!sourceKnown(table.source)) error("section_tables." + i, 'unknown source "' + table.source + '"');
  });
  const curves = material.stress_strain ?? [];
  curves.forEach((curve, i) => {
    if (!sourceKnown(curve.source)) error("stress_strain." + i, 'unknown source "' + curve.source + '"');
  });

  const youngs = num(YOUNGS);
  if (curves.length > 0 && youngs === undefined) error(YOUNGS, CHECK_TEXTS.curveNeedsE);
  if (material.cyclic && curves.length === 0 && yieldStrength === undefined) {
    error("cyclic", CHECK_TEXTS.cyclicNeedsCurve);
  }
  if (material.hyperelastic && (curves.length > 0 || material.cyclic)) {
    error("hyperelastic", CHECK_TEXTS.hyperelasticAlone);
  }

  const step = material.category?.[0];
  const ranges = step === undefined ? undefined : PLAUSIBLE.get(step);
  if (step !== undefined && ranges !== undefined) {
    for (const [path, [low, high]] of ranges) {
      const value = num(path);
      const property = propertyAt(path);
      if (value === undefined || property === undefined || (value >= low && value <= high)) continue;
      const unit = units.get(path) ?? property.display;
      const bound = (x: number) => formatMaterialValue(property, x, unit).split(" ")[0];
      warn(
        path,
        shown(property, value) +
          " is unusual for " +
          step +
          " (expected " +
          bound(low) +
          " to " +
          bound(high) +
          ")",
      );
    }
  }
  const shear = num(SHEAR);
  if (youngs !== undefined && shear !== undefined && nu !== undefined && nu > -1) {
    const isotropic = youngs / (2 * (1 + nu));
    if (Math.abs(shear - isotropic) > 0.15 * Math.abs(isotropic)) {
      const property = propertyAt(SHEAR) as MaterialProperty;
      warn(
        SHEAR,
        "G differs from E / (2 (1 + ν)) = " +
          shown(property, isotropic) +
          " by more than 15 % (anisotropic?)",
      );
    }
  }
  const glass = num("thermal.glass_transition");
  const melting = num("thermal.melting_point");
  if (glass !== undefined && melting !== undefined && glass >= melting) {
    warn("thermal.glass_transition", CHECK_TEXTS.glassAboveMelting);
  }
  if (youngs === undefined || nu === undefined) warn(YOUNGS, CHECK_TEXTS.feaNeeds);

  if (material.elastic) checkAxes(material.elastic, curves.length > 0, error);
  checkAxisStrengths(material, error);

  const seen = new Set<string>();
  return issues.filter((issue) => {
    const key = issue.path + "\u0001" + issue.level + "\u0001" + issue.message;
    if (seen.has(key)) return false;
    seen.add(key);
    return true;
  });
}

function checkAxes(
  elastic: Elastic,
  hasCurves: boolean,
  error: (path: string, message: string) => void,
): void {
  let failed = false;
  const fail = (path: string, message: string) => {
    failed = true;
    error(path, message);
  };
  const has = (name: ElasticName) => isValue(elastic[name]);
  for (const name of ELASTIC_NAMES) {
    const value = elastic[name];
    if (isValue(value) && value.unit !== axisStoredUnit(name)) {
      fail("elastic." + name, "unit " + value.unit + ", expected " + axisStoredUnit(name));
    }
  }
  const orthotropic = elastic.kind === "orthotropic";
  if (!orthotropic) {
    for (const name of ["e3", "g13", "g23", "nu13", "alpha3", "k3"] as const) {
      if (has(name)) fail("elastic." + name, CHECK_TEXTS.transverseDerives);
    }
  } else {
    for (const name of ["e3", "g13", "g23", "nu13"] as const) {
      if (!has(name)) fail("elastic." + name, CHECK_TEXTS.orthotropicNeeds);
    }
  }
  const thermalGroups: ElasticName[][] = orthotropic
    ? [
        ["alpha1", "alpha2", "alpha3"],
        ["k1", "k2", "k3"],
      ]
    : [
        ["alpha1", "alpha2"],
        ["k1", "k2"],
      ];
  for (const group of thermalGroups) {
    const given = group.filter(has).length;
    if (given > 0 && given < group.length) {
      fail(
        "elastic." + group[0],
        "give " + group.map((name) => AXIS_LABELS[name]).join(", ") + " together (or none)",
      );
    }
  }
  const core: ElasticName[] = ["e1", "e2", "g12", "nu12", "nu23"];
  const complete =
    core.every(has) && (!orthotropic || ["e3", "g13", "g23", "nu13"].every((n) => has(n as ElasticName)));
  if (!failed && complete) {
    const v = (name: ElasticName) => (elastic[name] as MaterialValue).value;
    const derived = derivedTransverse(elastic);
    const e1 = v("e1");
    const e2 = v("e2");
    const e3 = derived ? derived.e3 : v("e3");
    const g12 = v("g12");
    const g13 = derived ? derived.g13 : v("g13");
    const g23 = derived ? derived.g23 : v("g23");
    const nu12 = v("nu12");
    const nu13 = derived ? derived.nu13 : v("nu13");
    const nu23 = v("nu23");
    if (![e1, e2, e3, g12, g13, g23].every((m) => Number.isFinite(m) && m > 0)) {
      error("elastic", CHECK_TEXTS.moduliPositive);
    } else {
      const pairs: [ElasticName, string, number, number][] = [
        ["nu12", "√(E1 / E2)", e1, e2],
        ["nu13", "√(E1 / E3)", e1, e3],
        ["nu23", "√(E2 / E3)", e2, e3],
      ];
      for (const [name, text, ei, ej] of pairs) {
        if (!orthotropic && name === "nu13") continue;
        const value = name === "nu13" ? nu13 : v(name);
        const bound = Math.sqrt(ei / ej);
        if (!(Math.abs(value) < bound)) {
          const sub = name.slice(2);
          error("elastic." + name, "|ν" + sub + "| must be below " + text + " = " + formatSignificant(bound));
        }
      }
      const nu21 = (nu12 * e2) / e1;
      const nu31 = (nu13 * e3) / e1;
      const nu32 = (nu23 * e3) / e2;
      const det = 1 - nu12 * nu21 - nu23 * nu32 - nu13 * nu31 - 2 * nu21 * nu32 * nu13;
      if (!(det > 0)) {
        error(
          "elastic",
          "the Poisson's ratios make no stable material (det = " + formatSignificant(det) + ", must be > 0)",
        );
      }
    }
  }
  if (hasCurves) error("stress_strain", CHECK_TEXTS.elasticCurve);
}

function checkAxisStrengths(material: Material, error: (path: string, message: string) => void): void {
  const strength = material.strength;
  if (!strength) return;
  for (const name of STRENGTH_NAMES) {
    const value = strength[name];
    if (!isValue(value)) continue;
    const path = "strength." + name;
    if (value.unit !== "MPa") error(path, "unit " + value.unit + ", expected 'MPa'");
    else if (!(value.value > 0)) error(path, path + " must be > 0");
  }
}
