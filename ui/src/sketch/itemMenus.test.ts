import { describe, expect, it } from "vitest";
import { dimensionMenuStep, elementMenuStep, menusAllowed, requestedMenu } from "./itemMenus";
import type { SketchDimension, SketchEntity } from "./sketchRecord";

const driving: SketchDimension = { id: "d1", type: "distance", a: "l1", expression: "20" };
const driven: SketchDimension = { id: "d2", type: "distance", a: "l1", driving: false };
const titles = (m: ReturnType<typeof requestedMenu>) =>
  m?.entries.flatMap((e) => (e.kind === "item" ? [e.label] : []));

describe("right clicks in the sketch", () => {
  it("opens the dimension menu on a driving dimension, which becomes the only selected item", () => {
    const before = { selection: ["p1"], selectedItems: ["c1", "d2"] };
    expect(dimensionMenuStep(before, driving, 10, 20)).toEqual({
      selection: [],
      selectedItems: ["d1"],
      menu: { x: 10, y: 20, dimension: "d1" },
    });
    // A driven dimension is selected but offers no menu; an unknown one changes nothing.
    expect(dimensionMenuStep(before, driven, 10, 20)).toEqual({
      selection: [],
      selectedItems: ["d2"],
      menu: null,
    });
    expect(dimensionMenuStep(before, undefined, 10, 20)).toEqual({ ...before, menu: null });
  });

  // Targets: geometry whose construction flag may change (here everything but the axis).
  const targetsOf = (ids: readonly string[]) => ids.filter((id) => id !== "x_axis");
  it.each<[string, string[], string | null, string[], boolean]>([
    ["geometry under the pointer becomes the selection", ["l2"], "l1", ["l1"], true],
    ["a selected hit keeps the selection", ["l1", "l2"], "l1", ["l1", "l2"], true],
    ["empty space keeps the selection", ["l2"], null, ["l2"], true],
    ["a hit on an axis is no target", ["x_axis"], "x_axis", ["x_axis"], false],
    ["nothing at all", [], null, [], false],
  ])("%s", (_, selection, hit, want, opens) => {
    const step = elementMenuStep(selection, hit, targetsOf, 5, 6);
    expect(step.selection).toEqual(want);
    expect(step.menu).toEqual(opens ? { x: 5, y: 6 } : null);
  });

  it("shows the menu the request names, from the sketch as it is now", () => {
    const lines: SketchEntity[] = [
      { id: "l1", type: "line", construction: true },
      { id: "l2", type: "line" },
    ];
    expect(titles(requestedMenu({ x: 0, y: 0, dimension: "d1" }, [driving], lines))).toEqual([
      "Vary... (promote to parameter)",
      "Delete dimension",
    ]);
    // The dimension went away or became driven meanwhile.
    expect(requestedMenu({ x: 0, y: 0, dimension: "d1" }, [], lines)).toBeNull();
    expect(requestedMenu({ x: 0, y: 0, dimension: "d2" }, [driven], lines)).toBeNull();
    expect(titles(requestedMenu({ x: 0, y: 0 }, [], lines))).toEqual([
      "Make reference geometry (X)",
      "Delete 2 elements",
    ]);
    expect(titles(requestedMenu({ x: 0, y: 0 }, [], lines.slice(0, 1)))).toEqual([
      "Make normal geometry (X)",
      "Delete element",
    ]);
    expect(requestedMenu(null, [driving], lines)).toBeNull();
  });

  it.each([
    [{ tool: "select", dimInput: null, drag: null, box: null }, true],
    [{ tool: "line", dimInput: null, drag: null, box: null }, false],
    [{ tool: "select", dimInput: { dimensionId: "d1" }, drag: null, box: null }, false],
    [{ tool: "select", dimInput: null, drag: { points: {} }, box: null }, false],
    [{ tool: "select", dimInput: null, drag: null, box: { moved: false } }, false],
  ])("allows menus in %o: %s", (s, want) => {
    expect(menusAllowed(s)).toBe(want);
  });
});
