import { describe, expect, it } from "vitest";
import { alignedLayout, angleLayout, axisLayout, radialLayout } from "./dimensionLayout";

const close = (a: number[], b: number[]) => a.forEach((v, i) => expect(v).toBeCloseTo(b[i], 9));

describe("dimension layouts", () => {
  it("an aligned distance sits 28 px off the side away from the centroid", () => {
    const d = alignedLayout([0, 0], [10, 0], null, [5, 5], 0.5);
    close(d.segs[2][0], [0, -14]);
    close(d.segs[2][1], [10, -14]);
    // Extension lines from 4 px off the point to 4 px beyond the dimension line.
    close(d.segs[0][0], [0, -2]);
    close(d.segs[0][1], [0, -16]);
    close(d.text, [5, -14]);
    expect(d.arrows.map((a) => a.dir[0])).toEqual([-1, 1]);
  });

  it("an aligned distance follows its placement, the label clamped to the line", () => {
    const d = alignedLayout([0, 0], [10, 0], [30, 6], [5, -5], 1);
    close(d.segs[2][0], [0, 6]);
    close(d.text, [10, 6]);
  });

  it.each([
    [
      "above the upper point when the midpoint is above the centroid",
      [0, 0],
      [10, 4],
      [5, -10],
      null,
      [5, 4 + 28],
    ],
    ["below the lower point otherwise", [0, 0], [10, 4], [5, 10], null, [5, -28]],
    ["at the placement", [0, 0], [10, 4], [5, 10], [3, 50], [3, 50]],
  ] as const)("a horizontal distance runs %s", (_, p1, p2, centroid, placement, text) => {
    const d = axisLayout(
      "horizontal",
      [p1[0], p1[1]],
      [p2[0], p2[1]],
      placement && [placement[0], placement[1]],
      [centroid[0], centroid[1]],
      1,
    );
    close(d.text, [text[0], text[1]]);
    expect(d.segs[2][0][1]).toBeCloseTo(text[1]);
  });

  it("a vertical distance runs right of the right point when the midpoint is right of the centroid", () => {
    const d = axisLayout("vertical", [0, 0], [4, 10], null, [-5, 5], 1);
    close(d.text, [4 + 28, 5]);
  });

  it("a zero-length pair draws only its label", () => {
    expect(alignedLayout([1, 1], [1, 1], null, [0, 0], 1)).toEqual({
      segs: [],
      arrows: [],
      arc: null,
      text: [1, 1],
    });
    expect(axisLayout("horizontal", [1, 1], [1, 5], null, [0, 0], 1).segs).toEqual([]);
  });

  it("an angle draws an arc between the lines' far ends, with its label outside at the mid angle", () => {
    const d = angleLayout(
      [
        [0, 0],
        [10, 0],
      ],
      [
        [0, 0],
        [0, 10],
      ],
      null,
      0.5,
    )!;
    expect(d.arc).toHaveLength(25);
    close(d.arc![0], [20, 0]);
    close(d.arc![24], [0, 20]);
    const m = Math.SQRT1_2 * 26;
    close(d.text, [m, m]);
    expect(
      angleLayout(
        [
          [0, 0],
          [10, 0],
        ],
        [
          [0, 1],
          [10, 1],
        ],
        null,
        1,
      ),
    ).toBeNull();
  });

  it.each([
    ["radius", 1, [1, 0]],
    ["diameter", 2, [-1, 0]],
  ] as const)("a %s leads from %s towards its placement", (kind, arrows, from) => {
    const d = radialLayout(kind, [0, 0], 1, Math.PI / 4, [5, 0], 1);
    expect(d.arrows).toHaveLength(arrows);
    close(d.segs[0][0], kind === "radius" ? [0, 0] : [from[0], from[1]]);
    close(d.text, [31, 0]);
    // Without a placement a circle's label goes at 45 degrees.
    const free = radialLayout(kind, [0, 0], 1, Math.PI / 4, null, 1);
    close(free.text, [31 * Math.SQRT1_2, 31 * Math.SQRT1_2]);
  });
});
