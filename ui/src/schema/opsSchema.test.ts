import { describe, expect, it } from "vitest";
import { type SchemaNode } from "./build";
import { FEATURE_INPUTS } from "./defs/featureInputs";
import { featureTypeRecord } from "./defs/features";
import { OP_PAYLOADS } from "./defs/opPayloads";
import { OP_RECORDS } from "./defs/ops";
import { opsSchema } from "./opsSchema";
import { featureInputsSchema, opPayloadSchema, refName, resolveRef } from "./resolve";
import { storedSchema } from "./testing";

const defs = opsSchema.$defs;
// Lists the contract fixes are read from its stored copy, so an addition names itself.
const stored = storedSchema();

const PICK_TARGETS = new Set([
  "profile",
  "face",
  "edge",
  "vertex",
  "body",
  "plane",
  "axis",
  "point",
  "sketch_point",
  "sketch",
  "cylinder",
  "feature",
  "path",
  "sketch_curve",
  "surface",
  "cage",
  "cage_edge",
  "cpoint",
  "route_node",
  "route_segment",
]);
const REF_KINDS = new Set([
  "sketch_entity",
  "sketch3d_point",
  "feature",
  "sketch",
  "field",
  "sketch3d_line",
  "csys",
  "sketch3d_curve",
  "axis",
  "plane",
  "occurrence",
]);
const EXPR_KINDS = new Set(["length", "angle", "scalar", "count"]);

type Visit = (node: SchemaNode, where: string) => void;

/** Calls `visit` on a schema node and every schema node below it, with a readable location. */
function walk(node: SchemaNode, where: string, visit: Visit): void {
  visit(node, where);
  for (const key of ["properties", "$defs"]) {
    const map = node[key] as Record<string, SchemaNode> | undefined;
    for (const [name, child] of Object.entries(map ?? {})) walk(child, where + "/" + key + "/" + name, visit);
  }
  for (const key of ["items", "additionalProperties"]) {
    const child = node[key];
    if (child !== null && typeof child === "object") walk(child as SchemaNode, where + "/" + key, visit);
  }
  for (const key of ["anyOf", "oneOf", "prefixItems"]) {
    const members = (node[key] as SchemaNode[] | undefined) ?? [];
    members.forEach((child, i) => walk(child, where + "/" + key + "/" + i, visit));
  }
}

function everyNode(): [SchemaNode, string][] {
  const nodes: [SchemaNode, string][] = [];
  walk(opsSchema as unknown as SchemaNode, "#", (n, w) => nodes.push([n, w]));
  return nodes;
}

describe("embedded operation schema", () => {
  it("has the root record of the exported schema", () => {
    expect(opsSchema.$schema).toBe("https://json-schema.org/draft/2020-12/schema");
    expect(new URL(opsSchema.$id).pathname).toBe("/schema/ops.schema.json");
    expect(opsSchema.title).toBe("SchemaRoot");
    expect(opsSchema.description).toBe(
      "Root of the exported schema; each property is one public contract type.",
    );
    expect(opsSchema.type).toBe("object");
    expect(opsSchema.additionalProperties).toBe(false);
    const contract = [
      "op",
      "document",
      "apply_result",
      "op_error",
      "actor",
      "log_entry",
      "branch_info",
      "accept_result",
      "version_info",
      "resolution",
    ];
    expect(Object.keys(opsSchema.properties)).toEqual(contract);
    expect(opsSchema.required).toEqual(contract);
  });

  it("resolves every reference it holds", () => {
    const unresolved = everyNode()
      .filter(([node]) => typeof node.$ref === "string")
      .filter(([node]) => {
        const name = refName(node.$ref);
        return name === undefined || !Object.hasOwn(defs, name);
      })
      .map(([node, where]) => where + " -> " + String(node.$ref));
    expect(unresolved).toEqual([]);
  });

  it("lists the stored copy's feature types and ops, each with a definition of its own", () => {
    const types = Object.values(opsSchema["x-kelda-feature-types"]);
    const ops = Object.values(opsSchema["x-kelda-ops"]);
    expect(Object.keys(opsSchema["x-kelda-feature-types"])).toEqual(
      Object.keys(stored["x-kelda-feature-types"]),
    );
    expect(Object.keys(opsSchema["x-kelda-ops"])).toEqual(Object.keys(stored["x-kelda-ops"]));
    for (const entry of [...types, ...ops]) expect(Object.hasOwn(defs, refName(entry.$ref) ?? "")).toBe(true);
    expect(new Set(types.map((e) => e.$ref)).size).toBe(types.length);
    expect(new Set(ops.map((e) => e.$ref)).size).toBe(ops.length);
  });

  // The records the first screen reads and the definitions loaded with the schema stand apart.
  it("pairs every op record with one payload and every inputs record with a feature type", () => {
    expect(Object.keys(OP_PAYLOADS).sort()).toEqual(OP_RECORDS.map((r) => r.op).sort());
    expect(Object.keys(FEATURE_INPUTS).filter((type) => featureTypeRecord(type) === undefined)).toEqual([]);
  });

  it("marks the derived and server-only ops", () => {
    const ops = Object.entries(opsSchema["x-kelda-ops"]);
    const derived = (schema: typeof opsSchema) =>
      Object.entries(schema["x-kelda-ops"])
        .filter(([, e]) => e.derived)
        .map(([name]) => name);
    expect(derived(opsSchema)).toEqual(derived(stored));
    expect(
      ops
        .filter(([, e]) => e.server_only)
        .map(([name]) => name)
        .sort(),
    ).toEqual(["document.restore", "merge.resolve"]);
    expect(opsSchema["x-kelda-ops"]["sketch.set_solved"].derived).toBe(true);
    expect(opsSchema["x-kelda-ops"]["sketch.add_entity"].derived).toBe(false);
  });

  it("says what each feature type produces", () => {
    const catalogue = opsSchema["x-kelda-feature-types"];
    const bodyOnly = (schema: typeof opsSchema) =>
      Object.entries(schema["x-kelda-feature-types"])
        .filter(([, e]) => e.produces.length === 1 && e.produces[0] === "body")
        .map(([type]) => type);
    expect(bodyOnly(opsSchema)).toEqual(bodyOnly(stored));
    expect(catalogue.canvas.produces).toEqual([]);
    expect(catalogue.construction_csys.produces).toEqual(["csys", "plane", "point"]);
    expect(catalogue.implicit_surface.produces).toEqual(["body", "field"]);
    expect(catalogue.lip_groove.title).toBe("Lip / Groove");
    expect(catalogue.move_body.title).toBe("Move/Copy");
  });

  it("reaches every op and feature type through its union's mapping", () => {
    const opUnion = opsSchema.properties.op as {
      discriminator: { propertyName: string; mapping: Record<string, string> };
    };
    expect(opUnion.discriminator.propertyName).toBe("op");
    expect(Object.keys(opUnion.discriminator.mapping).sort()).toEqual(
      Object.keys(opsSchema["x-kelda-ops"]).sort(),
    );
    const feature = defs.Feature as {
      properties: { inputs: { discriminator: { propertyName: string; mapping: object } } };
    };
    expect(feature.properties.inputs.discriminator.propertyName).toBe("type");
    expect(Object.keys(feature.properties.inputs.discriminator.mapping).sort()).toEqual(
      Object.keys(opsSchema["x-kelda-feature-types"]).sort(),
    );
    expect(opPayloadSchema(opsSchema, "browser.delete_folder")?.title).toBe("BrowserFolderDelete");
    expect(featureInputsSchema(opsSchema, "extrude")?.title).toBe("ExtrudeInputs");
  });

  it("tags every variant of a union with its mapping key", () => {
    const wrong: string[] = [];
    for (const [node, where] of everyNode()) {
      const discriminator = node.discriminator as
        { propertyName: string; mapping: Record<string, string> } | undefined;
      if (discriminator === undefined) continue;
      for (const [tag, target] of Object.entries(discriminator.mapping)) {
        const variant = resolveRef({ $ref: target }, defs);
        const tagNode = (variant.properties as Record<string, SchemaNode> | undefined)?.[
          discriminator.propertyName
        ];
        const value = tagNode?.const ?? tagNode?.default;
        const required = (variant.required as string[] | undefined) ?? [];
        if (value !== tag || !required.includes(discriminator.propertyName)) wrong.push(where + " " + tag);
      }
      const members = (node.oneOf as SchemaNode[]).map((m) => m.$ref).sort();
      if (JSON.stringify(members) !== JSON.stringify(Object.values(discriminator.mapping).sort()))
        wrong.push(where);
    }
    expect(wrong).toEqual([]);
  });

  it("closes every record and keeps its keywords consistent", () => {
    const problems: string[] = [];
    for (const [node, where] of everyNode()) {
      const props = node.properties as Record<string, SchemaNode> | undefined;
      if (props === undefined) continue;
      if (node.additionalProperties !== false) problems.push(where + ": open record");
      for (const name of (node.required as string[] | undefined) ?? []) {
        if (!Object.hasOwn(props, name)) problems.push(where + ": required " + name + " is no property");
      }
      for (const name of (node["x-kelda-order"] as string[] | undefined) ?? []) {
        if (!Object.hasOwn(props, name)) problems.push(where + ": ordered " + name + " is no property");
      }
      for (const [name, prop] of Object.entries(props)) {
        if (typeof prop.title !== "string") problems.push(where + "/" + name + ": no title");
        const hideWhen = prop["x-kelda-hide-when"] as Record<string, unknown[]> | undefined;
        for (const path of Object.keys(hideWhen ?? {})) {
          if (!Object.hasOwn(props, path.split(".")[0]))
            problems.push(where + "/" + name + ": hidden by unknown " + path);
        }
      }
    }
    for (const [name, def] of Object.entries(defs)) {
      if (typeof def.title !== "string") problems.push(name + ": no title");
    }
    expect(problems).toEqual([]);
  });

  it("gives every expression, pick and reference keyword a known value", () => {
    const problems: string[] = [];
    for (const [node, where] of everyNode()) {
      if ("x-kelda-expr" in node) {
        if (!EXPR_KINDS.has(node["x-kelda-expr"] as string))
          problems.push(where + ": expression without a kind");
        if (node.type !== "string") problems.push(where + ": expression that is no text");
      }
      for (const target of (node["x-kelda-pick"] as string[] | undefined) ?? []) {
        if (!PICK_TARGETS.has(target)) problems.push(where + ": pick target " + target);
      }
      if ("x-kelda-ref" in node && !REF_KINDS.has(node["x-kelda-ref"] as string)) {
        problems.push(where + ": reference kind " + String(node["x-kelda-ref"]));
      }
      const titles = node["x-kelda-titles"] as Record<string, string> | undefined;
      for (const value of Object.keys(titles ?? {})) {
        if (!((node.enum as unknown[] | undefined) ?? []).includes(value))
          problems.push(where + ": title of no value " + value);
      }
    }
    expect(problems).toEqual([]);
  });

  it("gives defaults that fit their own node", () => {
    const problems: string[] = [];
    for (const [node, where] of everyNode()) {
      if (!("default" in node)) continue;
      const value = node.default;
      if (Array.isArray(node.enum) && !node.enum.includes(value))
        problems.push(where + ": default outside the enum");
      if ("const" in node && node.const !== value) problems.push(where + ": default differs from the const");
      const discriminator = node.discriminator as
        { propertyName: string; mapping: Record<string, string> } | undefined;
      if (discriminator !== undefined) {
        const tag = (value as Record<string, unknown> | null)?.[discriminator.propertyName];
        if (typeof tag !== "string" || !Object.hasOwn(discriminator.mapping, tag))
          problems.push(where + ": default of no variant");
      }
      const resolved = typeof node.$ref === "string" ? resolveRef(node, defs) : node;
      const required = (resolved.required as string[] | undefined) ?? [];
      if (resolved.type === "object" && value !== null && typeof value === "object") {
        const props = (resolved.properties as Record<string, SchemaNode> | undefined) ?? {};
        for (const key of Object.keys(value))
          if (!Object.hasOwn(props, key)) problems.push(where + ": default has unknown " + key);
      } else if (required.length > 0 && value === null) {
        problems.push(where + ": null default of a record");
      }
    }
    expect(problems).toEqual([]);
  });

  it("hides fields only behind values their sibling can take", () => {
    const problems: string[] = [];
    for (const [node, where] of everyNode()) {
      const props = node.properties as Record<string, SchemaNode> | undefined;
      for (const [name, prop] of Object.entries(props ?? {})) {
        const hideWhen = prop["x-kelda-hide-when"] as Record<string, unknown[]> | undefined;
        for (const [path, values] of Object.entries(hideWhen ?? {})) {
          const sibling = resolveRef(props![path], defs);
          const allowed = sibling.enum as unknown[] | undefined;
          for (const v of values)
            if (allowed !== undefined && !allowed.includes(v))
              problems.push(where + "/" + name + ": " + String(v));
        }
      }
    }
    expect(problems).toEqual([]);
  });

  it("holds the six enumerations and the free JSON value", () => {
    for (const name of [
      "ErrorCode",
      "FeatureState",
      "FeatureErrorCode",
      "ProblemReason",
      "AnchorState",
      "SourceKind",
    ]) {
      expect(defs[name].type).toBe("string");
      expect(Array.isArray(defs[name].enum)).toBe(true);
    }
    expect(defs.FeatureState.enum).toEqual([
      "pending",
      "ok",
      "error",
      "suppressed",
      "upstream_suppressed",
      "upstream_error",
    ]);
    expect(defs.JsonValue.properties).toBeUndefined();
  });

  it("gives the document the stored copy's keys", () => {
    const doc = defs.Document as { properties: object; required: string[] };
    expect(Object.keys(doc.properties)).toEqual(
      Object.keys((stored.$defs.Document as typeof doc).properties),
    );
    expect(doc.required).toEqual(["schema_version", "id"]);
  });

  // The study dialog reads setting defaults and limits by dotted key from the study record.
  it.each([
    ["analysis", "default", "static"],
    ["connections.penalty", "default", 100],
    ["connections.friction", "maximum", 2],
    ["mesh.grading", "default", 0.3],
    ["mesh.order", "enum", [1, 2, 3]],
    ["solver.reference_temperature", "default", 20],
    ["solver.steps.max", "maximum", 1],
    ["solver.steps.initial", "exclusiveMinimum", 0],
    ["topology.settings.max_iterations", "default", 200],
    ["topology.constraints", "default", undefined],
  ])("reaches the study setting %s", (key, keyword, expected) => {
    let node: SchemaNode = defs.FeaStudy;
    for (const part of key.split(".")) {
      const props = resolveRef(node, defs).properties as Record<string, SchemaNode>;
      const child = resolveRef(props[part], defs);
      const members = (child.anyOf as SchemaNode[] | undefined)?.filter((m) => m.type !== "null");
      node = members?.length === 1 ? { ...resolveRef(members[0], defs), ...child, anyOf: undefined } : child;
    }
    expect(node[keyword]).toEqual(expected);
  });

  it("keeps every cell of a configuration row", () => {
    const row = defs.ConfigurationRow as { properties: Record<string, SchemaNode> };
    expect(Object.keys(row.properties)).toEqual([
      "id",
      "name",
      "values",
      "suppressed",
      "materials",
      "properties",
      "suppressed_occurrences",
      "description",
    ]);
    expect(row.properties.suppressed.type).toBe("array");
  });

  it("lets a build part leave out its transform, which then is the identity", () => {
    expect(defs.BuildPart.required).not.toContain("transform");
  });

  it("is plain JSON, as the backend's export is", () => {
    expect(JSON.parse(JSON.stringify(opsSchema))).toStrictEqual(opsSchema);
  });

  it("is read-only", () => {
    expect(Object.isFrozen(opsSchema)).toBe(true);
    expect(Object.isFrozen(defs.Document)).toBe(true);
  });
});
