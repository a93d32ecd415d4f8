/** Reading, converting, formatting and writing a record's typed values. */
import { HARDNESS, propertyAt, storedUnit, unitOf, type MaterialProperty } from "./catalogue";
import { formatSignificant, roundSignificant } from "./format";
import type { Elastic, ElasticKind, Material, MaterialValue } from "./types";

export const VALUE_GROUPS = ["physical", "mechanical", "thermal", "extra", "elastic", "strength"] as const;
type GroupName = (typeof VALUE_GROUPS)[number];

function isValueRecord(value: unknown): value is MaterialValue {
  return (
    typeof value === "object" && value !== null && typeof (value as { value?: unknown }).value === "number"
  );
}

function splitPath(path: string): [GroupName, string] | null {
  const dot = path.indexOf(".");
  if (dot < 0) return null;
  const group = path.slice(0, dot) as GroupName;
  return VALUE_GROUPS.includes(group) ? [group, path.slice(dot + 1)] : null;
}

function groupOf(material: Material, group: GroupName): Record<string, unknown> | null {
  const found = material[group];
  return typeof found === "object" && found !== null ? (found as Record<string, unknown>) : null;
}

/** The value record at "group.name", when there is one. */
export function getValue(material: Material, path: string): MaterialValue | undefined {
  const split = splitPath(path);
  if (split === null) return undefined;
  const group = groupOf(material, split[0]);
  if (group === null || !Object.hasOwn(group, split[1])) return undefined;
  const value = group[split[1]];
  return isValueRecord(value) ? value : undefined;
}

/** A copy with the value at "group.name" set, or removed when `value` is undefined. */
export function setValue(material: Material, path: string, value: MaterialValue | undefined): Material {
  const split = splitPath(path);
  if (split === null) return material;
  const [groupName, name] = split;
  const group: Record<string, unknown> = { ...(groupOf(material, groupName) ?? {}) };
  if (value === undefined) delete group[name];
  else group[name] = value;
  return { ...material, [groupName]: group };
}

/** A shown value in the given unit, turned into the stored unit (hardness is never converted). */
export function toStored(
  property: MaterialProperty,
  shown: number,
  unitId: string | null | undefined,
): number {
  if (property.path === HARDNESS) return shown;
  const unit = unitOf(property, unitId);
  return shown * unit.factor + (unit.offset ?? 0);
}

/** A stored value shown in the given unit, to six significant digits. */
export function fromStored(
  property: MaterialProperty,
  stored: number,
  unitId: string | null | undefined,
): number {
  return roundSignificant(inUnit(property, stored, unitId));
}

function inUnit(property: MaterialProperty, stored: number, unitId: string | null | undefined): number {
  if (property.path === HARDNESS) return stored;
  const unit = unitOf(property, unitId);
  return (stored - (unit.offset ?? 0)) / unit.factor;
}

/**
 * The value at a path in its property's stored unit. Records are written in that unit, but one
 * imported or typed elsewhere may carry another unit of the property: it is converted here, so
 * lists, filters, plausible ranges and checks all read the same number.
 */
export function storedNumber(material: Material, path: string): number | undefined {
  const value = getValue(material, path);
  if (value === undefined) return undefined;
  const property = propertyAt(path);
  if (property === undefined || property.path === HARDNESS) return value.value;
  const unit = property.units.find((u) => u.id === value.unit);
  if (unit === undefined) return value.value;
  return value.value * unit.factor + (unit.offset ?? 0);
}

/** A stored value for people: in the display unit, four significant digits, with the unit's label. */
export function formatMaterialValue(
  property: MaterialProperty | null | undefined,
  stored: number,
  displayUnit?: string | null,
  storedUnitId?: string | null,
): string {
  if (property === null || property === undefined) {
    const number = formatSignificant(stored);
    return storedUnitId ? number + " " + storedUnitId : number;
  }
  if (property.path === HARDNESS) return formatSignificant(stored) + " " + (displayUnit ?? property.display);
  const unit = unitOf(property, displayUnit ?? property.display);
  const number = formatSignificant(inUnit(property, stored, unit.id));
  return unit.id === "1" ? number : number + " " + unit.label;
}

/** Values that clearing a field never removes: a record always has a density and its core axis constants. */
export const KEPT_VALUES: ReadonlySet<string> = new Set([
  "physical.density",
  "elastic.e1",
  "elastic.e2",
  "elastic.g12",
  "elastic.nu12",
  "elastic.nu23",
]);

/** The user's own source ("user", "user2", ...), created when missing. */
export function userSource(material: Material): { material: Material; id: string } {
  const sources = material.sources ?? {};
  for (let n = 1; ; n += 1) {
    const id = n === 1 ? "user" : "user" + n;
    if (!Object.hasOwn(sources, id)) {
      return { material: { ...material, sources: { ...sources, [id]: { tag: "USER" } } }, id };
    }
    if (sources[id].tag === "USER") return { material, id };
  }
}

function sourceTag(material: Material, id: string | null | undefined): string | undefined {
  const sources = material.sources ?? {};
  return typeof id === "string" && Object.hasOwn(sources, id) ? sources[id].tag : undefined;
}

/**
 * Writes a number given in stored units (null clears it, except the values that are kept). The
 * record keeps one unit per value: the property's stored unit, the scale for hardness.
 */
export function setTypedValue(
  material: Material,
  path: string,
  value: number | null,
  unit?: string,
): Material {
  if (value === null) return KEPT_VALUES.has(path) ? material : setValue(material, path, undefined);
  const existing = getValue(material, path);
  const property = propertyAt(path);
  let unitId: string;
  if (property?.path === HARDNESS) unitId = unit ?? existing?.unit ?? property.display;
  else if (property !== undefined) unitId = storedUnit(property);
  else unitId = existing?.unit ?? "1";
  let next = material;
  let source = existing?.source ?? null;
  if (sourceTag(material, source) !== "USER") {
    const own = userSource(material);
    next = own.material;
    source = own.id;
  }
  const record: MaterialValue = { value, unit: unitId, source };
  if (existing?.basis !== undefined) record.basis = existing.basis;
  return setValue(next, path, record);
}

const CORE_AXES = ["e1", "e2", "g12", "nu12", "nu23"] as const;
const ORTHOTROPIC_ONLY = ["e3", "g13", "g23", "nu13", "alpha3", "k3"] as const;
const THERMAL_AXES = ["alpha1", "alpha2", "k1", "k2"] as const;

/** Switches the axis constants' kind, keeping what the new kind can hold (null: isotropic). */
export function setElasticKind(material: Material, kind: ElasticKind | null): Material {
  if (kind === null) {
    const rest = { ...material };
    delete rest.elastic;
    return rest;
  }
  const old: Partial<Elastic> = material.elastic ?? {};
  let next = material;
  const elastic: Elastic = { kind };
  for (const name of CORE_AXES) {
    const value = old[name];
    if (isValueRecord(value)) {
      elastic[name] = value;
    } else {
      const own = userSource(next);
      next = own.material;
      elastic[name] = { value: 0, unit: name.startsWith("nu") ? "1" : "MPa", source: own.id };
    }
  }
  const kept = kind === "orthotropic" ? [...ORTHOTROPIC_ONLY, ...THERMAL_AXES] : THERMAL_AXES;
  for (const name of kept) {
    const value = old[name];
    if (isValueRecord(value)) elastic[name] = value;
  }
  return { ...next, elastic };
}

export interface DerivedAxes {
  e3: number;
  g13: number;
  g23: number;
  nu13: number;
}

/** What a transversely isotropic record leaves out, from its in-plane constants. */
export function derivedTransverse(elastic: Elastic | null | undefined): DerivedAxes | null {
  if (!elastic || elastic.kind !== "transversely_isotropic") return null;
  const { e2, g12, nu12, nu23 } = elastic;
  if (!isValueRecord(elastic.e1) || !isValueRecord(e2) || !isValueRecord(g12)) return null;
  if (!isValueRecord(nu12) || !isValueRecord(nu23)) return null;
  return { e3: e2.value, g13: g12.value, g23: e2.value / (2 * (1 + nu23.value)), nu13: nu12.value };
}
