// Small builders for the operation schema's definitions. The definitions are
// written with these so that each one reads like the record it describes; the
// embedded schema is assembled from them once, at module load.

import type { ExprKind } from "../expr/evaluate";

export type { ExprKind };

export type SchemaNode = { [key: string]: unknown };

export const DEFS_PREFIX = "#/$defs/";

export function ref(name: string, extra: SchemaNode = {}): SchemaNode {
  return { $ref: DEFS_PREFIX + name, ...extra };
}

export function str(extra: SchemaNode = {}): SchemaNode {
  return { type: "string", ...extra };
}

export function num(extra: SchemaNode = {}): SchemaNode {
  return { type: "number", ...extra };
}

export function int(extra: SchemaNode = {}): SchemaNode {
  return { type: "integer", ...extra };
}

export function bool(extra: SchemaNode = {}): SchemaNode {
  return { type: "boolean", ...extra };
}

/** A text that the page evaluates as an expression of the given kind. */
export function expr(kind: ExprKind, extra: SchemaNode = {}): SchemaNode {
  return { type: "string", "x-kelda-expr": kind, ...extra };
}

/** An id of a document object of the given kind. */
export function refId(kind: string, extra: SchemaNode = {}): SchemaNode {
  return { type: "string", "x-kelda-ref": kind, ...extra };
}

export function list(items: SchemaNode, extra: SchemaNode = {}): SchemaNode {
  return { type: "array", items, ...extra };
}

/** A fixed-length list of numbers, e.g. a point or a vector. */
export function vec(n: number, extra: SchemaNode = {}): SchemaNode {
  return {
    type: "array",
    prefixItems: Array.from({ length: n }, () => ({ type: "number" })),
    minItems: n,
    maxItems: n,
    ...extra,
  };
}

export function oneOfText(values: readonly string[], extra: SchemaNode = {}): SchemaNode {
  return { type: "string", enum: [...values], ...extra };
}

export function oneOfInt(values: readonly number[], extra: SchemaNode = {}): SchemaNode {
  return { type: "integer", enum: [...values], ...extra };
}

/** The type or null; null stands for the backend's default unless `extra` says otherwise. */
export function nullable(node: SchemaNode, extra: SchemaNode = {}): SchemaNode {
  return { anyOf: [node, { type: "null" }], default: null, ...extra };
}

export function anyJson(extra: SchemaNode = {}): SchemaNode {
  return ref("JsonValue", extra);
}

export function constTag(value: string): SchemaNode {
  return { type: "string", const: value, default: value };
}

/** An inline tagged union: `mapping` goes from tag value to definition name. */
export function tagged(
  propertyName: string,
  mapping: Record<string, string>,
  extra: SchemaNode = {},
): SchemaNode {
  const refs: Record<string, string> = {};
  for (const [tag, name] of Object.entries(mapping)) refs[tag] = DEFS_PREFIX + name;
  return {
    oneOf: Object.values(mapping).map((name) => ref(name)),
    discriminator: { propertyName, mapping: refs },
    ...extra,
  };
}

export type RecordOptions = {
  /** Properties that must be present. */
  required?: readonly string[];
  title?: string;
  description?: string;
  extra?: SchemaNode;
};

/**
 * A closed record. Display order is the order the properties are written in,
 * so definitions list their properties the way forms should show them.
 */
export function record(properties: Record<string, SchemaNode>, options: RecordOptions = {}): SchemaNode {
  const node: SchemaNode = {
    type: "object",
    properties,
    required: [...(options.required ?? [])],
    additionalProperties: false,
    "x-kelda-order": Object.keys(properties),
  };
  if (options.title !== undefined) node.title = options.title;
  if (options.description !== undefined) node.description = options.description;
  return { ...node, ...(options.extra ?? {}) };
}

/** A variant of a tagged union: its tag property comes first and is required. */
export function variant(
  tagProperty: string,
  tag: string,
  properties: Record<string, SchemaNode>,
  options: RecordOptions = {},
): SchemaNode {
  return record(
    { [tagProperty]: constTag(tag), ...properties },
    { ...options, required: [tagProperty, ...(options.required ?? [])] },
  );
}

export type Defs = Record<string, SchemaNode>;

/** Turns "min_value" into "Min_value": a title that forms do not use as a label. */
export function propertyTitle(name: string): string {
  return name.length === 0 ? name : name[0].toUpperCase() + name.slice(1);
}

/**
 * Every record and property carries a title. Definitions without one are titled
 * by their own name and properties by their capitalised name; both are single
 * words, which forms replace by a label made from the property name.
 */
export function withTitles(defs: Defs): Defs {
  const out: Defs = {};
  for (const [name, node] of Object.entries(defs)) {
    const titled = titleNode(node);
    out[name] = titled.title === undefined ? { title: name, ...titled } : titled;
  }
  return out;
}

function titleNode(node: SchemaNode): SchemaNode {
  const out: SchemaNode = { ...node };
  const props = node.properties as Record<string, SchemaNode> | undefined;
  if (props !== undefined) {
    const titled: Record<string, SchemaNode> = {};
    for (const [key, child] of Object.entries(props)) {
      const inner = titleNode(child);
      titled[key] = inner.title === undefined ? { title: propertyTitle(key), ...inner } : inner;
    }
    out.properties = titled;
  }
  for (const key of ["items", "additionalProperties"]) {
    const child = node[key];
    if (child !== null && typeof child === "object") out[key] = titleNode(child as SchemaNode);
  }
  for (const key of ["anyOf", "oneOf", "prefixItems"]) {
    const members = node[key] as SchemaNode[] | undefined;
    if (members !== undefined) out[key] = members.map(titleNode);
  }
  return out;
}

/** "am.job_create" -> "AmJobCreate": how definitions are named after ops and feature types. */
export function camelCase(snake: string): string {
  return snake
    .split(/[._]/)
    .filter((word) => word.length > 0)
    .map((word) => word[0].toUpperCase() + word.slice(1))
    .join("");
}

/** The name of a feature type's inputs definition ("extrude" -> "ExtrudeInputs"). */
export function inputsDefName(type: string): string {
  return camelCase(type) + "Inputs";
}
