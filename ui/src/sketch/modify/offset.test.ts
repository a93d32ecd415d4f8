import { describe, expect, it } from "vitest";
import type { Vec2 } from "../geometry";
import { circle, line, pt, segments, viewOf } from "../testing";
import { offsetChain, offsetDistanceText, offsetPreview } from "./offset";

// A closed square of lines that share their corner points, and a loose line.
const square = [
  pt("a", 0, 0),
  pt("b", 10, 0),
  pt("c", 10, 10),
  pt("d", 0, 10),
  line("ab", "a", "b"),
  line("bc", "b", "c"),
  line("cd", "c", "d"),
  line("da", "d", "a"),
];

const ends = (polys: Vec2[][]) =>
  polys.map((p) => [p[0], p[p.length - 1]].map((q) => q.map((v) => Math.round(v * 1e6) / 1e6)));

describe("offset chains", () => {
  it("takes the lines and arcs joined end to end, of the same construction state", () => {
    const view = viewOf([
      ...square,
      pt("e", 10, 10),
      pt("f", 20, 20),
      line("cf", "e", "f", { construction: true }),
    ]);
    expect(offsetChain(view, "ab").sort()).toEqual(["ab", "bc", "cd", "da"]);
    expect(offsetChain(view, "ab", ["ab", "bc"]).sort()).toEqual(["ab", "bc"]);
    expect(offsetChain(view, "cf")).toEqual(["cf"]);
  });

  it("takes a closed curve alone", () => {
    const view = viewOf([pt("o", 10, 0), circle("c1", "o", 10), ...segments({ l: [0, 0, 5, 5] })]);
    expect(offsetChain(view, "c1")).toEqual(["c1"]);
  });
});

describe("offset preview", () => {
  it("moves an open chain of lines to the cursor's side and joins them at their intersection", () => {
    const view = viewOf([
      pt("a", 0, 0),
      pt("b", 10, 0),
      pt("c", 10, 10),
      line("ab", "a", "b"),
      line("bc", "b", "c"),
    ]);
    const p = offsetPreview(view, ["ab", "bc"], 1, [5, 1]);
    expect(ends(p.add)).toEqual([
      [
        [0, 1],
        [9, 1],
      ],
      [
        [9, 1],
        [9, 10],
      ],
    ]);
  });

  it("offsets a closed chain inwards when the cursor is inside, whatever the curves' directions", () => {
    const view = viewOf([
      ...square.slice(0, 4),
      line("ab", "a", "b"),
      line("cb", "c", "b"),
      line("cd", "c", "d"),
      line("ad", "a", "d"),
    ]);
    const corners = offsetPreview(view, ["ab", "cb", "cd", "ad"], 1, [5, 5]).add.flat();
    for (const q of corners)
      expect(q.every((v) => Math.abs(v - 1) < 1e-9 || Math.abs(v - 9) < 1e-9)).toBe(true);
  });

  it("grows or shrinks circles towards the cursor, never through zero", () => {
    const view = viewOf([pt("o", 0, 0), circle("c1", "o", 5)]);
    const radius = (poly: Vec2[]) => Math.hypot(poly[0][0], poly[0][1]);
    expect(radius(offsetPreview(view, ["c1"], 2, [9, 0]).add[0])).toBeCloseTo(7);
    expect(radius(offsetPreview(view, ["c1"], 2, [1, 0]).add[0])).toBeCloseTo(3);
    expect(offsetPreview(view, ["c1"], 6, [1, 0]).add).toEqual([]);
    expect(offsetPreview(view, ["c1"], 2, [1, 0]).add[0]).toHaveLength(73);
  });

  it("makes the distance follow the cursor, on the half grid step when snapping", () => {
    const view = viewOf(segments({ l: [0, 0, 10, 0] }));
    expect(offsetDistanceText(view, ["l"], [5, 1.3], null)).toBe("1.3 mm");
    expect(offsetDistanceText(view, ["l"], [5, 1.3], 1)).toBe("1.5 mm");
    expect(offsetDistanceText(view, ["l"], [5, 0.1], 1)).toBe("0.5 mm");
  });
});
