// The flattened list of a form's drawn fields, and the mapping of errors onto
// them: errors are listed under the deepest drawn field whose path starts their
// own, and the others go to the box below the form.

import { isRecord } from "../base/json";
import { resolveRef, type Defs, type SchemaNode } from "../schema";
import { fieldSpec, type FieldSpec } from "./fieldSpec";
import { childAt, pathKey, type Path } from "./paths";
import { hiddenBy } from "./validate";

export interface ListedField {
  path: Path;
  spec: FieldSpec;
  name?: string;
}

export interface PathError {
  path?: readonly (string | number)[] | null;
  message: string;
}

const DISCRIMINATOR_SPEC: FieldSpec = { kind: "string" };

/**
 * Every drawn field of a value in render order. Hidden fields and properties
 * that their hide-when hides are left out: they are not drawn, so errors must
 * not be attached to them.
 */
export function fieldList(
  value: unknown,
  node: SchemaNode,
  defs: Defs,
  path: Path = [],
  name?: string,
): ListedField[] {
  const spec = fieldSpec(node, defs, name);
  if (spec.kind === "hidden") return [];
  const out: ListedField[] = [{ path, spec, ...(name !== undefined ? { name } : {}) }];
  switch (spec.kind) {
    case "object":
      out.push(...objectFields(value, spec.props, defs, path));
      break;
    case "union": {
      out.push({ path: [...path, spec.discriminator], spec: DISCRIMINATOR_SPEC, name: spec.discriminator });
      const tag = isRecord(value) ? value[spec.discriminator] : undefined;
      const variant = spec.variants.find((v) => v.value === tag);
      if (variant !== undefined) {
        const inner = fieldSpec(variant.schema, defs);
        if (inner.kind === "object")
          out.push(
            ...objectFields(
              value,
              inner.props.filter((p) => p.name !== spec.discriminator),
              defs,
              path,
            ),
          );
      }
      break;
    }
    case "nullable":
      if (value !== null && value !== undefined)
        out.push(...fieldList(value, spec.inner, defs, path, name).slice(1));
      break;
    case "array":
      if (Array.isArray(value))
        value.forEach((item, i) => out.push(...fieldList(item, spec.item, defs, [...path, i])));
      break;
    case "tuple":
      spec.items.forEach((item, i) => out.push(...fieldList(childAt(value, i), item, defs, [...path, i])));
      break;
  }
  return out;
}

function objectFields(
  value: unknown,
  props: { name: string; schema: SchemaNode }[],
  defs: Defs,
  path: Path,
): ListedField[] {
  const record = isRecord(value) ? value : {};
  const out: ListedField[] = [];
  for (const prop of props) {
    if (hiddenBy(resolveRef(prop.schema, defs), record)) continue;
    out.push(...fieldList(childAt(record, prop.name), prop.schema, defs, [...path, prop.name], prop.name));
  }
  return out;
}

export function firstSelectionField(fields: readonly ListedField[]): ListedField | undefined {
  return fields.find((f) => f.spec.kind === "selection");
}

export interface MatchedErrors<E extends PathError> {
  byField: Record<string, E[]>;
  unmatched: E[];
}

function startsWith(path: readonly (string | number)[], prefix: readonly (string | number)[]): boolean {
  return prefix.length <= path.length && prefix.every((element, i) => String(element) === String(path[i]));
}

/** Each error goes to the longest non-empty field path that starts its own path. */
export function matchErrors<E extends PathError>(
  errors: readonly E[],
  fieldPaths: readonly Path[],
): MatchedErrors<E> {
  const candidates = fieldPaths.filter((p) => p.length > 0).sort((a, b) => b.length - a.length);
  const byField: Record<string, E[]> = Object.create(null) as Record<string, E[]>;
  const unmatched: E[] = [];
  for (const error of errors) {
    const path = error.path ?? [];
    const field = candidates.find((candidate) => startsWith(path, candidate));
    if (field === undefined) unmatched.push(error);
    else (byField[pathKey(field)] ??= []).push(error);
  }
  return { byField, unmatched };
}
