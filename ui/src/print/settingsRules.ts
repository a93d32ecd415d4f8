// Print settings as the schema defines them: the layers a value comes from,
// which definitions a form shows, how a typed value is checked and how a value
// reads, and the profiles' inheritance chains and trees.
import { parseZones } from "./buildSpace";
import type { ProfileKind } from "./plateModel";

export type SettingType = "float" | "int" | "float_list" | "vec3" | "enum" | "bool" | "string" | "text";
export type Level = "simple" | "advanced" | "expert";

export interface SettingDef {
  key: string;
  label: string;
  doc?: string;
  group?: string;
  unit?: string;
  type: SettingType;
  options?: string[];
  min?: number;
  max?: number;
  default?: unknown;
  kind: ProfileKind;
  families?: string[];
  level?: Level;
}

export interface SettingsSchema {
  settings: SettingDef[];
  families: { id: string; label: string }[];
}

export interface Profile {
  id: string;
  kind: ProfileKind;
  name: string;
  builtin?: boolean;
  locked?: boolean;
  inherits?: string | null;
  version?: number;
}

export interface ResolvedProfile {
  profile: Profile & { settings: Record<string, unknown> };
  values: Record<string, unknown>;
}

export const KIND_LABELS: Record<ProfileKind, string> = {
  machine: "Machine",
  material: "Material",
  process: "Process",
};

export const LEVELS: readonly (readonly [Level, string])[] = [
  ["simple", "Simple"],
  ["advanced", "Advanced"],
  ["expert", "Expert"],
];
const LEVEL_RANK: Record<Level, number> = { simple: 0, advanced: 1, expert: 2 };

export const FAMILY_LABELS: Record<string, string> = {
  fff: "FFF / FDM",
  resin: "Resin (SLA / MSLA)",
  powder_polymer: "SLS / MJF",
  powder_metal: "LPBF / EBM",
  ded: "DED / WAAM",
  binder_jetting: "Binder jetting",
  material_jetting: "Material jetting",
};

/** The families to offer: the built-in ones, then any the schema adds. */
export function familyChoices(schema: SettingsSchema | null): [string, string][] {
  const out = Object.entries(FAMILY_LABELS);
  for (const f of schema?.families ?? []) if (!out.some(([id]) => id === f.id)) out.push([f.id, f.label]);
  return out;
}

export const familyLabel = (id: string, schema: SettingsSchema | null) =>
  familyChoices(schema).find(([f]) => f === id)?.[1] ?? id;

export const SETTINGS_TEXTS = {
  noMatch: "No setting matches the search.",
  noneAtLevel: "No settings at this level.",
  theJob: "the job",
  theDefaults: "the defaults",
} as const;

// ---------------------------------------------------------------------------
// Layers

export interface Layered {
  values: Record<string, unknown>;
  /** Where a base value comes from. */
  source(key: string): string;
}

/**
 * The job base: the material's values, then the process's, then the job's
 * overrides. A value's source follows the same order backwards: the job, else
 * the process profile when it holds the key, else the material profile.
 */
export function jobBase(
  material: { name: string; values: Record<string, unknown> } | null,
  process: { name: string; values: Record<string, unknown> } | null,
  overrides: Record<string, unknown>,
): Layered {
  const values = { ...(material?.values ?? {}), ...(process?.values ?? {}), ...overrides };
  return {
    values,
    source: (key) => {
      if (Object.hasOwn(overrides, key)) return SETTINGS_TEXTS.theJob;
      if (process && Object.hasOwn(process.values, key)) return process.name;
      if (material && Object.hasOwn(material.values, key)) return material.name;
      return SETTINGS_TEXTS.theDefaults;
    },
  };
}

/** The schema's defaults of some kinds for a family. */
export function schemaDefaults(schema: SettingsSchema | null, kinds: readonly ProfileKind[], family: string) {
  const out: Record<string, unknown> = {};
  for (const def of schema?.settings ?? [])
    if (kinds.includes(def.kind) && appliesTo(def, family) && def.default !== undefined)
      out[def.key] = def.default;
  return out;
}

const appliesTo = (def: SettingDef, family: string) => !def.families || def.families.includes(family);

/** The definitions a form shows, grouped in order of first appearance. */
export function shownGroups(
  defs: readonly SettingDef[],
  options: {
    kinds: readonly ProfileKind[];
    family: string;
    search: string;
    level: Level;
    own: Record<string, unknown>;
  },
): { group: string; defs: SettingDef[] }[] {
  const words = options.search.toLowerCase().split(/\s+/).filter(Boolean);
  const shown = defs.filter((def) => {
    if (!options.kinds.includes(def.kind) || !appliesTo(def, options.family)) return false;
    if (words.length > 0) {
      const hay = [def.key, def.label, def.doc, def.group, def.unit]
        .map((s) => (s ?? "").toLowerCase())
        .join("\n");
      return words.every((w) => hay.includes(w));
    }
    return (
      LEVEL_RANK[def.level ?? "advanced"] <= LEVEL_RANK[options.level] || Object.hasOwn(options.own, def.key)
    );
  });
  const groups: { group: string; defs: SettingDef[] }[] = [];
  for (const def of shown) {
    const name = def.group ?? "Other";
    const group = groups.find((g) => g.group === name);
    if (group) group.defs.push(def);
    else groups.push({ group: name, defs: [def] });
  }
  return groups;
}

export const emptyFormText = (search: string) =>
  search.trim() !== "" ? SETTINGS_TEXTS.noMatch : SETTINGS_TEXTS.noneAtLevel;

// ---------------------------------------------------------------------------
// Values

const withUnit = (text: string, unit?: string) => (unit ? text + " " + unit : text);

export type Checked = { value: unknown; error?: undefined } | { value?: undefined; error: string };

const numbersIn = (text: string) =>
  text
    .split(/[,;\s]+/)
    .filter(Boolean)
    .map(Number);

function bounds(def: SettingDef, n: number): string | null {
  if (def.min !== undefined && n < def.min) return withUnit("at least " + def.min, def.unit);
  if (def.max !== undefined && n > def.max) return withUnit("at most " + def.max, def.unit);
  return null;
}

/** A typed value (text from a field, or a switch's or choice's value) checked against its definition. */
export function checkValue(def: SettingDef, input: unknown): Checked {
  const fail = (text: string): Checked => ({ error: def.label + ": " + text });
  switch (def.type) {
    case "float":
    case "int": {
      const text = typeof input === "number" ? String(input) : String(input ?? "").trim();
      const n = Number(text);
      if (text === "" || !Number.isFinite(n)) return fail("a number");
      if (def.type === "int" && !Number.isInteger(n)) return fail("a whole number");
      const out = bounds(def, n);
      return out ? fail(out) : { value: n };
    }
    case "float_list":
    case "vec3": {
      const missing = def.type === "vec3" ? "three numbers (x, y, z)" : "a list of numbers";
      const values = Array.isArray(input) ? input.map(Number) : numbersIn(String(input ?? ""));
      if (values.length === 0 || values.some((v) => !Number.isFinite(v))) return fail(missing);
      if (def.type === "vec3" && values.length !== 3) return fail(missing);
      for (const v of values) {
        const out = bounds(def, v);
        if (out) return fail(out);
      }
      return { value: values };
    }
    case "enum": {
      const options = def.options ?? [];
      return options.includes(String(input))
        ? { value: String(input) }
        : fail("one of " + options.join(", "));
    }
    case "bool":
      return typeof input === "boolean" ? { value: input } : fail("on or off");
    default: {
      if (typeof input !== "string") return fail("text");
      if (def.key === "exclusion_zones") {
        const parsed = parseZones(input);
        if (parsed.error) return fail(parsed.error);
      }
      return { value: input };
    }
  }
}

const number4 = (n: number) => String(Math.round(n * 1e4) / 1e4 + 0);

/** A value as the form and the notes show it. */
export function displayValue(value: unknown, unit?: string): string {
  if (value === undefined || value === null) return "-";
  if (Array.isArray(value))
    return withUnit(value.map((v) => (typeof v === "number" ? number4(v) : String(v))).join(", "), unit);
  if (typeof value === "boolean") return value ? "on" : "off";
  if (typeof value === "number") return withUnit(number4(value), unit);
  if (typeof value === "string") {
    if (value === "") return "(empty)";
    const lines = value.split("\n").length;
    return lines > 1 ? lines + " lines" : value;
  }
  return JSON.stringify(value);
}

/** A value as its field's text. */
export function fieldText(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (Array.isArray(value)) return value.join(", ");
  return String(value);
}

export const sameValue = (a: unknown, b: unknown) => JSON.stringify(a) === JSON.stringify(b);

// ---------------------------------------------------------------------------
// Profiles

/** From a profile along `inherits` through the list, until one is missing or repeats. */
export function profileChain(id: string, profiles: readonly Profile[]): Profile[] {
  const chain: Profile[] = [];
  const seen = new Set<string>();
  let at: string | null | undefined = id;
  while (at && !seen.has(at)) {
    seen.add(at);
    const profile = profiles.find((p) => p.id === at);
    if (!profile) break;
    chain.push(profile);
    at = profile.inherits;
  }
  return chain;
}

export const inheritsText = (chain: readonly Profile[]) =>
  "inherits " +
  chain
    .slice(1)
    .map((p) => p.name)
    .join(" ← ");

export interface TreeRow {
  profile: Profile;
  depth: number;
  label: string;
}

const bySiblingOrder = (a: Profile, b: Profile) =>
  Number(!!b.builtin) - Number(!!a.builtin) || a.name.localeCompare(b.name);

/**
 * The picker's tree: profiles whose parent is not in the list are roots, and
 * so are the members of an inheritance cycle (which no root reaches).
 */
export function profileTree(profiles: readonly Profile[]): TreeRow[] {
  const ids = new Set(profiles.map((p) => p.id));
  const inCycle = new Set(
    profiles
      .filter((p) => p.inherits && profileChain(p.inherits, profiles).some((q) => q.id === p.id))
      .map((p) => p.id),
  );
  const children = new Map<string, Profile[]>();
  const roots: Profile[] = [];
  for (const p of profiles) {
    if (p.inherits && ids.has(p.inherits) && !inCycle.has(p.id)) {
      const list = children.get(p.inherits) ?? [];
      list.push(p);
      children.set(p.inherits, list);
    } else roots.push(p);
  }
  const rows: TreeRow[] = [];
  const walk = (p: Profile, depth: number) => {
    const name = p.name + (p.locked && !p.builtin ? " (locked)" : "");
    rows.push({ profile: p, depth, label: depth === 0 ? name : "  ".repeat(depth) + "↳ " + name });
    for (const child of [...(children.get(p.id) ?? [])].sort(bySiblingOrder)) walk(child, depth + 1);
  };
  for (const root of [...roots].sort(bySiblingOrder)) walk(root, 0);
  return rows;
}

/** For each kind, the built-in profile without a parent, else the first of the kind. */
export function defaultProfiles(profiles: readonly Profile[]): Record<ProfileKind, string | null> {
  const pick = (kind: ProfileKind) => {
    const own = profiles.filter((p) => p.kind === kind);
    return (own.find((p) => p.builtin && !p.inherits) ?? own[0])?.id ?? null;
  };
  return { machine: pick("machine"), material: pick("material"), process: pick("process") };
}

/** The settings an update sends: the own values, and every key it had before but no longer has as null. */
export function settingsUpdate(before: Record<string, unknown>, own: Record<string, unknown>) {
  const out: Record<string, unknown> = { ...own };
  for (const key of Object.keys(before)) if (!Object.hasOwn(own, key)) out[key] = null;
  return out;
}

/** The keys whose effective value differs from the base, sorted. */
export function changedKeys(base: Record<string, unknown>, own: Record<string, unknown>): string[] {
  const effective = { ...base, ...own };
  return Object.keys(effective)
    .filter((k) => !sameValue(effective[k], base[k]))
    .sort();
}
