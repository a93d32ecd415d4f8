import { describe, expect, it } from "vitest";
import { featureInputsSchema, type SchemaNode } from "../schema";
import { opsSchema } from "../schema/opsSchema";
import {
  carryOver,
  defaultValue,
  enumTitle,
  fieldHint,
  fieldLabel,
  fieldList,
  fieldSpec,
  firstSelectionField,
  getAtPath,
  matchErrors,
  pathKey,
  setAtPath,
  switchVariant,
  validate,
  type UnionSpec,
} from ".";

const defs = opsSchema.$defs;
const topo = { $ref: "#/$defs/TopoRef" };
const profile = { $ref: "#/$defs/ProfileRef" };
const planeUnion = (opsSchema.$defs.SketchInputs.properties as Record<string, SchemaNode>).plane;

describe("fieldSpec", () => {
  const cases: [string, SchemaNode, object][] = [
    [
      "a topology reference",
      { ...topo, "x-kelda-pick": ["edge"] },
      { kind: "selection", target: "topo", multiple: false, pick: ["edge"] },
    ],
    ["a profile reference", profile, { kind: "selection", target: "profile", multiple: false }],
    ["a fingerprint", { $ref: "#/$defs/Fingerprint" }, { kind: "hidden" }],
    ["a hidden property", { type: "string", "x-kelda-hidden": true }, { kind: "hidden" }],
    ["a constant", { type: "string", const: "x" }, { kind: "hidden" }],
    [
      "a plane union",
      { ...planeUnion, "x-kelda-pick": ["plane"] },
      { kind: "selection", target: "plane", multiple: false, pick: ["plane"] },
    ],
    [
      "a nullable topology reference",
      { anyOf: [topo, { type: "null" }], "x-kelda-pick": ["face"], "x-kelda-pick-point": "position" },
      { kind: "selection", target: "topo", pick: ["face"], pickPoint: "position" },
    ],
    ["a nullable text", { anyOf: [{ type: "string" }, { type: "null" }] }, { kind: "string" }],
    [
      "a nullable reference id",
      { anyOf: [{ type: "string", "x-kelda-ref": "sketch" }, { type: "null" }] },
      { kind: "ref_id", refType: "sketch", multiple: false },
    ],
    [
      "a nullable number",
      { anyOf: [{ type: "number" }, { type: "null" }] },
      { kind: "number", integer: false },
    ],
    [
      "a nullable expression",
      { anyOf: [{ type: "string", "x-kelda-expr": "length" }, { type: "null" }] },
      { kind: "nullable", inner: { type: "string", "x-kelda-expr": "length" } },
    ],
    [
      "a nullable hidden record",
      { anyOf: [{ $ref: "#/$defs/FieldSplitSource" }, { type: "null" }] },
      { kind: "hidden" },
    ],
    ["an anyOf of two records", { anyOf: [{ type: "object" }, { type: "array" }] }, { kind: "json" }],
    [
      "an enum",
      { type: "string", enum: ["a", "b"], "x-kelda-titles": { a: "A!" } },
      { kind: "enum", options: ["a", "b"], titles: { a: "A!" } },
    ],
    [
      "an expression",
      {
        type: "string",
        "x-kelda-expr": "scalar",
        "x-kelda-expr-variables": ["x", "y"],
        "x-kelda-expr-implicit": true,
      },
      { kind: "expr", exprKind: "scalar", variables: ["x", "y"], implicit: true },
    ],
    [
      "a reference id",
      { type: "string", "x-kelda-ref": "feature" },
      { kind: "ref_id", refType: "feature", multiple: false },
    ],
    ["a text", { type: ["string", "null"] }, { kind: "string" }],
    ["an integer", { type: "integer" }, { kind: "number", integer: true }],
    ["a number", { type: "number" }, { kind: "number", integer: false }],
    ["a boolean", { type: "boolean" }, { kind: "boolean" }],
    [
      "a pair of topology references",
      { type: "array", prefixItems: [topo, topo], "x-kelda-pick": ["point"] },
      { kind: "selection", target: "topo", multiple: true, count: 2, pick: ["point"] },
    ],
    [
      "a fixed list of numbers",
      { type: "array", prefixItems: [{ type: "number" }, { type: "number" }] },
      { kind: "tuple" },
    ],
    [
      "a list of topology references",
      { type: "array", items: topo, "x-kelda-pick": ["face"] },
      { kind: "selection", target: "topo", multiple: true, pick: ["face"] },
    ],
    [
      "a list of profiles",
      { type: "array", items: profile },
      { kind: "selection", target: "profile", multiple: true },
    ],
    [
      "a pickable list of feature ids",
      {
        type: "array",
        items: { type: "string", "x-kelda-ref": "feature" },
        "x-kelda-pick": ["feature"],
        "x-kelda-ref-types": ["extrude"],
      },
      { kind: "selection", target: "feature", multiple: true, refTypes: ["extrude"] },
    ],
    [
      "a list of sketch ids",
      { type: "array", items: { type: "string", "x-kelda-ref": "sketch" } },
      { kind: "ref_id", refType: "sketch", multiple: true },
    ],
    [
      "a list of records",
      { type: "array", items: { type: "object" }, minItems: 1 },
      { kind: "array", minItems: 1 },
    ],
    ["a list without minimum", { type: "array", items: { type: "number" } }, { kind: "array", minItems: 0 }],
    [
      "a record",
      {
        type: "object",
        properties: { b: { type: "number" }, a: { type: "number" }, c: { type: "number" } },
        required: ["a"],
        "x-kelda-order": ["a", "b"],
      },
      {
        kind: "object",
        props: [
          { name: "a", required: true },
          { name: "b", required: false },
          { name: "c", required: false },
        ].map((p) => expect.objectContaining(p)),
      },
    ],
    ["anything else", {}, { kind: "json" }],
  ];
  it.each(cases)("%s", (_, node, expected) => {
    expect(fieldSpec(node, defs, "x")).toMatchObject(expected);
  });

  it("titles the variants of a union by their titles or their tags", () => {
    const spec = fieldSpec(
      (featureInputsSchema(opsSchema, "extrude")!.properties as Record<string, SchemaNode>).extent,
      defs,
      "extent",
    ) as UnionSpec;
    expect(spec.kind).toBe("union");
    expect(spec.discriminator).toBe("kind");
    expect(spec.variants.map((v) => [v.value, v.title])).toEqual([
      ["distance", "Distance"],
      ["symmetric", "Symmetric"],
      ["two_sides", "Two sides"],
      ["to_object", "To object"],
    ]);
  });
});

describe("labels, hints and enum titles", () => {
  it.each([
    [{ title: "Side_length" }, "side_length", "Side length"],
    [{ title: "Bend radius (inner)" }, "bend_radius", "Bend radius (inner)"],
    [{}, "k_factor", "K factor"],
    [{ title: "Kind" }, undefined, "Kind"],
    [{}, undefined, ""],
  ])("%j named %s is labelled %s", (node, name, label) => {
    expect(fieldLabel(node, name)).toBe(label);
  });

  it("shows a description as the hint only when it is short", () => {
    expect(fieldHint({ description: "mm per pixel" })).toBe("mm per pixel");
    expect(fieldHint({ description: "x".repeat(120) })).toBeUndefined();
  });

  it("titles enum values by the schema's titles, else in words", () => {
    expect(enumTitle("G1", { G1: "G1 (tangent)" })).toBe("G1 (tangent)");
    expect(enumTitle("", {})).toBe("None");
    expect(enumTitle("two_sides", {})).toBe("Two sides");
  });
});

describe("defaultValue", () => {
  it.each([
    ["a length", { type: "string", "x-kelda-expr": "length" }, "10 mm"],
    ["an angle", { type: "string", "x-kelda-expr": "angle" }, "90 deg"],
    ["a count", { type: "string", "x-kelda-expr": "count" }, "2"],
    ["a scalar", { type: "string", "x-kelda-expr": "scalar" }, "1"],
    ["a text", { type: "string" }, ""],
    ["a number with a minimum", { type: "number", minimum: 3 }, 3],
    ["a number", { type: "number" }, 0],
    ["a boolean", { type: "boolean" }, false],
    ["an enum", { type: "string", enum: ["b", "a"] }, "b"],
    ["a constant", { type: "string", const: "k" }, "k"],
    ["a nullable", { anyOf: [{ type: "string", "x-kelda-expr": "length" }, { type: "null" }] }, null],
    ["a list", { type: "array", items: { type: "number" } }, []],
    ["a tuple", { type: "array", prefixItems: [{ type: "number" }, { type: "boolean" }] }, [0, false]],
    ["a plane", planeUnion, { kind: "standard", plane: "XY" }],
    ["a single face", topo, null],
    ["several faces", { type: "array", items: topo }, []],
    ["a reference id", { type: "string", "x-kelda-ref": "sketch" }, ""],
    ["reference ids", { type: "array", items: { type: "string", "x-kelda-ref": "sketch" } }, []],
    ["free JSON", { anyOf: [{ type: "object" }, { type: "array" }] }, null],
    ["a given default", { type: "string", "x-kelda-expr": "length", default: "1 mm" }, "1 mm"],
  ])("of %s", (_, node, expected) => {
    expect(defaultValue(node as SchemaNode, defs)).toEqual(expected);
  });

  it("fills a record with its required and defaulted properties", () => {
    const extrude = featureInputsSchema(opsSchema, "extrude")!;
    expect(defaultValue(extrude, defs)).toEqual({
      type: "extrude",
      profiles: [],
      operation: "new",
      extent: { kind: "distance", distance: "10 mm" },
    });
  });

  it("gives a copy, never the schema's own default", () => {
    const node = { type: "array", default: [1] };
    const value = defaultValue(node, defs) as number[];
    value.push(2);
    expect(node.default).toEqual([1]);
  });
});

describe("switchVariant", () => {
  const extent = (featureInputsSchema(opsSchema, "extrude")!.properties as Record<string, SchemaNode>).extent;
  const spec = fieldSpec(extent, defs, "extent") as UnionSpec;

  it("keeps the distance when it still fits the new variant", () => {
    expect(switchVariant(spec, { kind: "distance", distance: "25 mm" }, "symmetric", defs)).toEqual({
      kind: "symmetric",
      distance: "25 mm",
    });
  });

  it("takes the new default where the old value does not fit", () => {
    expect(switchVariant(spec, { kind: "distance", distance: 25 }, "symmetric", defs)).toEqual({
      kind: "symmetric",
      distance: "10 mm",
    });
  });

  it("starts from the new variant's defaults and leaves an unknown tag alone", () => {
    const current = { kind: "distance", distance: "25 mm" };
    expect(switchVariant(spec, current, "two_sides", defs)).toEqual({
      kind: "two_sides",
      side1: "10 mm",
      side2: "10 mm",
    });
    expect(switchVariant(spec, current, "nope", defs)).toBe(current);
  });

  it("carries nested records property by property", () => {
    const rule = defs.SheetRule;
    const old = { thickness: 2, bend_radius: "3 mm", k_factor: { kind: "value", k: "0.3" } };
    const fresh = defaultValue(rule, defs);
    expect(carryOver(old, rule, fresh, defs)).toEqual({
      thickness: "1 mm",
      bend_radius: "3 mm",
      k_factor: { kind: "value", k: "0.3" },
    });
  });
});

describe("validate", () => {
  it.each([
    ["an empty required text", { type: "string", minLength: 1 }, "", "required"],
    ["a short text", { type: "string", minLength: 3 }, "ab", "at least 3 characters"],
    ["an empty list of at least one", { type: "array", minItems: 1 }, [], "select at least one"],
    ["a list of at least two", { type: "array", minItems: 2 }, [1], "at least 2 items"],
    ["a wrong constant", { const: "a" }, "b", 'must be "a"'],
    ["an unknown enum value", { enum: ["a", "b"] }, "c", "must be one of a, b"],
    ["a missing value", { type: "string" }, null, "required"],
    ["a wrong type", { type: ["string", "integer"] }, true, "must be string or integer"],
    ["a small number", { type: "number", minimum: 1 }, 0, "must be >= 1"],
    ["a large number", { type: "number", maximum: 1 }, 2, "must be <= 1"],
    ["a wrong length", { type: "array", prefixItems: [{}, {}] }, [1], "needs exactly 2 items"],
  ])("reports %s", (_, node, value, message) => {
    expect(validate(value, node, defs).map((e) => e.message)).toEqual([message]);
  });

  it("reports a record's unmet choices, unknown keys and unknown tags at their paths", () => {
    const node: SchemaNode = {
      type: "object",
      properties: { faces: { type: "array" }, bodies: { type: "array" } },
      additionalProperties: false,
      "x-kelda-nonempty-any": ["faces", "bodies"],
    };
    expect(validate({ faces: [], bodies: [], extra: 1 }, node, defs, ["inputs"])).toEqual([
      { path: ["inputs", "faces"], message: "select faces or bodies" },
      { path: ["inputs", "extra"], message: "unknown field" },
    ]);
    const extent = (featureInputsSchema(opsSchema, "extrude")!.properties as Record<string, SchemaNode>)
      .extent;
    expect(validate({ kind: "sideways" }, extent, defs, ["extent"])).toEqual([
      { path: ["extent", "kind"], message: 'unknown kind "sideways"' },
    ]);
  });

  it("neither validates nor requires a property that its hide-when hides", () => {
    const node: SchemaNode = {
      type: "object",
      properties: {
        fit: { type: "string" },
        series: { type: "string", minLength: 1, "x-kelda-hide-when": { fit: ["tapped"] } },
      },
      required: ["fit", "series"],
    };
    expect(validate({ fit: "tapped", series: "" }, node, defs)).toEqual([]);
    expect(validate({ fit: "tapped" }, node, defs)).toEqual([]);
    expect(validate({ fit: "clearance" }, node, defs)).toEqual([{ path: ["series"], message: "required" }]);
  });

  it("takes the closer member of an anyOf", () => {
    const text = { anyOf: [{ type: "string" }, { type: "null" }] };
    expect(validate(null, text, defs)).toEqual([]);
    expect(validate("", text, defs)).toEqual([]);
    const records = {
      anyOf: [
        {
          type: "object",
          properties: { a: { type: "number" }, b: { type: "number" } },
          required: ["a", "b"],
        },
        { type: "object", properties: { c: { type: "number" } }, required: ["c"] },
      ],
    };
    expect(validate({ a: 1 }, records, defs)).toEqual([{ path: ["b"], message: "required" }]);
  });
});

describe("fieldList and matchErrors", () => {
  const extrude = featureInputsSchema(opsSchema, "extrude")!;
  const value = defaultValue(extrude, defs);
  const fields = fieldList(value, extrude, defs, ["inputs"]);

  it("lists drawn fields in render order, a union's discriminator before its variant", () => {
    expect(fields.map((f) => pathKey(f.path))).toEqual([
      "inputs",
      "inputs.profiles",
      "inputs.operation",
      "inputs.extent",
      "inputs.extent.kind",
      "inputs.extent.distance",
    ]);
    expect(firstSelectionField(fields)?.path).toEqual(["inputs", "profiles"]);
  });

  it("leaves out fields that a hide-when hides", () => {
    const chamfer = featureInputsSchema(opsSchema, "chamfer")!;
    const keys = fieldList({ type: "chamfer", edges: [], kind: "equal_distance" }, chamfer, defs, [
      "inputs",
    ]).map((f) => pathKey(f.path));
    expect(keys).toEqual(["inputs", "inputs.edges", "inputs.kind", "inputs.distance"]);
  });

  it("attaches each error to the longest matching field; the rest are unmatched", () => {
    const paths = [["name"], ...fields.map((f) => f.path).filter((p) => p.length > 1)];
    const errors = [
      { path: ["inputs", "extent", "distance"], message: "a" },
      { path: ["inputs", "profiles", 0, "sketch_id"], message: "b" },
      { path: [], message: "c" },
      { path: ["inputs"], message: "d" },
      { path: ["inputs", "extent", "kind"], message: "e" },
      { message: "f" },
      { path: ["inputs", "type"], message: "g" },
    ];
    const { byField, unmatched } = matchErrors(errors, paths);
    expect(byField["inputs.extent.distance"].map((e) => e.message)).toEqual(["a"]);
    expect(byField["inputs.profiles"].map((e) => e.message)).toEqual(["b"]);
    expect(byField["inputs.extent.kind"].map((e) => e.message)).toEqual(["e"]);
    expect(unmatched.map((e) => e.message)).toEqual(["c", "d", "f", "g"]);
  });

  it("compares path elements as text", () => {
    const { byField } = matchErrors([{ path: ["a", "0"], message: "x" }], [["a", 0]]);
    expect(byField["a.0"]).toHaveLength(1);
  });
});

describe("paths refuse the prototype", () => {
  it.each(["__proto__", "constructor", "prototype"])("through %s", (bad) => {
    const value = { a: { b: 1 } };
    expect(setAtPath(value, [bad, "polluted"], true)).toBe(value);
    expect(setAtPath(value, ["a", bad, "polluted"], true)).toBe(value);
    expect(({} as Record<string, unknown>).polluted).toBeUndefined();
    expect(getAtPath(value, [bad])).toBeUndefined();
  });

  it("reads own properties only, in reads and hide-when walks", () => {
    expect(getAtPath({}, ["toString"])).toBeUndefined();
    const node: SchemaNode = {
      type: "object",
      properties: { x: { type: "number", "x-kelda-hide-when": { "a.constructor": [null] } } },
    };
    expect(validate({ a: {}, x: "no" }, node, defs)).toEqual([{ path: ["x"], message: "must be number" }]);
    const parsed = JSON.parse('{"__proto__": {"polluted": 1}}') as Record<string, unknown>;
    expect(getAtPath(parsed, ["__proto__", "polluted"])).toBeUndefined();
  });

  it("copies on write, creates containers on the way and removes a key for undefined", () => {
    const value = { a: { b: 1, c: 2 }, list: [1, 2] };
    const next = setAtPath(value, ["a", "b"], 5) as typeof value;
    expect(next).toEqual({ a: { b: 5, c: 2 }, list: [1, 2] });
    expect(value.a.b).toBe(1);
    expect(next.list).toBe(value.list);
    expect(setAtPath({}, ["x", 0, "y"], 1)).toEqual({ x: [{ y: 1 }] });
    expect(setAtPath(value, ["a", "c"], undefined)).toEqual({ a: { b: 1 }, list: [1, 2] });
    expect(setAtPath(value, ["list", 5], 1)).toBe(value);
    expect(setAtPath(value, ["list", "1"], 9)).toEqual({ a: { b: 1, c: 2 }, list: [1, 9] });
  });
});
