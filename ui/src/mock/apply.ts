// The one pure function through which the mock backend changes a document: it
// validates an op against the embedded schema, runs the ops the mock supports,
// refuses changes that break an expression or a feature reference, and works out
// which features become dirty. Apply, undo and redo replay and accept all use it.

import { isParameterName, referencedNames, type ExprDocument } from "../expr";
import { settleDrivingValues } from "../sketch/drivingValues";
import { validate } from "../forms/validate";
import {
  featureTypeEntry,
  opEntry,
  opPayloadSchema,
  type Actor,
  type Document,
  type Feature,
  type OpsSchema,
  type Parameter,
} from "../schema";
import { unsolved, type SketchRecord } from "../sketch/sketchRecord";
import { checkState, featureRefs, namesUsedBy } from "./checks";
import { fail, OpFailure, type OpError, type Path } from "./opError";
import { namesInUse, promoteDimension, runSketchOp, type IdMaker, type Op } from "./sketchOps";

export type { IdMaker, Op } from "./sketchOps";

export const SUPPORTED_OPS: readonly string[] = [
  "param.create",
  "param.set",
  "param.delete",
  "param.promote",
  "feature.create",
  "feature.edit",
  "feature.delete",
  "feature.suppress",
  "feature.rename",
  "feature.reorder",
  "feature.set_status",
  "visibility.set",
  "timeline.rollback",
  "document.rename",
  "sketch.add_entity",
  "sketch.edit_entity",
  "sketch.delete_entity",
  "sketch.add_constraint",
  "sketch.delete_constraint",
  "sketch.add_dimension",
  "sketch.set_dimension",
  "sketch.delete_dimension",
];

export const NOT_SUPPORTED = " is not supported by the mock server";

export interface ApplyOutcome {
  ok: boolean;
  doc: Document;
  op: Op;
  errors: OpError[];
  affected: string[];
  dirty: string[];
}

const json = JSON.stringify;

function features(doc: Document): Feature[] {
  return doc.features ?? [];
}

function rollbackPosition(doc: Document): number {
  return doc.rollback_index ?? features(doc).length;
}

function featureIndex(doc: Document, id: unknown, path: Path = ["feature_id"]): number {
  const at = features(doc).findIndex((f) => f.id === id);
  if (at < 0) fail("not_found", "feature " + id + " not found", path);
  return at;
}

function beyondEnd(index: number): never {
  fail("invalid_value", "index " + index + " beyond the end of the timeline", ["index"]);
}

function replaceFeature(doc: Document, index: number, change: Partial<Feature>): Document {
  const list = [...features(doc)];
  list[index] = { ...list[index], ...change };
  return { ...doc, features: list };
}

/** Features that reference the given ones, transitively, including them. */
function referencingClosure(doc: Document, ids: Set<string>, schema: OpsSchema): Set<string> {
  const closure = new Set(ids);
  for (let grew = true; grew;) {
    grew = false;
    for (const f of features(doc)) {
      if (closure.has(f.id)) continue;
      if (featureRefs(f, schema).some((r) => closure.has(r.id))) {
        closure.add(f.id);
        grew = true;
      }
    }
  }
  return closure;
}

/** A title from the schema with its blanks removed and the first number no feature name uses. */
function automaticName(doc: Document, type: string, schema: OpsSchema): string {
  const base = (featureTypeEntry(schema, type)?.title ?? type).replace(/\s+/g, "");
  const names = new Set(features(doc).map((f) => f.name));
  let n = features(doc).filter((f) => f.inputs?.type === type).length + 1;
  while (names.has(base + n)) n++;
  return base + n;
}

interface Ran {
  doc: Document;
  /** The first feature the op touched, by id; null when it touched none. */
  touched: string | null;
  /** Parameters whose values the op changed. */
  params: string[];
}

function runParamOp(doc: Document, op: Op, schema: OpsSchema): Ran {
  const params = [...(doc.parameters ?? [])];
  const name = op.name as string;
  const at = params.findIndex((p) => p.name === name);
  switch (op.op) {
    case "param.create": {
      if (!isParameterName(name)) fail("invalid_name", json(name) + " is not a valid name", ["name"]);
      if (namesInUse(doc).has(name))
        fail("duplicate_name", "name " + json(name) + " is already used", ["name"]);
      const p: Parameter = {
        name,
        expression: op.expression as string,
        unit: (op.unit as Parameter["unit"]) ?? "mm",
        source: (op.source as Parameter["source"]) ?? null,
        comment: (op.comment as string) ?? "",
      };
      if (typeof op.component === "string") p.component = op.component;
      if (op.exposed === true) p.exposed = true;
      params.push(p);
      break;
    }
    case "param.set": {
      if (at < 0) fail("not_found", "parameter " + name + " not found", ["name"]);
      const p = { ...params[at] };
      if (typeof op.expression === "string") p.expression = op.expression;
      if (typeof op.unit === "string") p.unit = op.unit as Parameter["unit"];
      if (op.source !== undefined) p.source = op.source as Parameter["source"];
      if (typeof op.comment === "string") p.comment = op.comment;
      if (op.clear_source === true) p.source = null;
      params[at] = p;
      break;
    }
    case "param.delete": {
      if (at < 0) fail("not_found", "parameter " + name + " not found", ["name"]);
      const users: string[] = [];
      for (const p of params)
        if (p.name !== name && referencedNames(p.expression).has(name)) users.push("name:" + p.name);
      for (const f of features(doc)) if (namesUsedBy(f, schema).has(name)) users.push("feature:" + f.id);
      if (users.length > 0)
        fail("in_use", "parameter " + json(name) + " is used by " + users.join(", "), ["name"], { users });
      params.splice(at, 1);
      break;
    }
  }
  return { doc: { ...doc, parameters: params }, touched: null, params: [name] };
}

function runFeatureOp(doc: Document, op: Op, actor: Actor, schema: OpsSchema): Ran {
  const list = features(doc);
  switch (op.op) {
    case "feature.create": {
      const id = op.feature_id as string;
      if (list.some((f) => f.id === id))
        fail("duplicate_id", "feature " + id + " already exists", ["feature_id"]);
      const index = typeof op.index === "number" ? op.index : rollbackPosition(doc);
      if (index > list.length) beyondEnd(index);
      const inputs = op.inputs as Feature["inputs"];
      const feature: Feature = {
        id,
        name: op.name as string,
        inputs,
        suppressed: false,
        status: { state: "pending" },
        created_by: actor,
      };
      if (typeof op.component === "string") feature.component = op.component;
      const next = [...list];
      next.splice(index, 0, feature);
      let rollback = doc.rollback_index ?? null;
      if (rollback !== null && rollback >= index) rollback += 1;
      let sketches = doc.sketches ?? [];
      if (inputs.type === "sketch")
        sketches = [
          ...sketches,
          { id, entities: [], constraints: [], dimensions: [], solve: { state: "unsolved" } },
        ];
      return { doc: { ...doc, features: next, rollback_index: rollback, sketches }, touched: id, params: [] };
    }
    case "feature.edit": {
      const at = featureIndex(doc, op.feature_id);
      const inputs = op.inputs as Feature["inputs"];
      const old = list[at].inputs?.type;
      if (old !== inputs.type)
        fail("type_mismatch", "feature " + op.feature_id + " is a " + old + ", inputs are " + inputs.type, [
          "inputs",
          "type",
        ]);
      const change: Partial<Feature> = { inputs };
      if (typeof op.name === "string") change.name = op.name;
      return { doc: replaceFeature(doc, at, change), touched: list[at].id, params: [] };
    }
    case "feature.delete": {
      const at = featureIndex(doc, op.feature_id);
      const id = list[at].id;
      const removed = referencingClosure(doc, new Set([id]), schema);
      const users = list.filter((f) => removed.has(f.id) && f.id !== id).map((f) => f.id);
      if (users.length > 0 && op.cascade !== true)
        fail("in_use", "feature " + id + " is referenced by " + users.join(", "), ["feature_id"], { users });
      let rollback = doc.rollback_index ?? null;
      if (rollback !== null) rollback -= list.slice(0, rollback).filter((f) => removed.has(f.id)).length;
      const next = list.filter((f) => !removed.has(f.id));
      const after = list.slice(at + 1).find((f) => !removed.has(f.id));
      const sketches = (doc.sketches ?? []).filter((s) => !removed.has(s.id));
      return {
        doc: { ...doc, features: next, sketches, rollback_index: rollback },
        touched: after?.id ?? null,
        params: [],
      };
    }
    case "feature.suppress": {
      const at = featureIndex(doc, op.feature_id);
      const suppressed = op.suppressed !== false;
      return { doc: replaceFeature(doc, at, { suppressed }), touched: list[at].id, params: [] };
    }
    case "feature.rename": {
      const at = featureIndex(doc, op.feature_id);
      return { doc: replaceFeature(doc, at, { name: op.name as string }), touched: list[at].id, params: [] };
    }
    case "feature.set_status": {
      const at = featureIndex(doc, op.feature_id);
      return {
        doc: replaceFeature(doc, at, { status: op.status as Feature["status"] }),
        touched: null,
        params: [],
      };
    }
    case "feature.reorder": {
      const at = featureIndex(doc, op.feature_id);
      const index = op.index as number;
      if (index >= list.length) beyondEnd(index);
      const next = [...list];
      const [moved] = next.splice(at, 1);
      next.splice(index, 0, moved);
      return { doc: { ...doc, features: next }, touched: next[Math.min(at, index)].id, params: [] };
    }
  }
  return { doc, touched: null, params: [] };
}

const BODY_KEY = "/body[";

function runVisibility(doc: Document, op: Op): Ran {
  let hidden = new Set(doc.hidden_bodies ?? []);
  let next = doc;
  const visible = op.visible === true;
  (op.targets as string[]).forEach((raw, i) => {
    const target = raw.startsWith("feature:") ? raw.slice(8) : raw.startsWith("body:") ? raw.slice(5) : raw;
    if (target.includes(BODY_KEY)) {
      if (visible) hidden.delete(target);
      else hidden.add(target);
      return;
    }
    const at = features(next).findIndex((f) => f.id === target || f.name === target);
    if (at < 0) fail("not_found", json(raw) + " is no feature or body of this document", ["targets", i]);
    next = replaceFeature(next, at, { visible });
  });
  hidden = new Set([...hidden].sort());
  return { doc: { ...next, hidden_bodies: [...hidden] }, touched: null, params: [] };
}

function runRollback(doc: Document, op: Op): Ran {
  const count = features(doc).length;
  const index = op.index as number | null;
  if (index !== null && index > count) beyondEnd(index);
  const old = rollbackPosition(doc);
  const position = index ?? count;
  const rollback = position === count ? null : position;
  const touchedAt = Math.min(old, position);
  return {
    doc: { ...doc, rollback_index: rollback },
    touched: features(doc)[touchedAt]?.id ?? null,
    params: [],
  };
}

function run(doc: Document, op: Op, actor: Actor, ids: IdMaker, schema: OpsSchema): Ran {
  const name = op.op as string;
  if (name === "param.promote") {
    const { doc: next, touched } = promoteDimension(doc, op);
    return { doc: next, touched, params: [op.name as string] };
  }
  if (name.startsWith("param.")) return runParamOp(doc, op, schema);
  if (name.startsWith("feature.")) return runFeatureOp(doc, op, actor, schema);
  if (name.startsWith("sketch.")) {
    const { doc: next, touched } = runSketchOp(doc, op, ids);
    return { doc: next, touched, params: [] };
  }
  if (name === "visibility.set") return runVisibility(doc, op);
  if (name === "timeline.rollback") return runRollback(doc, op);
  // document.rename
  const trimmed = String(op.name).trim();
  if (trimmed === "") fail("invalid_value", "the document name is empty", ["name"]);
  return { doc: { ...doc, name: trimmed }, touched: null, params: [] };
}

/** Path of an error of the new state, relative to the op that caused it. */
function relativePath(op: Op, target: Path): Path {
  const name = op.op;
  if (
    (name === "feature.create" || name === "feature.edit") &&
    target[0] === "features" &&
    target[1] === op.feature_id
  )
    return target.slice(2);
  if (
    (name === "param.create" || name === "param.set") &&
    target[0] === "parameters" &&
    target[1] === op.name
  )
    return target.slice(2);
  if (name === "feature.reorder") return ["index"];
  return [];
}

const errorKey = (e: OpError) => e.code + "\u0000" + e.message + "\u0000" + json(e.target ?? null);

/**
 * Driving dimension values follow the parameters and each other: dimensions naming other
 * dimensions are evaluated in dependency order in the sketch feature's scope, settled across
 * sketches; a sketch whose values changed must be solved again.
 */
export function refreshDrivingValues(doc: Document): Document {
  const sketches = (doc.sketches ?? []) as SketchRecord[];
  if (!sketches.some((s) => (s.dimensions ?? []).some((d) => d.driving !== false))) return doc;
  const settled = settleDrivingValues(doc as ExprDocument & Document);
  if (settled === doc) return doc;
  const next = ((settled.sketches ?? []) as SketchRecord[]).map((sketch, i) =>
    sketch === sketches[i] ? sketch : { ...sketch, solve: unsolved() },
  );
  return { ...doc, sketches: next as Document["sketches"] };
}

/** Parameters that use any of the given ones, transitively, with them. */
function dependentParams(doc: Document, names: string[]): Set<string> {
  const set = new Set(names);
  for (let grew = true; grew;) {
    grew = false;
    for (const p of doc.parameters ?? []) {
      if (set.has(p.name)) continue;
      if ([...referencedNames(p.expression)].some((n) => set.has(n))) {
        set.add(p.name);
        grew = true;
      }
    }
  }
  return set;
}

function dirtyFeatures(doc: Document, ran: Ran, schema: OpsSchema): string[] {
  const list = features(doc);
  let start = ran.touched === null ? -1 : list.findIndex((f) => f.id === ran.touched);
  if (ran.params.length > 0) {
    const changed = dependentParams(doc, ran.params);
    const user = list.findIndex((f) => [...namesUsedBy(f, schema)].some((n) => changed.has(n)));
    if (user >= 0 && (start < 0 || user < start)) start = user;
  }
  if (start < 0) return [];
  return list
    .slice(start, rollbackPosition(doc))
    .filter((f) => !f.suppressed)
    .map((f) => f.id);
}

const failed = (doc: Document, op: Op, errors: OpError[]): ApplyOutcome => ({
  ok: false,
  doc,
  op,
  errors,
  affected: [],
  dirty: [],
});

/** Applies one op to a document state; never throws for a bad op. */
export function applyOperation(
  doc: Document,
  input: unknown,
  actor: Actor,
  ids: IdMaker,
  schema: OpsSchema,
): ApplyOutcome {
  const op = (typeof input === "object" && input !== null ? structuredClone(input) : {}) as Op;
  const name = op.op;
  const invalid = (message: string, path: Path) =>
    failed(doc, op, [{ code: "invalid_input", message, path }]);
  if (typeof name !== "string" || opEntry(schema, name) === undefined)
    return invalid("unknown op " + name, ["op"]);
  if (!SUPPORTED_OPS.includes(name)) return invalid(name + NOT_SUPPORTED, ["op"]);

  const payload = opPayloadSchema(schema, name);
  if (payload !== undefined) {
    const findings = validate(op, payload, schema.$defs);
    if (findings.length > 0)
      return failed(
        doc,
        op,
        findings.map((f) => ({ code: "invalid_input", message: f.message, path: f.path })),
      );
  }

  if (name === "feature.create") {
    if (typeof op.feature_id !== "string" || op.feature_id === "") op.feature_id = ids("f");
    if (typeof op.name !== "string" || op.name === "")
      op.name = automaticName(doc, (op.inputs as { type: string }).type, schema);
  }

  let ran: Ran;
  try {
    ran = run(doc, op, actor, ids, schema);
  } catch (error) {
    if (error instanceof OpFailure) return failed(doc, op, [error.error]);
    throw error;
  }

  const before = new Set(checkState(doc, schema).map(errorKey));
  const fresh = checkState(ran.doc, schema).filter((e) => !before.has(errorKey(e)));
  if (fresh.length > 0)
    return failed(
      doc,
      op,
      fresh.map((e) => ({ ...e, path: relativePath(op, e.target ?? []) })),
    );

  let next = refreshDrivingValues(ran.doc);
  const dirty = dirtyFeatures(next, ran, schema);
  if (name !== "feature.set_status" && dirty.length > 0) {
    const pending = new Set(dirty);
    next = {
      ...next,
      features: features(next).map((f) => (pending.has(f.id) ? { ...f, status: { state: "pending" } } : f)),
    };
  }
  const affected = name !== "feature.set_status" && typeof op.feature_id === "string" ? [op.feature_id] : [];
  return { ok: true, doc: next, op, errors: [], affected, dirty };
}
