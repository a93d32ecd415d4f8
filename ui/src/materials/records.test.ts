import { describe, expect, it } from "vitest";
import { propertyAt, type MaterialProperty } from "./catalogue";
import { checkMaterial } from "./checks";
import { formatSignificant } from "./format";
import { duplicateMaterial, materialIdFor, nameSlug, newMaterial } from "./ids";
import { categoryTree, filterMatches, searchMatches } from "./search";
import type { Elastic, Material, MaterialRow } from "./types";
import {
  derivedTransverse,
  formatMaterialValue,
  fromStored,
  getValue,
  setElasticKind,
  setTypedValue,
  storedNumber,
  toStored,
} from "./values";

const property = (path: string) => propertyAt(path) as MaterialProperty;
const value = (v: number, unit: string, source = "user") => ({ value: v, unit, source });

function metal(extra: Partial<Material> = {}): Material {
  return {
    id: "user:steel",
    name: "Steel",
    category: ["metal", "steel"],
    sources: { user: { tag: "USER" } },
    physical: { density: value(7.85, "g/cm^3") },
    mechanical: { youngs_modulus: value(200_000, "MPa"), poisson_ratio: value(0.3, "1") },
    ...extra,
  };
}

const messages = (material: Material) =>
  checkMaterial(material).map((i) => `${i.level} ${i.path}: ${i.message}`);

describe("unit conversions", () => {
  it.each([
    ["mechanical.youngs_modulus", 200, "GPa", 200_000],
    ["thermal.melting_point", 77, "degF", 25],
    ["thermal.melting_point", 25, "K", -248.15],
    ["mechanical.hardness", 45, "HRC", 45],
    ["physical.density", 7.85, "nonsense", 7.85],
  ])("%s: %d %s is stored as %d", (path, shown, unit, stored) => {
    expect(toStored(property(path), shown, unit)).toBeCloseTo(stored, 9);
  });

  it.each([
    ["mechanical.youngs_modulus", 200_000, "GPa", 200],
    ["mechanical.youngs_modulus", 200_000, "ksi", 29007.5],
    ["physical.density", 7.85, "lb/in^3", 0.283599],
    ["thermal.melting_point", 25, "degF", 77],
    ["thermal.expansion", 12e-6, "um/(m K)", 12],
  ])("%s: stored %d reads as %d in %s", (path, stored, unit, shown) => {
    expect(fromStored(property(path), stored, unit)).toBe(shown);
  });

  it.each([
    [29007.547, "29010"],
    [-0.512, "-0.512"],
    [200, "200"],
    [1.2e-7, "0.00000012"],
    [3.14159e22, "31420000000000000000000"],
    [0, "0"],
  ])("four significant digits of %d read %s", (x, text) => {
    expect(formatSignificant(x)).toBe(text);
  });

  it.each([
    [property("mechanical.youngs_modulus"), 200_000, undefined, "200 GPa", undefined],
    [property("mechanical.youngs_modulus"), 200_000, "ksi", "29010 ksi", undefined],
    [property("mechanical.poisson_ratio"), 0.3, undefined, "0.3", undefined],
    [property("mechanical.hardness"), 180, "HV", "180 HV", undefined],
    [property("thermal.melting_point"), 25, "degF", "77 °F", undefined],
    [null, 12.34567, undefined, "12.35", undefined],
    [null, 12.34567, undefined, "12.35 kg", "kg"],
  ])("formats %o", (prop, stored, unit, text, storedUnit) => {
    expect(formatMaterialValue(prop, stored, unit, storedUnit)).toBe(text);
  });
});

describe("a value that arrives in another unit of its property", () => {
  // E written as 200 GPa by an import: everything must read it as 200000 MPa.
  const mixed = metal({
    mechanical: {
      youngs_modulus: value(200, "GPa"),
      poisson_ratio: value(0.3, "1"),
      shear_modulus: value(50, "GPa"),
    },
  });

  it("reads in the stored unit for display, ranges and the G check", () => {
    expect(storedNumber(mixed, "mechanical.youngs_modulus")).toBe(200_000);
    const e = storedNumber(mixed, "mechanical.youngs_modulus") as number;
    expect(formatMaterialValue(property("mechanical.youngs_modulus"), e)).toBe("200 GPa");
    const found = messages(mixed);
    expect(found.filter((m) => m.includes("unusual"))).toEqual([]);
    expect(found).toContain(
      "warning mechanical.shear_modulus: G differs from E / (2 (1 + ν)) = 76.92 GPa by more than 15 % (anisotropic?)",
    );
  });

  it("is written back in the stored unit when the user retypes it", () => {
    const retyped = setTypedValue(
      mixed,
      "mechanical.youngs_modulus",
      toStored(property("mechanical.youngs_modulus"), 210, "GPa"),
    );
    expect(getValue(retyped, "mechanical.youngs_modulus")).toMatchObject({ value: 210_000, unit: "MPa" });
  });
});

describe("ids", () => {
  it.each([
    ["Steel S235JR", [], "user:steel-s235jr"],
    ["Steel S235JR", ["user:steel-s235jr"], "user:steel-s235jr-2"],
    ["Steel S235JR", ["user:steel-s235jr", "user:steel-s235jr-2"], "user:steel-s235jr-3"],
    ["  ", [], "user:material"],
    ["..AlMg3 (H111)..", [], "user:almg3-h111"],
    ["PA 6.6", [], "user:pa-6.6"],
  ])("%j with %j taken gets %s", (name, taken, id) => {
    expect(materialIdFor("user", name, taken)).toBe(id);
  });

  it("keeps room for a suffix within the 63 characters", () => {
    expect(nameSlug("x".repeat(100))).toHaveLength(58);
  });

  it("makes new records with a user-sourced density and duplicates without backend bookkeeping", () => {
    const made = newMaterial("doc:new-material", "New material", ["metal"]);
    expect(made).toEqual({
      id: "doc:new-material",
      name: "New material",
      category: ["metal"],
      sources: { user: { tag: "USER" } },
      physical: { density: { value: 1, unit: "g/cm^3", source: "user" } },
    });
    expect(checkMaterial(made).filter((i) => i.level === "error")).toEqual([]);
    const copy = duplicateMaterial({ ...made, legacy_keys: ["steel"], version: 3 }, "doc:other");
    expect(copy).not.toHaveProperty("legacy_keys");
    expect(copy).not.toHaveProperty("version");
    expect(copy.name).toBe("New material (copy)");
  });
});

describe("typed values", () => {
  it("never removes the density or the core axis constants, and removes others", () => {
    const m = metal();
    expect(getValue(setTypedValue(m, "physical.density", null), "physical.density")).toBeDefined();
    const axes = setElasticKind(m, "transversely_isotropic");
    expect(getValue(setTypedValue(axes, "elastic.e1", null), "elastic.e1")).toBeDefined();
    expect(
      getValue(setTypedValue(m, "mechanical.poisson_ratio", null), "mechanical.poisson_ratio"),
    ).toBeUndefined();
  });

  it("gives a value from another source the user's source, creating user2 when user is taken", () => {
    const m = metal({
      sources: { user: { tag: "REF", reference: "handbook" } },
      mechanical: { youngs_modulus: value(200_000, "MPa") },
    });
    const next = setTypedValue(m, "mechanical.youngs_modulus", 210_000);
    expect(getValue(next, "mechanical.youngs_modulus")?.source).toBe("user2");
    expect(next.sources?.user2).toEqual({ tag: "USER" });
  });

  it("writes hardness on the given scale", () => {
    const next = setTypedValue(metal(), "mechanical.hardness", 45, "HRC");
    expect(getValue(next, "mechanical.hardness")).toMatchObject({ value: 45, unit: "HRC" });
  });

  it("switching the kind keeps what the kind can hold", () => {
    const ortho: Material = metal({
      elastic: {
        kind: "orthotropic",
        e1: value(10, "MPa"),
        e3: value(5, "MPa"),
        alpha1: value(1e-6, "1/K"),
        k3: value(1, "W/(m K)"),
      },
    });
    const elastic = setElasticKind(ortho, "transversely_isotropic").elastic as Elastic;
    expect(Object.keys(elastic).sort()).toEqual(["alpha1", "e1", "e2", "g12", "kind", "nu12", "nu23"]);
    expect(elastic.e2).toEqual({ value: 0, unit: "MPa", source: "user" });
    expect(setElasticKind(ortho, null)).not.toHaveProperty("elastic");
  });

  it("derives the transverse constants", () => {
    const elastic: Elastic = {
      kind: "transversely_isotropic",
      e1: value(140_000, "MPa"),
      e2: value(10_000, "MPa"),
      g12: value(5_000, "MPa"),
      nu12: value(0.3, "1"),
      nu23: value(0.4, "1"),
    };
    const derived = derivedTransverse(elastic);
    expect(derived?.e3).toBe(10_000);
    expect(derived?.g13).toBe(5_000);
    expect(derived?.g23).toBeCloseTo(3571.43, 2);
    expect(derived?.nu13).toBe(0.3);
  });
});

const axes = (
  kind: Elastic["kind"],
  e1: number,
  e2: number,
  nu: number,
  more: Partial<Elastic> = {},
): Elastic => ({
  kind,
  e1: value(e1, "MPa"),
  e2: value(e2, "MPa"),
  g12: value(500, "MPa"),
  nu12: value(nu, "1"),
  nu23: value(nu, "1"),
  ...more,
});

describe("checkMaterial", () => {
  it.each<[string, Partial<Material>, string]>([
    ["a blank name", { name: " " }, "error name: a name is required"],
    [
      "a bad id",
      { id: "steel" },
      "error id: the id must be <scope>:<name> (lower-case letters, digits, '.', '_', '-')",
    ],
    [
      "a zero density",
      { physical: { density: value(0, "g/cm^3") } },
      "error physical.density: Density must be positive",
    ],
    ["no density", { physical: {} }, "error physical.density: every material needs a density"],
    [
      "an anisotropy without a note",
      { anisotropy: { kind: "orthotropic", note: " " } },
      "error anisotropy: say which direction the values are for (direction dependence)",
    ],
    [
      "ν 0.5",
      { mechanical: { youngs_modulus: value(200_000, "MPa"), poisson_ratio: value(0.5, "1") } },
      "error mechanical.poisson_ratio: Poisson's ratio must be below 0.5 (and above -1)",
    ],
    [
      "yield above tensile",
      {
        mechanical: {
          youngs_modulus: value(200_000, "MPa"),
          poisson_ratio: value(0.3, "1"),
          yield_strength: value(400, "MPa"),
          tensile_strength: value(300, "MPa"),
        },
      },
      "error mechanical.yield_strength: the yield strength must not exceed the tensile strength",
    ],
    [
      "a negative elongation",
      {
        mechanical: {
          youngs_modulus: value(200_000, "MPa"),
          poisson_ratio: value(0.3, "1"),
          elongation: value(-1, "%"),
        },
      },
      "error mechanical.elongation: the elongation must not be negative",
    ],
    [
      "an unknown source",
      { physical: { density: value(7.85, "g/cm^3", "book") } },
      'error physical.density: unknown source "book"',
    ],
    [
      "a unit outside the property's",
      { physical: { density: value(7.85, "kg/l") } },
      "error physical.density: unit kg/l, expected g/cm^3",
    ],
    [
      "a hardness unit outside the scales",
      {
        mechanical: {
          youngs_modulus: value(200_000, "MPa"),
          poisson_ratio: value(0.3, "1"),
          hardness: value(5, "Mohs"),
        },
      },
      "error mechanical.hardness: unit Mohs, expected HB / HV / HRC / HRB / Shore A / Shore D",
    ],
    [
      "a standard without its edition",
      { sources: { user: { tag: "USER" }, en: { tag: "STD", standard: "EN 10025-2" } } },
      'error sources.en: the STD source "en" needs the standard with its edition (e.g. EN 10025-2:2019), the clause / table',
    ],
    [
      "a datasheet without a proper date",
      {
        sources: { user: { tag: "USER" }, ds: { tag: "SPEC", url: "https://example.org", date: "May 2024" } },
      },
      'error sources.ds: the SPEC source "ds" needs the retrieval date (YYYY-MM-DD)',
    ],
    [
      "a reference without its text",
      { sources: { user: { tag: "USER" }, r: { tag: "REF" } } },
      'error sources.r: the REF source "r" needs the reference',
    ],
    [
      "an estimate without a note",
      { sources: { user: { tag: "USER" }, e: { tag: "EST" } } },
      'error sources.e: the EST source "e" needs a note why it is an estimate',
    ],
    [
      "temperatures out of order",
      {
        temperature_tables: [
          {
            property: "mechanical.youngs_modulus",
            unit: "MPa",
            source: "user",
            points: [
              [20, 1],
              [20, 2],
            ],
          },
        ],
      },
      "error temperature_tables.0: the temperatures must increase",
    ],
    [
      "a curve without E",
      { mechanical: { poisson_ratio: value(0.3, "1") }, stress_strain: [{ kind: "true", points: [[0, 0]] }] },
      "error mechanical.youngs_modulus: a stress-strain curve needs Young's modulus",
    ],
    [
      "cyclic hardening without a curve or yield",
      { cyclic: { backstresses: [[1000, 10]] } },
      "error cyclic: cyclic hardening needs a stress-strain curve or a yield strength (its initial yield)",
    ],
    [
      "a hyperelastic record with a curve",
      {
        hyperelastic: { model: "neo_hooke", c10: 0.5, d1: 0.01 },
        stress_strain: [{ kind: "true", points: [[0, 0]] }],
      },
      "error hyperelastic: a hyperelastic material has no stress-strain curve or cyclic hardening",
    ],
    [
      "density 30 for a metal",
      { physical: { density: value(30, "g/cm^3") } },
      "warning physical.density: 30 g/cm³ is unusual for metal (expected 1.5 to 22.6)",
    ],
    [
      "G far from the isotropic value",
      {
        mechanical: {
          youngs_modulus: value(200_000, "MPa"),
          poisson_ratio: value(0.3, "1"),
          shear_modulus: value(50_000, "MPa"),
        },
      },
      "warning mechanical.shear_modulus: G differs from E / (2 (1 + ν)) = 76.92 GPa by more than 15 % (anisotropic?)",
    ],
    [
      "T_g above the melting point",
      { thermal: { melting_point: value(100, "degC"), glass_transition: value(120, "degC") } },
      "warning thermal.glass_transition: the glass transition lies above the melting point",
    ],
    [
      "no ν",
      { mechanical: { youngs_modulus: value(200_000, "MPa") } },
      "warning mechanical.youngs_modulus: FEA needs Young's modulus and Poisson's ratio",
    ],
    [
      "E3 on a transversely isotropic record",
      { elastic: axes("transversely_isotropic", 140_000, 10_000, 0.3, { e3: value(10_000, "MPa") }) },
      "error elastic.e3: a transversely isotropic material derives it (leave it out)",
    ],
    [
      "an orthotropic record without G23",
      {
        elastic: axes("orthotropic", 10_000, 10_000, 0.3, {
          e3: value(1, "MPa"),
          g13: value(1, "MPa"),
          nu13: value(0.1, "1"),
        }),
      },
      "error elastic.g23: an orthotropic material needs it",
    ],
    [
      "an axis value in GPa",
      { elastic: axes("transversely_isotropic", 140, 10_000, 0.3, { e1: value(140, "GPa") }) },
      "error elastic.e1: unit GPa, expected MPa",
    ],
    [
      "half the thermal axes",
      { elastic: axes("transversely_isotropic", 140_000, 10_000, 0.3, { alpha1: value(1e-6, "1/K") }) },
      "error elastic.alpha1: give α1, α2 together (or none)",
    ],
    [
      "a zero modulus",
      { elastic: axes("transversely_isotropic", 0, 10_000, 0.3) },
      "error elastic: the moduli must be > 0",
    ],
    [
      "ν12 beyond its bound",
      { elastic: axes("transversely_isotropic", 140_000, 10_000, 0.3, { nu12: value(4, "1") }) },
      "error elastic.nu12: |ν12| must be below √(E1 / E2) = 3.742",
    ],
    [
      "Poisson's ratios without a stable material",
      {
        elastic: axes("orthotropic", 1000, 1000, 0.6, {
          e3: value(1000, "MPa"),
          g13: value(500, "MPa"),
          g23: value(500, "MPa"),
          nu13: value(0.6, "1"),
        }),
      },
      "error elastic: the Poisson's ratios make no stable material (det = -0.512, must be > 0)",
    ],
    [
      "a curve with axis constants",
      {
        elastic: axes("transversely_isotropic", 140_000, 10_000, 0.3),
        stress_strain: [{ kind: "true", points: [[0, 0]] }],
      },
      "error stress_strain: a direction-dependent material (elastic) has no stress-strain curve yet (Hill plasticity is not supported)",
    ],
    [
      "an axis strength of zero",
      { strength: { xt: value(0, "MPa") } },
      "error strength.xt: strength.xt must be > 0",
    ],
    [
      "an axis strength in ksi",
      { strength: { xt: value(100, "ksi") } },
      "error strength.xt: unit ksi, expected 'MPa'",
    ],
  ])("reports %s", (_, change, message) => {
    expect(messages(metal(change))).toContain(message);
  });

  it.each<[string, Partial<Material>]>([
    ["a sound metal", {}],
    [
      "G near the isotropic value",
      {
        mechanical: {
          youngs_modulus: value(200_000, "MPa"),
          poisson_ratio: value(0.3, "1"),
          shear_modulus: value(70_000, "MPa"),
        },
      },
    ],
    [
      "a standard with its edition",
      {
        sources: {
          user: { tag: "USER" },
          en: { tag: "STD", standard: "EN 10025-2:2019", clause: "Table 7" },
        },
      },
    ],
    ["sound transverse axes", { elastic: axes("transversely_isotropic", 140_000, 10_000, 0.3) }],
    ["an unknown first category step named like an object key", { category: ["constructor"] }],
  ])("finds nothing in %s", (_, change) => {
    expect(messages(metal(change))).toEqual([]);
  });

  it("shows plausible ranges in the chosen display unit and lists an issue once", () => {
    const m = metal({ mechanical: { youngs_modulus: value(5_000, "MPa"), poisson_ratio: value(0.3, "1") } });
    const issues = checkMaterial(m, new Map([["mechanical.youngs_modulus", "MPa"]]));
    expect(issues.map((i) => i.message)).toContain(
      "5000 MPa is unusual for metal (expected 10000 to 450000)",
    );
    const twice = metal({
      physical: { density: value(1, "g/cm^3", "gone") },
      mechanical: { youngs_modulus: value(1, "MPa", "gone") },
    });
    const unknown = checkMaterial(twice).filter((i) => i.message.startsWith("unknown source"));
    expect(unknown.map((i) => i.path)).toEqual(["physical.density", "mechanical.youngs_modulus"]);
  });
});

describe("finding rows", () => {
  const row = (id: string, extra: Partial<MaterialRow> = {}): MaterialRow => ({
    id,
    name: id,
    scope: "builtin",
    ...extra,
  });
  const s355 = row("builtin:s355", {
    name: "Structural steel",
    designations: [{ system: "EN_number", value: "1.0577" }],
    aliases: ["St52"],
    category: ["metal", "steel", "structural"],
    values: { "mechanical.youngs_modulus": 210_000, "mechanical.yield_strength": 355 },
  });

  it.each([
    ["structural STEEL", true],
    ["1.0577", true],
    ["st52 metal/steel", true],
    ["steel nylon", false],
    ["   ", true],
  ])("search %j matches: %s", (text, expected) => {
    expect(searchMatches(s355, text)).toBe(expected);
  });

  it.each([
    [[{ path: "mechanical.yield_strength", min: 300, max: null }], true],
    [[{ path: "mechanical.yield_strength", min: 400, max: null }], false],
    [[{ path: "mechanical.yield_strength", min: null, max: 300 }], false],
    [[{ path: "thermal.conductivity", min: 1, max: null }], false],
    [[{ path: "thermal.conductivity", min: null, max: null }], true],
    [[{ path: "__proto__", min: 0, max: null }], false],
  ])("filters %j match: %s", (filters, expected) => {
    expect(filterMatches(s355, filters)).toBe(expected);
  });

  it("builds the category tree with counts and sorted children", () => {
    const tree = categoryTree([
      s355,
      row("a", { category: ["metal", "cast_iron"] }),
      row("b", { category: ["metal", "aluminium"] }),
      row("c", { category: ["polymer"] }),
      row("d"),
    ]);
    expect(tree.map((n) => [n.label, n.count])).toEqual([
      ["metal", 3],
      ["polymer", 1],
    ]);
    expect(tree[0].children.map((n) => [n.key, n.label, n.count])).toEqual([
      ["metal/aluminium", "aluminium", 1],
      ["metal/cast_iron", "cast iron", 1],
      ["metal/steel", "steel", 1],
    ]);
  });
});
