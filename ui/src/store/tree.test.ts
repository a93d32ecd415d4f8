import { describe, expect, it } from "vitest";
import type { Document, Occurrence } from "../schema";
import {
  activeFeatureIds,
  componentChain,
  featuresOf,
  inScope,
  instanceCounts,
  instances,
  MAX_INSTANCE_DEPTH,
  occurrenceByPath,
  parameterDiff,
  pathLabels,
  rollbackPosition,
  timelineGroupsOf,
  unitExponents,
} from "./tree";

const feature = (id: string, component?: string) =>
  ({ id, name: id, inputs: { type: "sketch" }, created_by: { kind: "user", id: "u" }, component }) as never;
const occ = (id: string, component_id: string, parent_component?: string): Occurrence =>
  ({ id, component_id, name: "N" + id, parent_component }) as Occurrence;

const assembly: Document = {
  schema_version: 1,
  id: "d",
  rollback_index: 2,
  features: [feature("r1"), feature("a1", "A"), feature("r2"), feature("a2", "A"), feature("r3")],
  components: [
    { id: "A", name: "Arm", rollback_index: 1 },
    { id: "B", name: "Bolt" },
  ],
  occurrences: [occ("o1", "A"), occ("o2", "B", "A"), occ("o3", "B", "A"), occ("o4", "A")],
  timeline_groups: [
    { id: "g1", name: "Root group", feature_ids: ["r2", "r3"] },
    { id: "g2", name: "Arm group", feature_ids: ["a1"] },
  ],
  parameters: [],
};

describe("features and rollback", () => {
  it("lists a component's features in timeline order and clamps its rollback position", () => {
    expect(featuresOf(assembly, null).map((f) => f.id)).toEqual(["r1", "r2", "r3"]);
    expect(featuresOf(assembly, "A").map((f) => f.id)).toEqual(["a1", "a2"]);
    expect(rollbackPosition(assembly, null)).toBe(2);
    expect(rollbackPosition(assembly, "A")).toBe(1);
    expect(rollbackPosition(assembly, "B")).toBe(0);
    expect(rollbackPosition({ ...assembly, rollback_index: 99 }, null)).toBe(3);
    expect(rollbackPosition({ ...assembly, rollback_index: null }, null)).toBe(3);
    expect([...activeFeatureIds(assembly)]).toEqual(["r1", "a1", "r2"]);
  });

  it("keys timeline groups by their first feature, per component", () => {
    expect([...timelineGroupsOf(assembly, null).keys()]).toEqual(["r2"]);
    expect([...timelineGroupsOf(assembly, "A").keys()]).toEqual(["a1"]);
  });
});

describe("occurrence tree", () => {
  it("flattens depth first with parent paths and counts instances", () => {
    expect(instances(assembly).map((i) => [i.path, i.parentPath])).toEqual([
      ["o1", null],
      ["o1/o2", "o1"],
      ["o1/o3", "o1"],
      ["o4", null],
      ["o4/o2", "o4"],
      ["o4/o3", "o4"],
    ]);
    expect(Object.fromEntries(instanceCounts(assembly))).toEqual({ A: 2, B: 4 });
    expect(instances(assembly)).toBe(instances({ ...assembly }));
  });

  it("does not enter a component that contains itself again", () => {
    const doc = { occurrences: [occ("a", "C"), occ("b", "C", "C"), occ("c", "D", "C")] } as Document;
    expect(instances(doc).map((i) => i.path)).toEqual(["a", "a/c"]);
    expect(componentChain(doc, "D")).toEqual(["D", "C", null]);
  });

  it("lists 33 levels of a 40-level chain", () => {
    const occurrences = Array.from({ length: 40 }, (_, i) =>
      occ("o" + i, "C" + i, i ? "C" + (i - 1) : undefined),
    );
    const list = instances({ occurrences } as Document);
    expect(list).toHaveLength(MAX_INSTANCE_DEPTH);
    expect(list[32].path.split("/")).toHaveLength(33);
  });

  it("follows paths, labels them and tells what is in scope", () => {
    expect(occurrenceByPath(assembly, "o4/o3")?.component_id).toBe("B");
    expect(occurrenceByPath(assembly, "o2")).toBeNull();
    expect(pathLabels(assembly, "o1/o3")).toEqual(["Root", "No1", "No3"]);
    expect(pathLabels(assembly, "o1/zz", "Top")).toEqual(["Top", "No1", "zz"]);
    expect(componentChain(assembly, "B")).toEqual(["B", "A", null]);
    expect(inScope("o1/o2", "B", null, null)).toBe(true);
    expect(inScope("o1/o2", "B", "o1", "A")).toBe(true);
    expect(inScope("o10", "A", "o1", "A")).toBe(false);
    expect(inScope("o4", "A", null, "A")).toBe(true);
  });
});

describe("units and parameters", () => {
  it.each([
    [undefined, 1, 0],
    ["in", 1, 0],
    ["deg", 0, 1],
    ["", 0, 0],
    ["furlong", 0, 0],
  ])("unit %s has exponents %i, %i", (unit, length, angle) => {
    expect(unitExponents(unit)).toEqual({ length, angle });
  });

  it("diffs the parameters a list of operations leaves", () => {
    const doc = {
      parameters: [
        { name: "b", expression: "2 mm" },
        { name: "c", expression: "3 mm" },
      ],
    } as Document;
    const ops = [
      { op: "param.create", name: "a", expression: "1 mm" },
      { op: "param.set", name: "b", expression: "4 mm" },
      { op: "param.set", name: "b", unit: "cm" },
      { op: "param.delete", name: "c" },
    ];
    expect(parameterDiff(ops, doc)).toEqual([
      { name: "b", kind: "changed", before: "2 mm", after: "4 mm" },
      { name: "a", kind: "added", after: "1 mm" },
      { name: "c", kind: "removed", before: "3 mm" },
    ]);
  });
});
