// How a schema node becomes a form field: its kind, the data its widget needs,
// its label and hint. Pure functions of (node, definitions, property name).

import { isRecord } from "../base/json";
import { isPlainTitle, refName, resolveRef, type Defs, type SchemaNode } from "../schema";

export type ExprFieldKind = "length" | "angle" | "count" | "scalar";
export type SelectionTarget = "topo" | "profile" | "plane" | "axis" | "feature";

export interface ObjectProp {
  name: string;
  schema: SchemaNode;
  required: boolean;
}

export interface UnionVariant {
  value: string;
  schema: SchemaNode;
  title: string;
}

export type FieldSpec =
  | { kind: "hidden" }
  | { kind: "expr"; exprKind: ExprFieldKind; variables: string[]; implicit: boolean }
  | { kind: "string" }
  | { kind: "number"; integer: boolean }
  | { kind: "boolean" }
  | { kind: "enum"; options: string[]; titles: Record<string, string> }
  | { kind: "object"; props: ObjectProp[] }
  | { kind: "union"; discriminator: string; variants: UnionVariant[] }
  | { kind: "nullable"; inner: SchemaNode }
  | { kind: "array"; item: SchemaNode; minItems: number }
  | { kind: "tuple"; items: SchemaNode[] }
  | {
      kind: "selection";
      target: SelectionTarget;
      multiple: boolean;
      count?: number;
      pick: string[];
      pickPoint?: string;
      refTypes?: string[];
    }
  | { kind: "ref_id"; refType: string; multiple: boolean }
  | { kind: "json" };

export type FieldKind = FieldSpec["kind"];
export type SelectionSpec = Extract<FieldSpec, { kind: "selection" }>;
export type UnionSpec = Extract<FieldSpec, { kind: "union" }>;
export type ObjectSpec = Extract<FieldSpec, { kind: "object" }>;

/** The value an enum field carries through its widgets for the empty option. */
export const NONE_KEY = "__none__";
export const NONE_TITLE = "None";
/** Longer descriptions are the backend's documentation, not a hint. */
const HINT_LIMIT = 120;

function strings(value: unknown): string[] {
  return Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];
}

function refersTo(node: unknown, name: string): boolean {
  return isRecord(node) && refName(node.$ref) === name;
}

function pickOf(node: SchemaNode): Pick<SelectionSpec, "pick" | "pickPoint"> {
  const pickPoint = node["x-kelda-pick-point"];
  return {
    pick: strings(node["x-kelda-pick"]),
    ...(typeof pickPoint === "string" ? { pickPoint } : {}),
  };
}

function selection(
  target: SelectionTarget,
  multiple: boolean,
  pickFrom: SchemaNode,
  extra: Partial<SelectionSpec> = {},
): SelectionSpec {
  return { kind: "selection", target, multiple, ...pickOf(pickFrom), ...extra };
}

/** "side_length" -> "Side length". */
export function humanize(name: string): string {
  const spaced = name.replace(/_/g, " ");
  return spaced.length === 0 ? spaced : spaced[0].toUpperCase() + spaced.slice(1);
}

/** A schema title is shown unless it is one capitalised word (a definition's or property's own name). */
export function fieldLabel(node: SchemaNode, name?: string): string {
  const title = node.title;
  if (typeof title === "string" && title !== "" && !isPlainTitle(title)) return title;
  if (name !== undefined && name !== "") return humanize(name);
  return typeof title === "string" ? title : "";
}

export function fieldHint(node: SchemaNode): string | undefined {
  const description = node.description;
  return typeof description === "string" && description.length < HINT_LIMIT ? description : undefined;
}

export function enumTitle(value: string, titles: Record<string, string>): string {
  if (Object.hasOwn(titles, value)) return titles[value];
  if (value === "") return NONE_TITLE;
  return humanize(value);
}

interface Discriminator {
  propertyName: string;
  mapping: Record<string, string>;
}

export function discriminatorOf(node: SchemaNode): Discriminator | undefined {
  const d = node.discriminator;
  if (!isRecord(d) || typeof d.propertyName !== "string" || !isRecord(d.mapping)) return undefined;
  return { propertyName: d.propertyName, mapping: d.mapping as Record<string, string> };
}

function variantTag(raw: SchemaNode, resolved: SchemaNode, discriminator: string): string {
  const props = resolved.properties;
  const tagNode = isRecord(props) && Object.hasOwn(props, discriminator) ? props[discriminator] : undefined;
  if (isRecord(tagNode)) {
    if (typeof tagNode.const === "string") return tagNode.const;
    if (typeof tagNode.default === "string") return tagNode.default;
  }
  return refName(raw.$ref) ?? "?";
}

function variantTitle(variant: SchemaNode, tag: string): string {
  const title = variant.title;
  return typeof title === "string" && title !== "" && !isPlainTitle(title) ? title : humanize(tag);
}

function unionVariants(node: SchemaNode, d: Discriminator, defs: Defs): UnionVariant[] {
  const members = Array.isArray(node.oneOf)
    ? (node.oneOf as SchemaNode[])
    : Object.values(d.mapping).map(($ref) => ({ $ref }));
  return members.map((raw) => {
    const schema = resolveRef(raw, defs);
    const value = variantTag(raw, schema, d.propertyName);
    return { value, schema, title: variantTitle(schema, value) };
  });
}

function typeName(node: SchemaNode): string | undefined {
  const type = node.type;
  if (typeof type === "string") return type;
  if (Array.isArray(type)) return type.find((t): t is string => typeof t === "string" && t !== "null");
  return undefined;
}

function isNullNode(node: unknown): boolean {
  return isRecord(node) && node.type === "null";
}

function orderedProps(node: SchemaNode): ObjectProp[] {
  const props = isRecord(node.properties) ? (node.properties as Record<string, SchemaNode>) : {};
  const required = new Set(strings(node.required));
  const order = strings(node["x-kelda-order"]);
  const names = Object.keys(props);
  const listed = order.filter((name) => Object.hasOwn(props, name));
  const rest = names.filter((name) => !listed.includes(name));
  return [...listed, ...rest].map((name) => ({ name, schema: props[name], required: required.has(name) }));
}

/** The field a schema node becomes; the first rule that applies wins. */
export function fieldSpec(node: SchemaNode, defs: Defs, name?: string): FieldSpec {
  if (refersTo(node, "TopoRef")) return selection("topo", false, node);
  if (refersTo(node, "ProfileRef")) return selection("profile", false, node);
  if (refersTo(node, "Fingerprint") || node["x-kelda-hidden"] === true) return { kind: "hidden" };

  const n = resolveRef(node, defs);
  if (n.const !== undefined || n["x-kelda-hidden"] === true) return { kind: "hidden" };

  const d = discriminatorOf(n);
  if (d !== undefined) {
    const targets = Object.values(d.mapping);
    if (targets.some((ref) => ref.endsWith("/StandardPlaneRef"))) return selection("plane", false, n);
    if (targets.some((ref) => ref.endsWith("/StandardAxisRef"))) return selection("axis", false, n);
    return { kind: "union", discriminator: d.propertyName, variants: unionVariants(n, d, defs) };
  }

  const members = (Array.isArray(n.anyOf) ? n.anyOf : Array.isArray(n.oneOf) ? n.oneOf : undefined) as
    SchemaNode[] | undefined;
  if (members !== undefined) {
    const live = members.filter((m) => !isNullNode(m));
    if (live.length === 1 && live.length < members.length) {
      const inner = fieldSpec(live[0], defs, name);
      if (inner.kind === "selection") {
        const outer = pickOf(n);
        return {
          ...inner,
          ...(outer.pick.length > 0 ? { pick: outer.pick } : {}),
          ...(outer.pickPoint !== undefined ? { pickPoint: outer.pickPoint } : {}),
        };
      }
      // A member that is never shown gets no check box either.
      if (inner.kind === "hidden") return inner;
      if (inner.kind === "string" || inner.kind === "ref_id" || inner.kind === "number") return inner;
      return { kind: "nullable", inner: live[0] };
    }
    return { kind: "json" };
  }

  if (Array.isArray(n.enum)) {
    const titles = isRecord(n["x-kelda-titles"]) ? (n["x-kelda-titles"] as Record<string, string>) : {};
    return { kind: "enum", options: n.enum.map((v) => (v === null ? "" : String(v))), titles };
  }

  const type = typeName(n);
  if (type === "string") {
    const exprKind = n["x-kelda-expr"];
    if (typeof exprKind === "string")
      return {
        kind: "expr",
        exprKind: exprKind as ExprFieldKind,
        variables: strings(n["x-kelda-expr-variables"]),
        implicit: n["x-kelda-expr-implicit"] === true,
      };
    if (typeof n["x-kelda-ref"] === "string")
      return { kind: "ref_id", refType: n["x-kelda-ref"], multiple: false };
    return { kind: "string" };
  }
  if (type === "integer" || type === "number") return { kind: "number", integer: type === "integer" };
  if (type === "boolean") return { kind: "boolean" };

  if (type === "array") {
    if (Array.isArray(n.prefixItems)) {
      const items = n.prefixItems as SchemaNode[];
      if (items.length > 0 && items.every((item) => refersTo(item, "TopoRef")))
        return selection("topo", true, n, { count: items.length });
      return { kind: "tuple", items };
    }
    const item = isRecord(n.items) ? (n.items as SchemaNode) : {};
    if (refersTo(item, "TopoRef")) return selection("topo", true, n);
    if (refersTo(item, "ProfileRef")) return selection("profile", true, n);
    const resolvedItem = resolveRef(item, defs);
    if (typeName(resolvedItem) === "string" && typeof resolvedItem["x-kelda-ref"] === "string") {
      if (strings(n["x-kelda-pick"]).includes("feature"))
        return selection("feature", true, n, { refTypes: strings(n["x-kelda-ref-types"]) });
      return { kind: "ref_id", refType: resolvedItem["x-kelda-ref"], multiple: true };
    }
    return { kind: "array", item, minItems: typeof n.minItems === "number" ? n.minItems : 0 };
  }

  if (type === "object" || isRecord(n.properties)) return { kind: "object", props: orderedProps(n) };
  return { kind: "json" };
}
