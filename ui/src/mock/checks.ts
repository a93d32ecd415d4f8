// The expression and reference check of a document state: every parameter and
// every expression input of every feature must evaluate, and every feature
// reference must name an earlier feature of the right kind.

import { errorText } from "../base/errors";
import {
  displayUnits,
  documentScope,
  evaluateAs,
  evaluateExpression,
  isExprError,
  referencedNames,
  resolveParameters,
  withLengthVariables,
  withVariables,
  type ExprDocument,
  type ExprScope,
} from "../expr";
import { collectExpressions, collectRefs, type ExpressionUse, type RefUse } from "../forms/validate";
import {
  featureInputsSchema,
  featureTypeEntry,
  type Document,
  type Feature,
  type OpsSchema,
} from "../schema";
import type { OpError } from "./opError";

/** Reference kinds that name features; the others name sketch entities, occurrences and such. */
const FEATURE_REF_TYPES = new Set(["feature", "sketch", "plane", "axis", "csys", "field"]);

function codeOf(error: unknown): string {
  return isExprError(error) ? error.code : "expr_syntax";
}

export function featureExpressions(feature: Feature, schema: OpsSchema): ExpressionUse[] {
  const node = featureInputsSchema(schema, feature.inputs?.type);
  return node === undefined ? [] : collectExpressions(feature.inputs, node, schema.$defs);
}

/** The feature references of a feature's inputs. */
export function featureRefs(feature: Feature, schema: OpsSchema): RefUse[] {
  const node = featureInputsSchema(schema, feature.inputs?.type);
  if (node === undefined) return [];
  return collectRefs(feature.inputs, node, schema.$defs).filter((r) => FEATURE_REF_TYPES.has(r.refType));
}

/** Evaluates one expression input as its field would: free variables at 0. */
export function evaluateUse(use: ExpressionUse, scope: ExprScope): number {
  if (use.implicit && use.variables.length > 0)
    return evaluateExpression(use.expr, withLengthVariables(scope, use.variables, 0)).v;
  return evaluateAs(use.expr, withVariables(scope, use.variables, 0), use.kind);
}

/** Scopes per component, each built once for one state. */
function scopes(doc: Document): (component: string | null) => ExprScope {
  const cache = new Map<string | null, ExprScope>();
  return (component) => {
    let scope = cache.get(component);
    if (!scope) cache.set(component, (scope = documentScope(doc as ExprDocument, component)));
    return scope;
  };
}

function parameterErrors(doc: Document, scopeOf: (c: string | null) => ExprScope): OpError[] {
  const groups = new Map<string | null, Document["parameters"] & object>();
  for (const p of doc.parameters ?? []) {
    const key = p.component ?? null;
    const list = groups.get(key) ?? [];
    list.push(p);
    groups.set(key, list);
  }
  const units = displayUnits(doc.units);
  const errors: OpError[] = [];
  for (const [component, parameters] of groups) {
    const outer = scopeOf(component);
    const results = resolveParameters(parameters, units, (name) => outer.lookup(name));
    for (const p of parameters) {
      const result = results.get(p.name);
      if (result?.error)
        errors.push({
          code: result.error.code,
          message: p.name + ": " + result.error.message,
          path: [],
          target: ["parameters", p.name, "expression"],
        });
    }
  }
  return errors;
}

function referenceError(feature: Feature, ref: RefUse, doc: Document, index: number, schema: OpsSchema) {
  const features = doc.features ?? [];
  const at = features.findIndex((f) => f.id === ref.id);
  const target = ["features", feature.id, "inputs", ...ref.path];
  const error = (code: string, message: string): OpError => ({
    code,
    message: feature.name + ": " + message,
    path: [],
    target,
  });
  if (at < 0) return error("unknown_reference", "unknown feature " + ref.id);
  const other = features[at];
  if (at >= index) return error("order_violation", "references " + other.name + ", which comes later");
  const produces = featureTypeEntry(schema, other.inputs?.type)?.produces ?? [];
  if (ref.refType === "sketch" && other.inputs?.type !== "sketch")
    return error("type_mismatch", other.name + " is not a sketch");
  if (ref.refType === "plane" && !produces.includes("plane"))
    return error("type_mismatch", other.name + " is not a plane");
  if (ref.refType === "csys" && !produces.includes("csys"))
    return error("type_mismatch", other.name + " is not a coordinate system");
  if (ref.refType === "field" && !produces.includes("field"))
    return error("type_mismatch", other.name + " is not an implicit surface");
  return null;
}

/** Every expression and reference error of a document state. */
export function checkState(doc: Document, schema: OpsSchema): OpError[] {
  const scopeOf = scopes(doc);
  const errors = parameterErrors(doc, scopeOf);
  (doc.features ?? []).forEach((feature, index) => {
    const scope = scopeOf(feature.component ?? null);
    for (const use of featureExpressions(feature, schema)) {
      try {
        evaluateUse(use, scope);
      } catch (error) {
        errors.push({
          code: codeOf(error),
          message: feature.name + ": " + errorText(error),
          path: [],
          target: ["features", feature.id, "inputs", ...use.path],
        });
      }
    }
    for (const ref of featureRefs(feature, schema)) {
      const error = referenceError(feature, ref, doc, index, schema);
      if (error) errors.push(error);
    }
  });
  return errors;
}

/** Names a feature's expressions use. */
export function namesUsedBy(feature: Feature, schema: OpsSchema): Set<string> {
  const names = new Set<string>();
  for (const use of featureExpressions(feature, schema))
    for (const n of referencedNames(use.expr)) names.add(n);
  return names;
}
