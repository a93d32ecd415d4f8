import { describe, expect, it } from "vitest";
import { type SchemaNode } from "../schema";
import { opsSchema } from "../schema/opsSchema";
import { collectExpressions, collectRefs, validate } from "./validate";

const defs = {
  A: {
    type: "object",
    properties: { kind: { const: "a" }, x: { type: "string", minLength: 3 } },
    required: ["kind"],
  },
  B: {
    type: "object",
    properties: { kind: { const: "b" }, n: { type: "integer", minimum: 1 } },
    required: ["kind", "n"],
  },
};

const union: SchemaNode = {
  oneOf: [{ $ref: "#/$defs/A" }, { $ref: "#/$defs/B" }],
  discriminator: { propertyName: "kind", mapping: { a: "#/$defs/A", b: "#/$defs/B" } },
};

describe("validate", () => {
  it.each<[string, unknown, SchemaNode, { path: (string | number)[]; message: string }[]]>([
    [
      "an empty required text",
      { name: "" },
      { type: "object", properties: { name: { type: "string", minLength: 1 } }, required: ["name"] },
      [{ path: ["name"], message: "required" }],
    ],
    [
      "a text too short",
      "ab",
      { type: "string", minLength: 3 },
      [{ path: [], message: "at least 3 characters" }],
    ],
    [
      "an empty list needing one",
      [],
      { type: "array", minItems: 1, items: { type: "string" } },
      [{ path: [], message: "select at least one" }],
    ],
    [
      "a list needing two",
      ["a"],
      { type: "array", minItems: 2, items: { type: "string" } },
      [{ path: [], message: "at least 2 items" }],
    ],
    [
      "both lists empty",
      { faces: [], bodies: [] },
      {
        type: "object",
        "x-kelda-nonempty-any": ["faces", "bodies"],
        properties: { faces: { type: "array" }, bodies: { type: "array" } },
      },
      [{ path: ["faces"], message: "select faces or bodies" }],
    ],
    [
      "a hidden wrong value",
      { shape: { kind: "box" }, r: "x" },
      {
        type: "object",
        properties: {
          shape: { type: "object" },
          r: { type: "number", "x-kelda-hide-when": { "shape.kind": ["box"] } },
        },
      },
      [],
    ],
    [
      "an unknown key of a closed record",
      { x: 1 },
      { type: "object", properties: {}, additionalProperties: false },
      [{ path: ["x"], message: "unknown field" }],
    ],
    ["null for a text or null", null, { anyOf: [{ type: "string" }, { type: "null" }] }, []],
    ["a tag that names no variant", { kind: "c" }, union, [{ path: ["kind"], message: 'unknown kind "c"' }]],
    ["the chosen variant's errors", { kind: "b", n: 0 }, union, [{ path: ["n"], message: "must be >= 1" }]],
    ["a constant", "y", { const: "x" }, [{ path: [], message: 'must be "x"' }]],
    ["an enum", "d", { enum: ["a", "b"] }, [{ path: [], message: "must be one of a, b" }]],
    ["a wrong type", 1.5, { type: "integer" }, [{ path: [], message: "must be integer" }]],
    [
      "a fixed-length list",
      [1],
      { type: "array", prefixItems: [{ type: "number" }, { type: "number" }] },
      [{ path: [], message: "needs exactly 2 items" }],
    ],
  ])("%s", (_, value, node, errors) => {
    expect(validate(value, node, defs)).toEqual(errors);
  });
});

describe("expression and reference walks", () => {
  const inputs = {
    type: "extrude",
    profiles: [{ sketch_id: "s1" }],
    extent: { kind: "distance", distance: "w * 2" },
  };
  const node = { $ref: opsSchema["x-kelda-feature-types"].extrude.$ref };

  it("finds the expressions of the chosen variant with their kinds", () => {
    expect(collectExpressions(inputs, node, opsSchema.$defs)).toEqual([
      { path: ["extent", "distance"], expr: "w * 2", kind: "length", variables: [], implicit: false },
    ]);
  });

  it("finds document references with their kinds", () => {
    expect(collectRefs(inputs, node, opsSchema.$defs)).toEqual([
      { path: ["profiles", 0, "sketch_id"], id: "s1", refType: "sketch" },
    ]);
  });
});
