// What the schema says of one study setting, addressed by its dotted key from
// the study record ("solver.steps.initial", "cfd.speed"): the backend's own
// description, default and bounds, which the study dialog shows and checks.

import { resolveRef, type Defs, type SchemaNode } from "../schema";
import { isRecord } from "../base/json";
import { STUDY_DEF } from "./study";

export interface SettingMeta {
  description: string;
  /** Absent when the schema gives none. */
  default?: unknown;
  integer: boolean;
  minimum?: number;
  maximum?: number;
  exclusiveMinimum?: number;
  exclusiveMaximum?: number;
  /** The choices of an enumeration or of a union's members, as texts. */
  options: string[];
}

const UNKNOWN: SettingMeta = Object.freeze({ description: "", integer: false, options: [] }) as SettingMeta;

/** A union of one type with null, as its one type; any other node as it is (references followed). */
function target(node: SchemaNode, defs: Defs): SchemaNode {
  const n = resolveRef(node, defs);
  const options = Array.isArray(n.anyOf) ? (n.anyOf as SchemaNode[]) : null;
  if (!options) return n;
  const real = options.filter((o) => !(isRecord(o) && o.type === "null"));
  return real.length === 1 ? resolveRef(real[0], defs) : n;
}

function choices(node: SchemaNode, defs: Defs): string[] {
  if (Array.isArray(node.enum)) return node.enum.map(String);
  const members = Array.isArray(node.anyOf) ? node.anyOf : Array.isArray(node.oneOf) ? node.oneOf : null;
  if (!members) return [];
  return (members as SchemaNode[]).flatMap((member) => {
    const m = resolveRef(member, defs);
    if (Array.isArray(m.enum)) return m.enum.map(String);
    return m.const !== undefined ? [String(m.const)] : [];
  });
}

const num = (value: unknown): number | undefined => (typeof value === "number" ? value : undefined);

function metaOf(property: SchemaNode, defs: Defs): SettingMeta {
  // `resolveRef` lets the property's own keywords win over its definition's.
  const own = resolveRef(property, defs);
  const t = target(property, defs);
  const description =
    typeof own.description === "string"
      ? own.description
      : typeof t.description === "string"
        ? t.description
        : "";
  const fallback = own.default !== undefined ? own.default : t.default;
  const meta: SettingMeta = {
    description,
    integer: t.type === "integer",
    options: choices(t, defs),
  };
  if (fallback !== undefined) meta.default = fallback;
  const bounds = ["minimum", "maximum", "exclusiveMinimum", "exclusiveMaximum"] as const;
  for (const bound of bounds) {
    const v = num(t[bound]);
    if (v !== undefined) meta[bound] = v;
  }
  return meta;
}

function walk(defs: Defs, key: string): SettingMeta {
  let node: SchemaNode | undefined = { $ref: "#/$defs/" + STUDY_DEF };
  let property: SchemaNode | undefined;
  for (const segment of key.split(".")) {
    if (!node) return UNKNOWN;
    const container = target(node, defs);
    const props = isRecord(container.properties)
      ? (container.properties as Record<string, SchemaNode>)
      : null;
    if (!props || !Object.hasOwn(props, segment)) return UNKNOWN;
    property = props[segment];
    node = property;
  }
  return property ? metaOf(property, defs) : UNKNOWN;
}

const cache = new WeakMap<Defs, Map<string, SettingMeta>>();

/** The metadata of a setting; an unknown key has no description, no default and is no integer. */
export function settingMeta(defs: Defs, key: string): SettingMeta {
  let byKey = cache.get(defs);
  if (!byKey) {
    byKey = new Map();
    cache.set(defs, byKey);
  }
  let meta = byKey.get(key);
  if (!meta) {
    try {
      meta = walk(defs, key);
    } catch {
      // A reference the definitions lack: the setting shows no description and takes any number.
      meta = UNKNOWN;
    }
    byKey.set(key, meta);
  }
  return meta;
}

/**
 * A default as a field's placeholder shows it: exponent form (1e-8) below
 * 0.001 or from 1e5 on, else up to 6 significant digits; null is "none".
 */
export function placeholderNumber(value: unknown): string {
  if (value === null || value === undefined) return "none";
  if (typeof value !== "number") return String(value);
  if (!Number.isFinite(value)) return String(value);
  const a = Math.abs(value);
  if (a !== 0 && (a < 0.001 || a >= 1e5)) return Number(value.toPrecision(6)).toExponential();
  return String(Number(value.toPrecision(6)));
}
