// Reference resolution and the lookups that forms, the feature dialog and the
// mock backend make on the embedded schema.

import { DEFS_PREFIX, type Defs, type SchemaNode } from "./build";
import type { FeatureTypeEntry, OpEntry, OpsSchema } from "./opsSchema";

export const UNKNOWN_REF = "unknown schema ref ";

/**
 * Follows "#/$defs/" references until none is left. The referring node's own
 * keywords win over the target's, so a property can narrow a shared definition
 * (its own title, default or pick targets). A reference met a second time ends
 * the walk, so a self-referencing chain cannot loop.
 */
export function resolveRef(node: SchemaNode, defs: Defs): SchemaNode {
  let current: SchemaNode = node;
  const seen = new Set<string>();
  while (typeof current.$ref === "string") {
    const target = current.$ref;
    if (seen.has(target)) break;
    seen.add(target);
    const name = refName(target);
    if (name === undefined || !Object.hasOwn(defs, name)) throw new Error(UNKNOWN_REF + target);
    const own: SchemaNode = { ...current };
    delete own.$ref;
    current = { ...defs[name], ...own };
  }
  return current;
}

/** The definition name a "#/$defs/" reference points at, or undefined. */
export function refName(ref: unknown): string | undefined {
  return typeof ref === "string" && ref.startsWith(DEFS_PREFIX) ? ref.slice(DEFS_PREFIX.length) : undefined;
}

export function featureTypeEntry(schema: OpsSchema, type: string): FeatureTypeEntry | undefined {
  const catalogue = schema["x-kelda-feature-types"];
  return Object.hasOwn(catalogue, type) ? catalogue[type] : undefined;
}

export function opEntry(schema: OpsSchema, op: string): OpEntry | undefined {
  const catalogue = schema["x-kelda-ops"];
  return Object.hasOwn(catalogue, op) ? catalogue[op] : undefined;
}

/** A feature type's inputs definition, resolved; undefined for a type the catalogue lacks. */
export function featureInputsSchema(schema: OpsSchema, type: string): SchemaNode | undefined {
  const entry = featureTypeEntry(schema, type);
  return entry === undefined ? undefined : resolveRef({ $ref: entry.$ref }, schema.$defs);
}

/** An op's payload definition, found through the op union's mapping (never from the op name). */
export function opPayloadSchema(schema: OpsSchema, op: string): SchemaNode | undefined {
  const union = schema.properties.op as { discriminator?: { mapping?: Record<string, string> } };
  const mapping = union.discriminator?.mapping ?? {};
  if (!Object.hasOwn(mapping, op)) return undefined;
  return resolveRef({ $ref: mapping[op] }, schema.$defs);
}

/** Feature types in catalogue order. */
export function featureTypes(schema: OpsSchema): string[] {
  return Object.keys(schema["x-kelda-feature-types"]);
}

/** Whether a title is one capitalised word without blanks, which forms do not show as a label. */
export function isPlainTitle(title: unknown): boolean {
  return typeof title === "string" && /^[A-Z]\S*$/.test(title);
}
