import { describe, expect, it } from "vitest";
import {
  boxHits,
  boxMode,
  boxStarted,
  clickWithoutBox,
  combineSelection,
  glyphPart,
  moveBox,
  releaseBox,
  startBox,
  itemHit,
  type BoxInput,
  type ScreenItem,
} from "./boxSelect";
import type { Vec2 } from "./geometry";
import { arc, circle, pt, segments, viewOf } from "./testing";

// 2 px per millimetre, y up on the plane and down on screen.
const toScreen = (p: Vec2): Vec2 => [p[0] * 2, 200 - p[1] * 2];
const toSketch = (s: Vec2): Vec2 => [s[0] / 2, (200 - s[1]) / 2];
const box = (input: BoxInput, a: Vec2, b: Vec2) => boxHits(input, toScreen(a), toScreen(b));

const view = viewOf([
  ...segments({ l1: [0, 0, 10, 0], l2: [20, -5, 20, 5] }),
  pt("c", 50, 0),
  circle("c1", "c", 10),
  pt("k", 0, 50),
  pt("ks", 10, 50),
  pt("ke", -10, 50),
  arc("a1", "k", "ks", "ke"),
  pt("e", 80, 0),
  { id: "e1", type: "ellipse", center: "e", major_radius: 10, minor_radius: 4, rotation: Math.PI / 2 },
  pt("s0", 0, -40),
  pt("s1", 10, -30),
  pt("s2", 20, -40),
  { id: "s", type: "spline", control_points: ["s0", "s1", "s2"], degree: 2 },
  pt("tp", 100, 100),
  { id: "t1", type: "text", position: "tp", text: "hi" },
]);
const input: BoxInput = { view, toScreen, toSketch, items: [] };

describe("box mode", () => {
  it("is a window to the right and a crossing to the left, once moved half the tolerance", () => {
    expect(boxMode([10, 10], [30, 0])).toBe("window");
    expect(boxMode([10, 10], [10, 40])).toBe("window");
    expect(boxMode([10, 10], [5, 40])).toBe("crossing");
    expect(boxStarted([0, 0], [3, 0], 8)).toBe(false);
    expect(boxStarted([0, 0], [5, 0], 8)).toBe(true);
  });
});

describe("box hits", () => {
  it("a window over half a circle selects nothing of it; a crossing over the same area selects it", () => {
    expect(box(input, [38, 15], [52, -15]).entities).toEqual(["c"]);
    expect(box(input, [52, -15], [38, 15]).entities.sort()).toEqual(["c", "c1"]);
  });

  it("a window around the whole circle selects it with its centre", () => {
    expect(box(input, [39, 11], [61, -11]).entities.sort()).toEqual(["c", "c1"]);
  });

  it("a crossing box strictly inside a circle does not touch it", () => {
    expect(box(input, [55, 3], [45, -3]).entities).toEqual(["c"]);
  });

  it("lines: a window needs both ends, a crossing only the segment passing through", () => {
    expect(box(input, [-1, 1], [11, -1]).entities.sort()).toEqual(["l1", "l1.e", "l1.s"]);
    expect(box(input, [-1, 1], [5, -1]).entities).toEqual(["l1.s"]);
    expect(box(input, [22, 1], [18, -1]).entities).toEqual(["l2"]);
  });

  it("arcs by their ends and their crossings of the box edges", () => {
    // The upper half circle about (0, 50): its top at (0, 60).
    expect(box(input, [-12, 61], [12, 49]).entities.sort()).toEqual(["a1", "k", "ke", "ks"]);
    expect(box(input, [-12, 59], [12, 49]).entities.sort()).toEqual(["k", "ke", "ks"]);
    expect(box(input, [5, 62], [-5, 58]).entities).toEqual(["a1"]);
    // The lower half is not part of the arc.
    expect(box(input, [5, 42], [-5, 38]).entities).toEqual([]);
  });

  it("ellipses in their own frame", () => {
    // Major radius 10 turned upright: it spans y -10..10 and x 76..84.
    expect(box(input, [75, 11], [85, -11]).entities.sort()).toEqual(["e", "e1"]);
    expect(box(input, [75, 9], [85, -11]).entities).toEqual(["e"]);
    expect(box(input, [86, 9.5], [70, 9])).toEqual({ entities: ["e1"], items: [] });
  });

  it("splines by their samples, texts by their anchor", () => {
    expect(box(input, [-1, -29], [21, -41]).entities).toContain("s");
    expect(box(input, [11, -34.5], [9, -35.5]).entities).toEqual(["s"]);
    expect(box(input, [11, -33], [9, -34]).entities).toEqual([]);
    expect(box(input, [99, 101], [101, 99]).entities.sort()).toEqual(["t1", "tp"]);
  });

  it("never selects the reference geometry", () => {
    expect(box(input, [-1, 1], [1, -1]).entities).toEqual(["l1.s"]);
  });

  it("items: a window needs every part inside, a crossing any part", () => {
    const dim: ScreenItem = {
      id: "d1",
      parts: [
        { rect: [10, 10, 30, 20] },
        {
          seg: [
            [0, 50],
            [40, 50],
          ],
        },
      ],
    };
    expect(itemHit(dim, [5, 5, 35, 55], "window")).toBe(false);
    expect(itemHit(dim, [-1, 5, 41, 55], "window")).toBe(true);
    expect(itemHit(dim, [20, 45, 25, 55], "crossing")).toBe(true);
    expect(itemHit({ id: "g", parts: [glyphPart([100, 100])] }, [95, 95, 120, 120], "crossing")).toBe(true);
    expect(itemHit({ id: "g", parts: [glyphPart([100, 100])] }, [95, 95, 120, 120], "window")).toBe(false);
  });
});

describe("combining the hits", () => {
  it.each([
    ["replace", {}, ["b", "c"]],
    ["Shift adds", { shift: true }, ["a", "b", "c"]],
    ["Ctrl toggles", { ctrl: true }, ["a", "c"]],
  ])("%s", (_, mods, want) => {
    expect(combineSelection(["a", "b"], ["b", "c"], mods)).toEqual(want);
  });

  it("a click without a box clears unless Shift or Ctrl is held", () => {
    expect(clickWithoutBox(["a"], {})).toEqual([]);
    expect(clickWithoutBox(["a"], { shift: true })).toEqual(["a"]);
  });
});

describe("the box gesture", () => {
  const hitsOf = () => ({ entities: ["l1"], items: ["d1"] });

  it("selects what it covers on release, entities and items apart", () => {
    let b = startBox([0, 0], { shift: true });
    b = moveBox(b, [2, 0], 8, hitsOf);
    expect(b.moved).toBe(false);
    b = moveBox(b, [30, 20], 8, hitsOf);
    expect(b.hits).toEqual({ entities: ["l1"], items: ["d1"] });
    expect(releaseBox(b, { selection: ["p"], selectedItems: [] })).toEqual({
      selection: ["p", "l1"],
      selectedItems: ["d1"],
    });
  });

  it("clears on a release without movement unless a modifier is held", () => {
    expect(releaseBox(startBox([0, 0], {}), { selection: ["p"], selectedItems: ["c"] })).toEqual({
      selection: [],
      selectedItems: [],
    });
    expect(
      releaseBox(startBox([0, 0], { ctrl: true }), { selection: ["p"], selectedItems: [] }).selection,
    ).toEqual(["p"]);
  });
});
