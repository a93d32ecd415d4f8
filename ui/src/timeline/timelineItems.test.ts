import { describe, expect, it } from "vitest";
import type { Document } from "../schema";
import {
  canGroup,
  featureRange,
  groupLabel,
  markerKeyTarget,
  markerValueText,
  nextGroupName,
  nudgeIndex,
  reorderIndex,
  reorderToEnd,
  rollbackValue,
  stepButtons,
  timelineItems,
} from "./timelineItems";

const feature = (id: string) =>
  ({ id, name: id, inputs: { type: "extrude" }, created_by: { kind: "user", id: "u" } }) as never;
const groups = [{ id: "g1", name: "Base", feature_ids: ["f2", "f3"] }];
const doc = (extra: Partial<Document> = {}): Document => ({
  schema_version: 1,
  id: "d",
  features: ["f1", "f2", "f3", "f4", "f5"].map(feature),
  timeline_groups: groups,
  ...extra,
});
const shape = (d: Document) =>
  timelineItems(d, null).map((i) =>
    i.kind === "feature" ? i.feature.id : i.kind === "group" ? "[" + i.count : "|",
  );

describe("timeline items", () => {
  it("put each group's header before its first feature and the marker at the rollback position", () => {
    expect(shape(doc())).toEqual(["f1", "[2", "f2", "f3", "f4", "f5", "|"]);
    expect(shape(doc({ rollback_index: 2 }))).toEqual(["f1", "[2", "f2", "|", "f3", "f4", "f5"]);
    const collapsed = [{ ...groups[0], collapsed: true }];
    expect(shape(doc({ timeline_groups: collapsed }))).toEqual(["f1", "[2", "f4", "f5", "|"]);
  });

  it("mark features after the marker inactive", () => {
    const items = timelineItems(doc({ rollback_index: 1 }), null);
    expect(items.flatMap((i) => (i.kind === "feature" ? [i.active] : []))).toEqual([
      true,
      false,
      false,
      false,
      false,
    ]);
  });
});

describe("rollback marker", () => {
  it.each([
    // key, position, count, rollback value (undefined: stays)
    ["ArrowLeft", 2, 5, 1],
    ["ArrowLeft", 0, 5, undefined],
    ["ArrowRight", 2, 5, 3],
    ["ArrowRight", 4, 5, null],
    ["ArrowRight", 5, 5, undefined],
    ["Home", 2, 5, 0],
    ["Home", 0, 5, undefined],
    ["End", 2, 5, null],
    ["End", 5, 5, undefined],
    ["Enter", 2, 5, undefined],
  ])("%s from %i of %i sends %s", (key, position, count, value) => {
    expect(markerKeyTarget(key, position, count)).toBe(value);
  });

  it("sends null, never the count, for the end", () => {
    expect(rollbackValue(5, 5)).toBeNull();
    expect(rollbackValue(4, 5)).toBe(4);
    expect(stepButtons(5, 5)).toEqual({ start: true, back: true, forward: false, end: false });
    expect(stepButtons(0, 5)).toEqual({ start: false, back: false, forward: true, end: true });
    expect(markerValueText(5, 5)).toBe("end of timeline");
    expect(markerValueText(1, 5)).toBe("after 1 feature");
    expect(markerValueText(2, 5)).toBe("after 2 features");
  });
});

describe("reordering", () => {
  it.each([
    [2, 4, true, 4],
    [2, 4, false, 3],
    [4, 0, false, 0],
    [4, 0, true, 1],
    [1, 1, true, 1],
  ])("feature %i dropped on %i (after: %s) goes to %i", (from, target, after, index) => {
    expect(reorderIndex(from, target, after)).toBe(index);
  });

  it("moves to the end and nudges within bounds", () => {
    expect(reorderToEnd(5)).toBe(4);
    expect(nudgeIndex(0, -1, 5)).toBeUndefined();
    expect(nudgeIndex(4, 1, 5)).toBeUndefined();
    expect(nudgeIndex(2, 1, 5)).toBe(3);
  });
});

describe("grouping", () => {
  const features = doc().features!;
  it("selects a range either way", () => {
    expect(featureRange(features, "f4", "f1")).toEqual(["f1", "f2", "f3", "f4"]);
    expect(featureRange(features, "gone", "f5")).toEqual(["f5"]);
  });

  it.each([
    [[], false],
    [["f1"], true],
    [["f4", "f5"], true],
    [featureRange(features, "f1", "f2"), false],
  ])("selection %j can be grouped: %s", (selected, enabled) => {
    expect(canGroup(selected, groups)).toBe(enabled);
  });

  it("names groups by their count and describes their header", () => {
    expect(nextGroupName(groups)).toBe("Group2");
    expect(groupLabel({ ...groups[0], collapsed: true }, 2)).toBe("Group Base (2 features), collapsed");
  });
});
