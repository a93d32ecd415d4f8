import { describe, expect, it } from "vitest";
import { touchingEdgeLengths } from "./optimiseShape";

describe("the edges touching a free-shape region", () => {
  it("measures each face edge with an end in the region once", () => {
    const cage = {
      vertices: [
        [0, 0, 0],
        [2, 0, 0],
        [2, 4, 0],
        [0, 4, 0],
        [6, 0, 0],
      ] as [number, number, number][],
      faces: [
        [0, 1, 2, 3],
        [1, 4, 2],
      ],
      creases: [],
    };
    expect(touchingEdgeLengths(cage, [0]).sort()).toEqual([2, 4]);
    expect(
      touchingEdgeLengths(cage, [4])
        .map((l) => Math.round(l * 1000) / 1000)
        .sort(),
    ).toEqual([4, 5.657]);
    expect(touchingEdgeLengths(cage, [])).toEqual([]);
  });
});
