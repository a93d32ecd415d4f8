// Default values of fields, and what is kept when the user picks another
// variant of a union.

import { isRecord } from "../base/json";
import { resolveRef, type Defs, type SchemaNode } from "../schema";
import { discriminatorOf, fieldSpec, type ExprFieldKind, type UnionSpec } from "./fieldSpec";
import { validate } from "./validate";

export const EXPR_DEFAULTS: Record<ExprFieldKind, string> = {
  length: "10 mm",
  angle: "90 deg",
  count: "2",
  scalar: "1",
};

type Rec = Record<string, unknown>;

function copy<T>(value: T): T {
  return value === undefined ? value : structuredClone(value);
}

/** The value a new field starts with. */
export function defaultValue(node: SchemaNode, defs: Defs, name?: string): unknown {
  const spec = fieldSpec(node, defs, name);
  const n = resolveRef(node, defs);
  if (n.default !== undefined && spec.kind !== "union") return copy(n.default);
  switch (spec.kind) {
    case "hidden":
      return copy(n.const);
    case "expr":
      return EXPR_DEFAULTS[spec.exprKind] ?? EXPR_DEFAULTS.scalar;
    case "string":
      return "";
    case "number":
      return typeof n.minimum === "number" ? n.minimum : 0;
    case "boolean":
      return false;
    case "enum":
      return spec.options[0];
    case "object": {
      const out: Rec = {};
      for (const prop of spec.props) {
        const p = resolveRef(prop.schema, defs);
        if (!prop.required && p.default === undefined && p.const === undefined) continue;
        const value = defaultValue(prop.schema, defs, prop.name);
        if (value !== undefined) out[prop.name] = value;
      }
      return out;
    }
    case "union":
      if (n.default !== undefined) return copy(n.default);
      return spec.variants.length > 0 ? defaultValue(spec.variants[0].schema, defs) : null;
    case "nullable":
      return null;
    case "array":
      return [];
    case "tuple":
      return spec.items.map((item) => defaultValue(item, defs));
    case "selection":
      if (spec.target === "plane") return { kind: "standard", plane: "XY" };
      if (spec.target === "axis") return { kind: "standard", axis: "Z" };
      return spec.multiple ? [] : null;
    case "ref_id":
      return spec.multiple ? [] : "";
    case "json":
      return null;
  }
}

/** Findings that only say something is still to be chosen keep a value worth carrying. */
function isSoft(message: string): boolean {
  return message === "required" || message.startsWith("select ") || message.startsWith("at least ");
}

function variantOf(node: SchemaNode, value: unknown, defs: Defs): SchemaNode | undefined {
  const d = discriminatorOf(node);
  if (d === undefined || !isRecord(value)) return undefined;
  const tag = value[d.propertyName];
  if (typeof tag !== "string" || !Object.hasOwn(d.mapping, tag)) return undefined;
  return resolveRef({ $ref: d.mapping[tag] }, defs);
}

/** What of an old value survives in a field whose default is now `newDefault`. */
export function carryOver(old: unknown, node: SchemaNode, newDefault: unknown, defs: Defs): unknown {
  if (validate(old, node, defs).every((e) => isSoft(e.message))) return copy(old);
  if (!isRecord(old) || !isRecord(newDefault)) return copy(newDefault);
  let n = resolveRef(node, defs);
  let start: Rec = newDefault;
  if (discriminatorOf(n) !== undefined) {
    const oldVariant = variantOf(n, old, defs);
    const chosen = oldVariant ?? variantOf(n, newDefault, defs);
    if (chosen === undefined) return copy(newDefault);
    if (oldVariant !== undefined) {
      const fresh = defaultValue(oldVariant, defs);
      start = isRecord(fresh) ? fresh : {};
    }
    n = chosen;
  }
  if (!isRecord(n.properties)) return copy(newDefault);
  const props = n.properties as Record<string, SchemaNode>;
  const out: Rec = copy(start);
  for (const [key, sub] of Object.entries(old)) {
    if (!Object.hasOwn(props, key) || resolveRef(props[key], defs).const !== undefined) continue;
    const kept = carryOver(sub, props[key], out[key], defs);
    if (kept === undefined) delete out[key];
    else out[key] = kept;
  }
  return out;
}

/** The value after the user picks the variant `tag`; an unknown tag changes nothing. */
export function switchVariant(spec: UnionSpec, current: unknown, tag: string, defs: Defs): unknown {
  const variant = spec.variants.find((v) => v.value === tag);
  if (variant === undefined) return current;
  const start = defaultValue(variant.schema, defs);
  const out: Rec = isRecord(start) ? start : {};
  const props = isRecord(variant.schema.properties)
    ? (variant.schema.properties as Record<string, SchemaNode>)
    : {};
  if (isRecord(current)) {
    for (const key of Object.keys(props)) {
      if (key === spec.discriminator || !Object.hasOwn(current, key)) continue;
      const kept = carryOver(current[key], props[key], out[key], defs);
      if (kept === undefined) delete out[key];
      else out[key] = kept;
    }
  }
  out[spec.discriminator] = tag;
  return out;
}
