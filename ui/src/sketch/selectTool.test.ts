import { describe, expect, it } from "vitest";
import { reportedSelection } from "../viewport";
import { entityClick, itemClick } from "./selectTool";

const s = { selection: ["a", "b"], selectedItems: ["c1"] };

describe("select tool clicks", () => {
  it.each([
    ["plain", {}, { selection: ["x"], selectedItems: [] }],
    ["Shift adds", { shift: true }, { selection: ["a", "b", "x"], selectedItems: ["c1"] }],
    ["Ctrl toggles", { ctrl: true }, { selection: ["a", "b", "x"], selectedItems: ["c1"] }],
  ])("on geometry: %s", (_, mods, want) => {
    expect(entityClick(s, "x", mods)).toEqual(want);
  });

  it("Ctrl on selected geometry deselects it; Shift keeps it", () => {
    expect(entityClick(s, "a", { ctrl: true }).selection).toEqual(["b"]);
    expect(entityClick(s, "a", { shift: true }).selection).toEqual(["a", "b"]);
  });

  it("on an item: alone without modifiers, toggled with them", () => {
    expect(itemClick(s, "d1", {})).toEqual({ selection: [], selectedItems: ["d1"] });
    expect(itemClick(s, "c1", { shift: true })).toEqual({ selection: ["a", "b"], selectedItems: [] });
    expect(itemClick(s, "d1", { ctrl: true })).toEqual({
      selection: ["a", "b"],
      selectedItems: ["c1", "d1"],
    });
  });

  it("reports entities by role and items by id", () => {
    expect(
      reportedSelection(
        "s1",
        ["l1"],
        [
          { id: "d1", kind: "dimension" },
          { id: "c1", kind: "constraint" },
        ],
      ),
    ).toEqual([
      { kind: "sketch_entity", feature_id: "s1", role: "entity:l1", source: "sketch" },
      { kind: "sketch_dimension", sketch_id: "s1", item_id: "d1", source: "sketch" },
      { kind: "sketch_constraint", sketch_id: "s1", item_id: "c1", source: "sketch" },
    ]);
  });
});
