import { describe, expect, it } from "vitest";
import type { ExprDocument } from "./document";
import { evaluateAs, evaluateExpression, type ExprScope } from "./evaluate";
import { documentScope, featureScope, resolveDraft } from "./scope";

// Root holds Arm (cA) and Cap (cC, edited in context); Arm holds Bolt (cB).
const DOC: ExprDocument = {
  units: { length: "cm" },
  components: [
    { id: "cA", name: "Arm" },
    { id: "cB", name: "Bolt" },
    { id: "cC", name: "Cap", in_context: true },
    { id: "cD", name: "Arm" },
  ],
  occurrences: [
    { id: "o1", component_id: "cA", parent_component: null },
    { id: "o2", component_id: "cB", parent_component: "cA" },
    { id: "o3", component_id: "cC" },
    { id: "o4", component_id: "cB" },
  ],
  features: [
    { id: "sk1", component: "cA" },
    { id: "sk2" },
    { id: "sk3", component: "cC" },
    { id: "f9", component: "cB" },
  ],
  sketches: [
    {
      id: "sk1",
      dimensions: [
        { type: "distance", name: "sk", value: 3 },
        { type: "angle", name: "ang", value: 0.5 },
        { type: "distance", name: "", value: 1 },
        { type: "distance", name: "unsolved", value: null },
        { type: "distance", name: "len", value: 99 },
      ],
    },
    {
      id: "sk2",
      dimensions: [
        { type: "radius", name: "rootsk", value: 9 },
        { type: "radius", name: "twice", value: 1 },
      ],
    },
    {
      id: "sk3",
      dimensions: [
        { type: "distance", name: "capd", value: 4 },
        { type: "distance", name: "rootsk", value: 99 },
      ],
    },
    { id: "sk2b", dimensions: [{ type: "radius", name: "twice", value: 2 }] },
  ],
  parameters: [
    { name: "width", expression: "40 mm", unit: "mm", value: 40 },
    { name: "thick", expression: "2", value: 2 },
    { name: "shared", expression: "1", unit: "", value: 1 },
    { name: "len", expression: "width / 2", unit: "mm", component: "cA", value: 20 },
    { name: "shared", expression: "5", unit: "", component: "cA", value: 5 },
    { name: "d", expression: "len + thick + sk", unit: "mm", component: "cB", value: 25 },
    { name: "bad", expression: "nope", unit: "deg", component: "cB", value: 0.5 },
    { name: "bad2", expression: "nope", unit: "mm", component: "cB", value: null },
    { name: "up", expression: "Arm.len", unit: "mm", component: "cB", value: null },
  ],
};

const value = (scope: ExprScope, text: string) => evaluateExpression(text, scope);
const message = (scope: ExprScope, text: string) => {
  try {
    evaluateExpression(text, scope);
  } catch (error) {
    return (error as Error).message;
  }
  return "no error";
};

describe("documentScope", () => {
  it("reads bare numbers in the document's display units", () => {
    const root = documentScope(DOC);
    expect(root.units).toEqual({ length: "cm", angle: "deg" });
    expect(evaluateAs("2", root, "length")).toBe(20);
    expect(documentScope({}).units).toEqual({ length: "mm", angle: "deg" });
  });

  it("resolves a component's own parameters, then its ancestors' nearest first", () => {
    const bolt = documentScope(DOC, "cB");
    expect(value(bolt, "d")).toEqual({ v: 25, L: 1, A: 0 });
    expect(value(bolt, "shared")).toEqual({ v: 5, L: 0, A: 0 });
    expect(value(bolt, "width")).toEqual({ v: 40, L: 1, A: 0 });
    expect(value(documentScope(DOC, "cA"), "shared").v).toBe(5);
    expect(value(documentScope(DOC), "shared").v).toBe(1);
    expect(message(documentScope(DOC), "len")).toBe("unknown name len");
  });

  it("finds a dotted name in the named component's own scope, by name or id, never in its parent", () => {
    const root = documentScope(DOC);
    expect(value(root, "Arm.len")).toEqual({ v: 20, L: 1, A: 0 });
    expect(value(root, "cA.len").v).toBe(20);
    expect(value(root, "Bolt.d").v).toBe(25);
    // Two components named Arm: the name finds the first; the other is reached by its id.
    expect(message(root, "cD.len")).toBe("unknown name cD.len");
    expect(message(root, "Bolt.width")).toBe("unknown name Bolt.width");
    expect(message(root, "Nobody.len")).toBe("unknown name Nobody.len");
    // Inside parameter expressions a dotted name is not looked up across components.
    expect(message(documentScope(DOC, "cB"), "up")).toBe("unknown name up");
  });

  it("holds sketch dimensions in the scope of their sketch's feature", () => {
    const arm = documentScope(DOC, "cA");
    expect(value(arm, "sk")).toEqual({ v: 3, L: 1, A: 0 });
    expect(value(arm, "ang")).toEqual({ v: 0.5, L: 0, A: 1 });
    expect(message(arm, "unsolved")).toBe("unknown name unsolved");
    // A parameter replaces a sketch dimension of its name.
    expect(value(arm, "len").v).toBe(20);
    // Several of one name: the last in document order.
    expect(value(documentScope(DOC), "twice").v).toBe(2);
    expect(message(documentScope(DOC), "sk")).toBe("unknown name sk");
  });

  it("lends the root the sketch names of components edited in context, without shadowing its own", () => {
    const root = documentScope(DOC);
    expect(value(root, "capd").v).toBe(4);
    expect(value(root, "rootsk").v).toBe(9);
  });

  it("puts every sketch in the root when names are not scoped", () => {
    const flat = documentScope({ ...DOC, name_scopes: 1 });
    expect(value(flat, "sk").v).toBe(3);
    expect(value(flat, "rootsk").v).toBe(99);
  });

  it("keeps the stored value of a failing parameter in its unit's dimension, or leaves it out", () => {
    const bolt = documentScope(DOC, "cB");
    expect(value(bolt, "bad")).toEqual({ v: 0.5, L: 0, A: 1 });
    expect(message(bolt, "bad2")).toBe("unknown name bad2");
  });

  it("previews one scope's edited parameter list in its own scope and its descendants'", () => {
    const parameters = [{ name: "len", expression: "width / 4", unit: "mm", component: "cA" }];
    const override = { scope: "cA", parameters };
    expect(value(documentScope(DOC, "cA", override), "len").v).toBe(10);
    expect(value(documentScope(DOC, "cB", override), "d").v).toBe(15);
    expect(value(documentScope(DOC, null, override), "Arm.len").v).toBe(10);
    // The override's list is the whole scope: the stored "shared" of Arm is gone.
    expect(value(documentScope(DOC, "cA", override), "shared").v).toBe(1);
    const failing = {
      scope: "cA",
      parameters: [{ name: "len", expression: "oops", unit: "cm", component: "cA" }],
    };
    expect(value(documentScope(DOC, "cA", failing), "len")).toEqual({ v: 20, L: 1, A: 0 });
  });

  it("follows the first instance of a component, and survives trees that contain themselves", () => {
    const looped: ExprDocument = {
      components: [
        { id: "cX", name: "X" },
        { id: "cY", name: "Y" },
      ],
      occurrences: [
        { id: "x", component_id: "cX" },
        { id: "y", component_id: "cY", parent_component: "cX" },
        { id: "x2", component_id: "cX", parent_component: "cY" },
        { id: "y2", component_id: "cY", parent_component: "cY" },
      ],
      parameters: [
        { name: "r", expression: "1" },
        { name: "s", expression: "r + 1", component: "cX" },
        { name: "t", expression: "s + r", component: "cY" },
      ],
    };
    expect(value(documentScope(looped, "cY"), "t").v).toBe(3);
  });

  it("walks at most 33 levels of nesting below the root", () => {
    const depth = 40;
    const components = Array.from({ length: depth }, (_, k) => ({ id: `c${k}`, name: `C${k}` }));
    const occurrences = components.map((c, k) => ({
      id: `o${k}`,
      component_id: c.id,
      parent_component: k === 0 ? null : `c${k - 1}`,
    }));
    const doc: ExprDocument = {
      components,
      occurrences,
      parameters: [
        { name: "top", expression: "1" },
        { name: "mid", expression: "top + 1", component: "c31" },
      ],
    };
    expect(value(documentScope(doc, "c32"), "mid").v).toBe(2);
    expect(value(documentScope(doc, "c33"), "top").v).toBe(1);
    expect(message(documentScope(doc, "c33"), "mid")).toBe("unknown name mid");
  });

  it("walks trees of repeated sub-assemblies without visiting every instance", () => {
    // Each level holds two instances of the next: 2^30 instance paths in all.
    const depth = 30;
    const components = Array.from({ length: depth }, (_, k) => ({ id: `c${k}`, name: `C${k}` }));
    const occurrences = components.flatMap((c, k) =>
      ["a", "b"].map((side) => ({
        id: `${side}${k}`,
        component_id: c.id,
        parent_component: k === 0 ? null : `c${k - 1}`,
      })),
    );
    const doc: ExprDocument = {
      components,
      occurrences,
      parameters: [{ name: "top", expression: "7", unit: "" }],
    };
    expect(value(documentScope(doc, `c${depth - 1}`), "top").v).toBe(7);
  });
});

describe("featureScope", () => {
  it("uses the owning component of the feature, else the given component", () => {
    expect(value(featureScope(DOC, "f9"), "d").v).toBe(25);
    expect(value(featureScope(DOC, "sk2", "cB"), "shared").v).toBe(1);
    expect(value(featureScope(DOC, "missing", "cB"), "d").v).toBe(25);
    expect(value(featureScope(DOC, "", "cA"), "len").v).toBe(20);
    expect(message(featureScope(DOC, null), "len")).toBe("unknown name len");
  });
});

describe("resolveDraft", () => {
  const outcome = (component: string | null, name: string, expression: string, unit = "mm") => {
    const result = resolveDraft(DOC, component, { name, expression, unit });
    return result.error ? result.error.message : result.q.v;
  };

  it.each([
    ["a draft in place of a stored record", null, "width", "3", "cm", 30],
    ["a new name, appended to the scope", "cA", "extra", "len * 2", "mm", 40],
    ["a name of an ancestor's scope", "cB", "more", "width + 1 mm", "mm", 41],
    ["a name the scope holds over its parent's", "cA", "len", "shared + 0", "", 5],
    ["a draft that uses itself", "cB", "d", "d + 1", "mm", "cycle: d -> d"],
    ["the draft's own error, never the stored value", "cB", "bad", "nope", "deg", "unknown name nope"],
  ])("%s", (_, component, name, expression, unit, expected) => {
    expect(outcome(component, name, expression, unit)).toBe(expected);
  });
});
