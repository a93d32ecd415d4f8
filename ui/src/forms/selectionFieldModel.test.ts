// A generated form's selection field: its targets, its button, and how picks become its stored value.
import { describe, expect, it } from "vitest";
import { opsSchema } from "../schema/opsSchema";
import { receivePick, selectionButtonText } from "../selection";
import { face, MODEL, SKETCH, whole } from "../selection/testing";
import { fieldSpec, type SelectionSpec } from "./fieldSpec";
import { fieldTargets, formSelectionModel, targetsText } from "./selectionFieldModel";

describe("profiles", () => {
  it("a profile field picking a region and then the whole sketch keeps one whole-sketch value", () => {
    const spec = fieldSpec(
      { type: "array", items: { $ref: "#/$defs/ProfileRef" } },
      opsSchema.$defs,
    ) as SelectionSpec;
    const model = formSelectionModel(spec, "profiles");
    let stored: unknown = [];
    for (const pick of [face(SKETCH, "s1/region:0"), whole(SKETCH)]) {
      const outcome = receivePick(model, model.toValues(stored), pick, SKETCH, null);
      if (outcome.kind === "change") stored = model.fromValues(outcome.values);
    }
    expect(stored).toEqual([{ sketch_id: "s1", regions: [] }]);
  });
});

describe("selection inputs", () => {
  const faces = ["a", "b", "c"].map((r) => face(MODEL, "f1/" + r));

  it("a field with count 2 keeps the last two", () => {
    const spec = fieldSpec(
      { type: "array", prefixItems: [{ $ref: "#/$defs/TopoRef" }, { $ref: "#/$defs/TopoRef" }] },
      opsSchema.$defs,
    ) as SelectionSpec;
    const model = formSelectionModel(spec, "points");
    let stored: unknown = [];
    for (const pick of faces) {
      const outcome = receivePick(model, model.toValues(stored), pick, MODEL, null);
      if (outcome.kind === "change") stored = model.fromValues(outcome.values);
    }
    expect((stored as { role: string }[]).map((v) => v.role)).toEqual(["b", "c"]);
  });

  it("names its targets and its button", () => {
    const topo = (pick: string[] = []): SelectionSpec => ({
      kind: "selection",
      target: "topo",
      multiple: true,
      pick,
    });
    expect(fieldTargets(topo(["edge", "nonsense"]), "x")).toEqual(["edge"]);
    expect(fieldTargets(topo(), "edges")).toEqual(["edge"]);
    expect(fieldTargets(topo(), "faces")).toEqual(["face"]);
    expect(fieldTargets(topo(), "bodies")).toEqual(["body"]);
    expect(fieldTargets(topo(), "targets")).toEqual(["body"]);
    expect(fieldTargets(topo(), "anchor_point")).toEqual(["point"]);
    expect(fieldTargets(topo(), "target")).toEqual(["face", "edge", "point", "body"]);
    expect(fieldTargets({ kind: "selection", target: "plane", multiple: false, pick: [] })).toEqual([
      "plane",
    ]);
    expect(targetsText(topo(), ["face", "body"])).toBe("face / body");
    expect(targetsText({ kind: "selection", target: "profile", multiple: true, pick: [] }, ["profile"])).toBe(
      "profile",
    );
    expect(selectionButtonText(true, 2, "edge")).toBe("Select edge in viewport…");
    expect(selectionButtonText(false, 2, "edge")).toBe("2 selected");
    expect(selectionButtonText(false, 0, "edge")).toBe("Click to select edge");
  });
});
