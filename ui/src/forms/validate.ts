// The form validator and the walks that find expressions and document references
// in a value. Pure functions of (value, schema node, definitions): the feature
// dialog runs them before sending, and the mock backend runs them on every op.

import { isRecord } from "../base/json";
import { resolveRef, type Defs, type SchemaNode } from "../schema";
import { getDotted, type Path } from "./paths";

export type { Path };

export interface FieldError {
  path: Path;
  message: string;
}

export interface ExpressionUse {
  path: Path;
  expr: string;
  kind: string;
  variables: string[];
  implicit: boolean;
}

export interface RefUse {
  path: Path;
  id: string;
  refType: string;
}

export const REQUIRED = "required";

type Rec = Record<string, unknown>;

interface Discriminator {
  propertyName: string;
  mapping: Record<string, string>;
}

function discriminatorOf(node: SchemaNode): Discriminator | undefined {
  const d = node.discriminator;
  if (!isRecord(d) || typeof d.propertyName !== "string" || !isRecord(d.mapping)) return undefined;
  return { propertyName: d.propertyName, mapping: d.mapping as Record<string, string> };
}

/** The variant a tagged value selects, resolved; undefined when its tag names none. */
function variantFor(d: Discriminator, value: unknown, defs: Defs): SchemaNode | undefined {
  if (!isRecord(value)) return undefined;
  const tag = value[d.propertyName];
  if (typeof tag !== "string" || !Object.hasOwn(d.mapping, tag)) return undefined;
  return resolveRef({ $ref: d.mapping[tag] }, defs);
}

function typeMatches(type: string, value: unknown): boolean {
  switch (type) {
    case "string":
      return typeof value === "string";
    case "integer":
      return typeof value === "number" && Number.isInteger(value);
    case "number":
      return typeof value === "number" && Number.isFinite(value);
    case "boolean":
      return typeof value === "boolean";
    case "array":
      return Array.isArray(value);
    case "object":
      return isRecord(value);
    case "null":
      return value === null;
    default:
      return true;
  }
}

function sameJson(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

function hasNullMember(node: SchemaNode): boolean {
  const members = node.anyOf;
  return Array.isArray(members) && members.some((m) => isRecord(m) && m.type === "null");
}

/**
 * Whether a property's `x-kelda-hide-when` holds: a dotted sibling path reaches
 * one of the listed values. The walk reads the record's own properties only.
 */
export function hiddenBy(node: SchemaNode, container: Rec): boolean {
  const rule = node["x-kelda-hide-when"];
  if (!isRecord(rule)) return false;
  for (const [dotted, values] of Object.entries(rule)) {
    const current = getDotted(container, dotted);
    if (current !== undefined && Array.isArray(values) && values.some((v) => sameJson(v, current)))
      return true;
  }
  return false;
}

/** Every finding of a value against a schema node; empty when the value is valid. */
export function validate(value: unknown, node: SchemaNode, defs: Defs, path: Path = []): FieldError[] {
  const n = resolveRef(node, defs);
  const at = (message: string, where: Path = path): FieldError => ({ path: where, message });

  if (n.const !== undefined && !sameJson(n.const, value)) return [at("must be " + JSON.stringify(n.const))];

  const d = discriminatorOf(n);
  if (d !== undefined) {
    if (value === null || value === undefined) return [at(REQUIRED)];
    const chosen = variantFor(d, value, defs);
    if (chosen === undefined) {
      const tag = isRecord(value) ? value[d.propertyName] : undefined;
      return [at("unknown " + d.propertyName + " " + JSON.stringify(tag ?? null), [...path, d.propertyName])];
    }
    return validate(value, chosen, defs, path);
  }

  const members = (n.anyOf ?? n.oneOf) as SchemaNode[] | undefined;
  if (Array.isArray(members)) {
    let best: FieldError[] | null = null;
    for (const member of members) {
      const found = validate(value, member, defs, path);
      if (found.length === 0) return [];
      if (best === null || found.length < best.length) best = found;
    }
    return best ?? [];
  }

  if (Array.isArray(n.enum) && !n.enum.some((v) => sameJson(v, value)))
    return [at("must be one of " + n.enum.map((v) => String(v)).join(", "))];

  if (n.type !== undefined) {
    const types = (Array.isArray(n.type) ? n.type : [n.type]) as string[];
    if (!types.some((t) => typeMatches(t, value))) {
      if (value === null || value === undefined) return [at(REQUIRED)];
      return [at("must be " + types.join(" or "))];
    }
  }

  const errors: FieldError[] = [];
  if (typeof value === "string" && typeof n.minLength === "number" && value.length < n.minLength)
    errors.push(at(value.length === 0 ? REQUIRED : "at least " + n.minLength + " characters"));
  if (typeof value === "number") {
    if (typeof n.minimum === "number" && value < n.minimum) errors.push(at("must be >= " + n.minimum));
    if (typeof n.maximum === "number" && value > n.maximum) errors.push(at("must be <= " + n.maximum));
  }
  if (Array.isArray(value)) {
    if (typeof n.minItems === "number" && value.length < n.minItems)
      errors.push(at(n.minItems === 1 ? "select at least one" : "at least " + n.minItems + " items"));
    if (Array.isArray(n.prefixItems)) {
      const items = n.prefixItems as SchemaNode[];
      if (value.length !== items.length) errors.push(at("needs exactly " + items.length + " items"));
      items.forEach((item, i) => {
        if (i < value.length) errors.push(...validate(value[i], item, defs, [...path, i]));
      });
    } else if (isRecord(n.items)) {
      value.forEach((item, i) => errors.push(...validate(item, n.items as SchemaNode, defs, [...path, i])));
    }
  }

  if (isRecord(value) && isRecord(n.properties)) {
    const props = n.properties as Record<string, SchemaNode>;
    const nonEmpty = n["x-kelda-nonempty-any"];
    if (Array.isArray(nonEmpty) && nonEmpty.length > 0) {
      const names = nonEmpty as string[];
      if (!names.some((name) => Array.isArray(value[name]) && (value[name] as unknown[]).length > 0))
        errors.push(at("select " + names.join(" or "), [...path, names[0]]));
    }
    // A property that its hide-when hides is neither shown nor required.
    for (const name of (n.required ?? []) as string[]) {
      if (Object.hasOwn(value, name) && value[name] !== undefined && value[name] !== null) continue;
      const prop = Object.hasOwn(props, name) ? props[name] : undefined;
      if (prop !== undefined && (hasNullMember(resolveRef(prop, defs)) || hiddenBy(prop, value))) continue;
      errors.push(at(REQUIRED, [...path, name]));
    }
    for (const [name, sub] of Object.entries(value)) {
      const prop = Object.hasOwn(props, name) ? props[name] : undefined;
      if (prop === undefined) {
        if (n.additionalProperties === false) errors.push(at("unknown field", [...path, name]));
        continue;
      }
      if (sub === undefined || hiddenBy(prop, value)) continue;
      if (sub === null && (n.required as string[] | undefined)?.includes(name)) continue;
      errors.push(...validate(sub, prop, defs, [...path, name]));
    }
  }
  return errors;
}

/**
 * Walks a value along its schema and calls `visit` for every string leaf with its
 * resolved node. Unions follow the variant the value selects, `anyOf` the first
 * member the value fits.
 */
function walkStrings(
  value: unknown,
  node: SchemaNode,
  defs: Defs,
  path: Path,
  visit: (text: string, node: SchemaNode, path: Path) => void,
  visitList: (items: unknown[], node: SchemaNode, path: Path) => boolean,
): void {
  if (value === null || value === undefined) return;
  const n = resolveRef(node, defs);
  const d = discriminatorOf(n);
  if (d !== undefined) {
    const chosen = variantFor(d, value, defs);
    if (chosen !== undefined) walkStrings(value, chosen, defs, path, visit, visitList);
    return;
  }
  const members = (n.anyOf ?? n.oneOf) as SchemaNode[] | undefined;
  if (Array.isArray(members)) {
    const live = members.filter((m) => !(isRecord(m) && m.type === "null"));
    const fit = live.find((m) => validate(value, m, defs).length === 0) ?? live[0];
    if (fit !== undefined) walkStrings(value, fit, defs, path, visit, visitList);
    return;
  }
  if (typeof value === "string") {
    visit(value, n, path);
    return;
  }
  if (Array.isArray(value)) {
    if (visitList(value, n, path)) return;
    if (Array.isArray(n.prefixItems)) {
      (n.prefixItems as SchemaNode[]).forEach((item, i) => {
        if (i < value.length) walkStrings(value[i], item, defs, [...path, i], visit, visitList);
      });
    } else if (isRecord(n.items)) {
      value.forEach((item, i) =>
        walkStrings(item, n.items as SchemaNode, defs, [...path, i], visit, visitList),
      );
    }
    return;
  }
  if (isRecord(value) && isRecord(n.properties)) {
    const props = n.properties as Record<string, SchemaNode>;
    for (const [name, sub] of Object.entries(value)) {
      if (Object.hasOwn(props, name)) walkStrings(sub, props[name], defs, [...path, name], visit, visitList);
    }
  }
}

const noList = () => false;

/** Every expression text in a value, with its kind and free variables. */
export function collectExpressions(value: unknown, node: SchemaNode, defs: Defs): ExpressionUse[] {
  const found: ExpressionUse[] = [];
  walkStrings(
    value,
    node,
    defs,
    [],
    (text, n, path) => {
      const kind = n["x-kelda-expr"];
      if (typeof kind !== "string") return;
      const variables = Array.isArray(n["x-kelda-expr-variables"])
        ? (n["x-kelda-expr-variables"] as string[])
        : [];
      found.push({
        path,
        expr: text,
        kind,
        variables: [...variables],
        implicit: n["x-kelda-expr-implicit"] === true,
      });
    },
    noList,
  );
  return found;
}

/** Every id of a document object in a value, with the kind of object it names. */
export function collectRefs(value: unknown, node: SchemaNode, defs: Defs): RefUse[] {
  const found: RefUse[] = [];
  walkStrings(
    value,
    node,
    defs,
    [],
    (text, n, path) => {
      const refType = n["x-kelda-ref"];
      if (typeof refType === "string" && text !== "") found.push({ path, id: text, refType });
    },
    noList,
  );
  return found;
}
