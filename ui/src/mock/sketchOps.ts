// The sketch ops the mock backend runs: entities, constraints and dimensions of
// one sketch, with the reference solver's edit checks. Every change resets the
// sketch's solve state, so the server solves it again when it sets the head.

import { errorText } from "../base/errors";
import { evaluateAs, featureScope, isExprError, isParameterName, type ExprDocument } from "../expr";
import type { Document, Parameter } from "../schema";
import {
  definingPoints,
  isReserved,
  operandIds,
  unsolved,
  type SketchConstraint,
  type SketchDimension,
  type SketchEntity,
  type SketchRecord,
} from "../sketch/sketchRecord";
import { fail, type Path } from "./opError";

export type Op = Record<string, unknown>;
export type IdMaker = (prefix: string) => string;

const json = JSON.stringify;

/** Names that expressions can reach: every parameter and every sketch dimension. */
export function namesInUse(doc: Document): Set<string> {
  const names = new Set<string>();
  for (const p of doc.parameters ?? []) names.add(p.name);
  for (const s of (doc.sketches ?? []) as SketchRecord[])
    for (const d of s.dimensions ?? []) if (d.name) names.add(d.name);
  return names;
}

function findSketch(doc: Document, op: Op): { sketch: SketchRecord; index: number } {
  const id = op.sketch_id;
  if (typeof id !== "string" || id === "") fail("invalid_input", "sketch_id missing", ["sketch_id"]);
  const sketches = (doc.sketches ?? []) as SketchRecord[];
  const index = sketches.findIndex((s) => s.id === id);
  if (index < 0) fail("not_found", "sketch " + json(id) + " does not exist", ["sketch_id"]);
  return { sketch: sketches[index], index };
}

function checkOperands(sketch: SketchRecord, item: Record<string, unknown>, path: Path): void {
  const ids = new Set((sketch.entities ?? []).map((e) => e.id));
  for (const field of ["a", "b", "at", "point", "line", "curve", "axis", "entity"]) {
    const id = item[field];
    if (typeof id !== "string" || id === "") continue;
    if (!isReserved(id) && !ids.has(id))
      fail("not_found", "entity " + json(id) + " does not exist", [...path, field]);
  }
}

function checkPoints(sketch: SketchRecord, entity: SketchEntity): void {
  const byId = new Map((sketch.entities ?? []).map((e) => [e.id, e]));
  for (const pid of definingPoints(entity)) {
    if (isReserved(pid)) {
      if (pid.endsWith(".start") || pid.endsWith(".end") || pid === "origin") continue;
      fail("type_mismatch", pid + " is a line, not a point", ["entity"]);
    }
    const p = byId.get(pid);
    if (!p) fail("not_found", "point " + json(pid) + " does not exist", ["entity"]);
    if (p.type !== "point") fail("type_mismatch", pid + " is a " + p.type + ", not a point", ["entity"]);
  }
}

function reservedEdit(id: string): never {
  fail("invalid_value", id + " is reference geometry and cannot be edited", ["entity_id"]);
}

/** A dimension's value from its expression, in mm or rad. */
function dimensionValue(doc: Document, sketchId: string, d: SketchDimension, path: Path): number | null {
  if (typeof d.expression !== "string" || d.expression === "") return null;
  try {
    return evaluateAs(
      d.expression,
      featureScope(doc as ExprDocument, sketchId),
      d.type === "angle" ? "angle" : "length",
    );
  } catch (error) {
    if (isExprError(error)) fail(error.code, error.message, path);
    fail("expr_syntax", errorText(error), path);
  }
}

function checkName(doc: Document, name: string, path: Path): void {
  if (!isParameterName(name)) fail("invalid_name", json(name) + " is not a valid name", path);
  if (namesInUse(doc).has(name)) fail("duplicate_name", "name " + json(name) + " is already used", path);
}

function firstFreeName(doc: Document): string {
  const used = namesInUse(doc);
  let n = 1;
  while (used.has("d" + n)) n++;
  return "d" + n;
}

/** An expression for a driving value: degrees or millimetres, 12 significant digits. */
function expressionFor(d: SketchDimension): string | null {
  if (typeof d.value !== "number") return null;
  if (d.type === "angle") return String(Number(((d.value * 180) / Math.PI).toPrecision(12))) + " deg";
  return String(Number(d.value.toPrecision(12))) + " mm";
}

/** Runs one sketch op; answers the new document and the sketch feature it touched. */
export function runSketchOp(doc: Document, op: Op, ids: IdMaker): { doc: Document; touched: string } {
  const { sketch, index } = findSketch(doc, op);
  let entities = [...(sketch.entities ?? [])];
  let constraints = [...(sketch.constraints ?? [])];
  let dimensions = [...(sketch.dimensions ?? [])];

  switch (op.op) {
    case "sketch.add_entity": {
      const entity = op.entity as SketchEntity;
      if (isReserved(entity.id))
        fail("duplicate_id", json(entity.id) + " is a reserved id (sketch origin / axes)", ["entity", "id"]);
      if (entities.some((e) => e.id === entity.id))
        fail("duplicate_id", "entity " + json(entity.id) + " already exists", ["entity", "id"]);
      checkPoints(sketch, entity);
      entities.push(entity);
      break;
    }
    case "sketch.edit_entity": {
      const entity = op.entity as SketchEntity;
      if (isReserved(entity.id)) reservedEdit(entity.id);
      const at = entities.findIndex((e) => e.id === entity.id);
      if (at < 0) fail("not_found", "entity " + json(entity.id) + " does not exist", ["entity", "id"]);
      if (entities[at].type !== entity.type)
        fail(
          "type_mismatch",
          "entity " + entity.id + " is a " + entities[at].type + ", not a " + entity.type,
          ["entity", "type"],
        );
      checkPoints(sketch, entity);
      entities[at] = entity;
      break;
    }
    case "sketch.delete_entity": {
      const id = op.entity_id as string;
      if (isReserved(id)) reservedEdit(id);
      if (!entities.some((e) => e.id === id))
        fail("not_found", "entity " + json(id) + " does not exist", ["entity_id"]);
      // Entities built on a removed one go with it, transitively.
      const removed = new Set([id]);
      for (let grew = true; grew;) {
        grew = false;
        for (const e of entities) {
          if (!removed.has(e.id) && definingPoints(e).some((p) => removed.has(p))) {
            removed.add(e.id);
            grew = true;
          }
        }
      }
      const users = entities.filter((e) => removed.has(e.id) && e.id !== id).map((e) => e.id);
      if (users.length > 0 && op.cascade !== true)
        fail("in_use", "entity " + json(id) + " is used by " + users.join(", "), ["entity_id"], { users });
      // Points that only removed entities used go too.
      const stillUsed = new Set(entities.filter((e) => !removed.has(e.id)).flatMap(definingPoints));
      for (const e of entities)
        if (removed.has(e.id)) for (const p of definingPoints(e)) if (!stillUsed.has(p)) removed.add(p);
      entities = entities.filter((e) => !removed.has(e.id));
      const touches = (item: Record<string, unknown>) => operandIds(item).some((o) => removed.has(o));
      constraints = constraints.filter((c) => !touches(c));
      dimensions = dimensions.filter((d) => !touches(d));
      break;
    }
    case "sketch.add_constraint": {
      const constraint = { ...(op.constraint as SketchConstraint) };
      if (!constraint.id) constraint.id = ids("c");
      if (constraints.some((c) => c.id === constraint.id))
        fail("duplicate_id", "constraint " + json(constraint.id) + " already exists", ["constraint", "id"]);
      checkOperands(sketch, constraint, ["constraint"]);
      constraints.push(constraint);
      op.constraint = constraint;
      break;
    }
    case "sketch.delete_constraint": {
      const id = op.constraint_id;
      if (!constraints.some((c) => c.id === id))
        fail("not_found", "constraint " + json(id) + " does not exist", ["constraint_id"]);
      constraints = constraints.filter((c) => c.id !== id);
      break;
    }
    case "sketch.add_dimension": {
      const d = { ...(op.dimension as SketchDimension) };
      if (!d.id) d.id = ids("d");
      if (dimensions.some((x) => x.id === d.id))
        fail("duplicate_id", "dimension " + json(d.id) + " already exists", ["dimension", "id"]);
      if (!d.name) d.name = firstFreeName(doc);
      else checkName(doc, d.name, ["dimension", "name"]);
      checkOperands(sketch, d, ["dimension"]);
      const driving = d.driving !== false;
      if (driving && (typeof d.expression !== "string" || d.expression.trim() === ""))
        fail("invalid_value", "a driving dimension needs an expression", ["dimension", "expression"]);
      if (driving) d.value = dimensionValue(doc, sketch.id, d, ["dimension", "expression"]);
      dimensions.push(d);
      op.dimension = d;
      break;
    }
    case "sketch.set_dimension": {
      const at = dimensions.findIndex((d) => d.id === op.dimension_id);
      if (at < 0)
        fail("not_found", "dimension " + json(op.dimension_id) + " does not exist", ["dimension_id"]);
      const d = { ...dimensions[at] };
      if (typeof op.name === "string" && op.name !== d.name) {
        checkName(doc, op.name, ["name"]);
        d.name = op.name;
      }
      if (typeof op.driving === "boolean") d.driving = op.driving;
      if (typeof op.expression === "string") d.expression = op.expression;
      if (d.driving !== false) {
        if (typeof d.expression !== "string" || d.expression.trim() === "") d.expression = expressionFor(d);
        if (d.expression === null)
          fail("invalid_value", "a driving dimension needs an expression", ["expression"]);
        d.value = dimensionValue(doc, sketch.id, d, ["expression"]);
      }
      dimensions[at] = d;
      break;
    }
    case "sketch.delete_dimension": {
      const id = op.dimension_id;
      if (!dimensions.some((d) => d.id === id))
        fail("not_found", "dimension " + json(id) + " does not exist", ["dimension_id"]);
      dimensions = dimensions.filter((d) => d.id !== id);
      break;
    }
  }

  const sketches = [...((doc.sketches ?? []) as SketchRecord[])];
  sketches[index] = { ...sketch, entities, constraints, dimensions, solve: unsolved() };
  return { doc: { ...doc, sketches: sketches as Document["sketches"] }, touched: sketch.id };
}

/**
 * Moves a driving dimension's expression into a new document parameter (of the sketch
 * feature's component) and makes the dimension read that parameter, so a study can vary it.
 */
export function promoteDimension(doc: Document, op: Op): { doc: Document; touched: string } {
  const { sketch, index } = findSketch(doc, op);
  const name = op.name as string;
  checkName(doc, name, ["name"]);
  const dimensions = [...(sketch.dimensions ?? [])];
  const at = dimensions.findIndex((d) => d.id === op.dimension_id);
  if (at < 0) fail("not_found", "dimension " + json(op.dimension_id) + " does not exist", ["dimension_id"]);
  const d = dimensions[at];
  const expression = d.driving === false ? null : d.expression?.trim() || expressionFor(d);
  if (!expression) fail("invalid_value", "only a driving dimension can be promoted", ["dimension_id"]);
  const component = doc.features?.find((f) => f.id === sketch.id)?.component;
  const parameter: Parameter = {
    name,
    expression,
    unit: d.type === "angle" ? "deg" : "mm",
    source: null,
    comment: "",
  };
  if (typeof component === "string" && component !== "") parameter.component = component;
  dimensions[at] = { ...d, expression: name };
  const sketches = [...((doc.sketches ?? []) as SketchRecord[])];
  sketches[index] = { ...sketch, dimensions, solve: unsolved() };
  return {
    doc: {
      ...doc,
      parameters: [...(doc.parameters ?? []), parameter],
      sketches: sketches as Document["sketches"],
    },
    touched: sketch.id,
  };
}
