import { describe, expect, it } from "vitest";
import { type Actor, type Document } from "../schema";
import { opsSchema } from "../schema/opsSchema";
import { applyOperation, type Op } from "./apply";
import { newDocument } from "./document";

const USER: Actor = { kind: "user", id: "local" };

function idMaker() {
  let n = 0;
  return (prefix: string) => prefix + "-" + ++n;
}

function apply(doc: Document, op: Op) {
  return applyOperation(doc, op, USER, idMaker(), opsSchema);
}

/** Applies ops in order, each of which must succeed. */
function build(...ops: Op[]): Document {
  let doc = newDocument("doc-1");
  for (const op of ops) {
    const result = apply(doc, op);
    if (!result.ok) throw new Error(JSON.stringify(result.errors));
    doc = result.doc;
  }
  return doc;
}

const sketchOn = (id: string): Op => ({
  op: "feature.create",
  feature_id: id,
  inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
});
const extrude = (id: string, sketch: string, distance: string, extra: Op = {}): Op => ({
  op: "feature.create",
  feature_id: id,
  inputs: { type: "extrude", profiles: [{ sketch_id: sketch }], extent: { kind: "distance", distance } },
  ...extra,
});
const point = (id: string, x = 0, y = 0) => ({
  op: "sketch.add_entity",
  sketch_id: "s1",
  entity: { id, type: "point", x, y },
});

// A parameter w, a sketch s1 with a line l1 from p1 to p2, and an extrude f1 of it by w.
const BASE = build(
  { op: "param.create", name: "w", expression: "5 mm" },
  sketchOn("s1"),
  point("p1"),
  point("p2", 10, 0),
  { op: "sketch.add_entity", sketch_id: "s1", entity: { id: "l1", type: "line", start: "p1", end: "p2" } },
  extrude("f1", "s1", "w * 2"),
);

describe("mock op application refuses", () => {
  it.each<[string, Op, string, string, (string | number)[]?]>([
    ["an op the schema lacks", { op: "foo.bar" }, "invalid_input", "unknown op foo.bar", ["op"]],
    [
      "an op the mock lacks",
      { op: "am.job_delete", job_id: "j" },
      "invalid_input",
      "am.job_delete is not supported by the mock server",
      ["op"],
    ],
    [
      "a payload the schema refuses",
      { op: "feature.rename", feature_id: "f1", name: "" },
      "invalid_input",
      "required",
      ["name"],
    ],
    [
      "an invalid parameter name",
      { op: "param.create", name: "2x", expression: "1" },
      "invalid_name",
      '"2x" is not a valid name',
      ["name"],
    ],
    [
      "a parameter name in use",
      { op: "param.create", name: "w", expression: "1" },
      "duplicate_name",
      'name "w" is already used',
      ["name"],
    ],
    [
      "setting a missing parameter",
      { op: "param.set", name: "zz", expression: "1" },
      "not_found",
      "parameter zz not found",
      ["name"],
    ],
    [
      "deleting a parameter in use",
      { op: "param.delete", name: "w" },
      "in_use",
      'parameter "w" is used by feature:f1',
      ["name"],
    ],
    [
      "a parameter that does not evaluate",
      { op: "param.create", name: "h", expression: "zz + 1 mm" },
      "unknown_reference",
      "h: unknown name zz",
      ["expression"],
    ],
    ["a feature id in use", sketchOn("f1"), "duplicate_id", "feature f1 already exists", ["feature_id"]],
    [
      "an index past the timeline",
      { ...sketchOn("s9"), index: 5 },
      "invalid_value",
      "index 5 beyond the end of the timeline",
      ["index"],
    ],
    [
      "changing a feature's type",
      { op: "feature.edit", feature_id: "f1", inputs: sketchOn("x").inputs },
      "type_mismatch",
      "feature f1 is a extrude, inputs are sketch",
      ["inputs", "type"],
    ],
    [
      "deleting a missing feature",
      { op: "feature.delete", feature_id: "nope" },
      "not_found",
      "feature nope not found",
      ["feature_id"],
    ],
    [
      "deleting a referenced feature",
      { op: "feature.delete", feature_id: "s1" },
      "in_use",
      "feature s1 is referenced by f1",
      ["feature_id"],
    ],
    [
      "moving past the timeline",
      { op: "feature.reorder", feature_id: "f1", index: 9 },
      "invalid_value",
      "index 9 beyond the end of the timeline",
      ["index"],
    ],
    [
      "moving a feature before what it references",
      { op: "feature.reorder", feature_id: "f1", index: 0 },
      "order_violation",
      "Extrude1: references Sketch1, which comes later",
      ["index"],
    ],
    [
      "referencing a later feature",
      extrude("f2", "s1", "1 mm", { index: 0 }),
      "order_violation",
      "Extrude2: references Sketch1, which comes later",
      ["inputs", "profiles", 0, "sketch_id"],
    ],
    [
      "profiles of a feature that is no sketch",
      extrude("f2", "f1", "1 mm"),
      "type_mismatch",
      "Extrude2: Extrude1 is not a sketch",
      ["inputs", "profiles", 0, "sketch_id"],
    ],
    [
      "profiles of a missing feature",
      extrude("f2", "zz", "1 mm"),
      "unknown_reference",
      "Extrude2: unknown feature zz",
      ["inputs", "profiles", 0, "sketch_id"],
    ],
    [
      "hiding something unknown",
      { op: "visibility.set", targets: ["feature:zz"], visible: false },
      "not_found",
      '"feature:zz" is no feature or body of this document',
      ["targets", 0],
    ],
    [
      "a blank document name",
      { op: "document.rename", name: "   " },
      "invalid_value",
      "the document name is empty",
      ["name"],
    ],
    [
      "rolling back past the end",
      { op: "timeline.rollback", index: 3 },
      "invalid_value",
      "index 3 beyond the end of the timeline",
      ["index"],
    ],
    [
      "a sketch that does not exist",
      { op: "sketch.delete_constraint", sketch_id: "nope", constraint_id: "c" },
      "not_found",
      'sketch "nope" does not exist',
      ["sketch_id"],
    ],
    [
      "a reserved entity id",
      point("origin"),
      "duplicate_id",
      '"origin" is a reserved id (sketch origin / axes)',
      ["entity", "id"],
    ],
    [
      "an entity on a missing point",
      {
        op: "sketch.add_entity",
        sketch_id: "s1",
        entity: { id: "l2", type: "line", start: "p1", end: "p9" },
      },
      "not_found",
      'point "p9" does not exist',
      ["entity"],
    ],
    [
      "an entity on a line",
      {
        op: "sketch.add_entity",
        sketch_id: "s1",
        entity: { id: "c1", type: "circle", center: "l1", radius: 1 },
      },
      "type_mismatch",
      "l1 is a line, not a point",
      ["entity"],
    ],
    [
      "editing reference geometry",
      {
        op: "sketch.edit_entity",
        sketch_id: "s1",
        entity: { id: "x_axis", type: "line", start: "p1", end: "p2" },
      },
      "invalid_value",
      "x_axis is reference geometry and cannot be edited",
      ["entity_id"],
    ],
    [
      "deleting a point a line uses",
      { op: "sketch.delete_entity", sketch_id: "s1", entity_id: "p1" },
      "in_use",
      'entity "p1" is used by l1',
      ["entity_id"],
    ],
    [
      "a constraint on a missing entity",
      { op: "sketch.add_constraint", sketch_id: "s1", constraint: { type: "horizontal", a: "l9" } },
      "not_found",
      'entity "l9" does not exist',
      ["constraint", "a"],
    ],
    [
      "a driving dimension without expression",
      { op: "sketch.add_dimension", sketch_id: "s1", dimension: { type: "distance", a: "l1" } },
      "invalid_value",
      "a driving dimension needs an expression",
      ["dimension", "expression"],
    ],
    [
      "a dimension whose expression fails",
      {
        op: "sketch.add_dimension",
        sketch_id: "s1",
        dimension: { type: "distance", a: "l1", expression: "zz" },
      },
      "unknown_reference",
      "unknown name zz",
      ["dimension", "expression"],
    ],
    [
      "a dimension named like a parameter",
      {
        op: "sketch.add_dimension",
        sketch_id: "s1",
        dimension: { type: "distance", a: "l1", name: "w", expression: "3 mm" },
      },
      "duplicate_name",
      'name "w" is already used',
      ["dimension", "name"],
    ],
  ])("%s", (_, op, code, message, path) => {
    const result = apply(BASE, op);
    expect(result.ok).toBe(false);
    expect(result.doc).toBe(BASE);
    expect(result.errors).toHaveLength(1);
    expect(result.errors[0]).toMatchObject({ code, message, ...(path ? { path } : {}) });
  });
});

describe("mock op application", () => {
  it("names a new feature after its type's title with the first free number", () => {
    const second = apply(BASE, extrude("", "s1", "1 mm"));
    expect(second.op).toMatchObject({ feature_id: "f-1", name: "Extrude2" });
    const taken = build(sketchOn("s1"), { ...sketchOn("s2"), name: "Sketch2" });
    expect(apply(taken, sketchOn("s3")).op.name).toBe("Sketch3");
  });

  it("marks features from the first one touched as dirty and pending", () => {
    const result = apply(BASE, { op: "param.set", name: "w", expression: "7 mm" });
    expect(result.ok).toBe(true);
    expect(result.dirty).toEqual(["f1"]);
    expect(result.affected).toEqual([]);
    expect(result.doc.features?.find((f) => f.id === "f1")?.status).toEqual({ state: "pending" });
    const status = apply(BASE, { op: "feature.set_status", feature_id: "f1", status: { state: "ok" } });
    expect([status.dirty, status.affected]).toEqual([[], []]);
    const suppressed = apply(BASE, { op: "feature.suppress", feature_id: "s1" });
    expect([suppressed.dirty, suppressed.affected]).toEqual([["f1"], ["s1"]]);
  });

  it("cascades a delete through the features and removes their sketches", () => {
    const result = apply(BASE, { op: "feature.delete", feature_id: "s1", cascade: true });
    expect(result.ok).toBe(true);
    expect(result.doc.features).toEqual([]);
    expect(result.doc.sketches).toEqual([]);
  });

  it("fills a dimension's id and name and drives its value from the parameters", () => {
    const result = apply(BASE, {
      op: "sketch.add_dimension",
      sketch_id: "s1",
      dimension: { type: "distance", a: "l1", expression: "w * 3" },
    });
    expect(result.ok).toBe(true);
    expect(result.op.dimension).toMatchObject({ id: "d-1", name: "d1", value: 15 });
    const sketch = result.doc.sketches?.[0];
    expect(sketch?.solve?.state).toBe("unsolved");
    const changed = apply(result.doc, { op: "param.set", name: "w", expression: "2 mm" });
    expect(changed.doc.sketches?.[0].dimensions?.[0].value).toBe(6);
  });

  it("keeps a chain of dimensions current in one edit", () => {
    let doc = BASE;
    for (const dimension of [
      { id: "k1", type: "distance", a: "l1", name: "d2", expression: "w * 2" },
      { id: "k2", type: "distance", a: "l1", name: "d3", expression: "d2 + 1 mm" },
    ]) {
      const r = apply(doc, { op: "sketch.add_dimension", sketch_id: "s1", dimension });
      expect(r.errors).toEqual([]);
      doc = r.doc;
    }
    const changed = apply(doc, { op: "param.set", name: "w", expression: "7 mm" });
    expect(changed.doc.sketches?.[0].dimensions?.map((d) => d.value)).toEqual([14, 15]);
  });

  it("promotes a driving dimension to a parameter the dimension then reads", () => {
    const dimension = { id: "k1", type: "distance", a: "l1", name: "len", expression: "w * 3" };
    const doc = apply(BASE, { op: "sketch.add_dimension", sketch_id: "s1", dimension }).doc;
    const promoted = apply(doc, { op: "param.promote", name: "len_v", sketch_id: "s1", dimension_id: "k1" });
    expect(promoted.errors).toEqual([]);
    expect(promoted.doc.parameters?.find((p) => p.name === "len_v")).toMatchObject({
      expression: "w * 3",
      unit: "mm",
    });
    expect(promoted.doc.sketches?.[0].dimensions?.[0]).toMatchObject({ expression: "len_v", value: 15 });
    // The name must be free, and a driven dimension has no expression to move.
    const taken = apply(doc, { op: "param.promote", name: "w", sketch_id: "s1", dimension_id: "k1" });
    expect(taken.errors[0]).toMatchObject({ code: "duplicate_name" });
    const driven = apply(BASE, {
      op: "sketch.add_dimension",
      sketch_id: "s1",
      dimension: { id: "k2", type: "distance", a: "l1", driving: false },
    }).doc;
    const refused = apply(driven, { op: "param.promote", name: "x_v", sketch_id: "s1", dimension_id: "k2" });
    expect(refused.errors[0]).toMatchObject({ code: "invalid_value" });
  });

  it("removes a deleted line's points and the constraints on them", () => {
    const withConstraint = build(
      sketchOn("s1"),
      point("p1"),
      point("p2", 10, 0),
      {
        op: "sketch.add_entity",
        sketch_id: "s1",
        entity: { id: "l1", type: "line", start: "p1", end: "p2" },
      },
      {
        op: "sketch.add_constraint",
        sketch_id: "s1",
        constraint: { id: "c1", type: "coincident", a: "p1", b: "origin" },
      },
    );
    const result = apply(withConstraint, {
      op: "sketch.delete_entity",
      sketch_id: "s1",
      entity_id: "l1",
      cascade: true,
    });
    expect(result.doc.sketches?.[0].entities).toEqual([]);
    expect(result.doc.sketches?.[0].constraints).toEqual([]);
  });

  it("hides bodies in sorted order and shows features by name", () => {
    const result = apply(BASE, {
      op: "visibility.set",
      targets: ["body:f1/body[1]", "f1/body[0]", "feature:Extrude1"],
      visible: false,
    });
    expect(result.doc.hidden_bodies).toEqual(["f1/body[0]", "f1/body[1]"]);
    expect(result.doc.features?.find((f) => f.id === "f1")?.visible).toBe(false);
  });
});
