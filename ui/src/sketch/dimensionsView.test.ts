import { describe, expect, it } from "vitest";
import { DEFAULT_UNITS } from "../expr";
import { itemHit } from "./boxSelect";
import { dimensionItems, dimensionSegments, dimensionShapes, draftShape } from "./dimensionsView";
import type { Vec2 } from "./geometry";
import type { SketchDimension } from "./sketchRecord";
import { arc, circle, pt, segments, viewOf } from "./testing";

// Two pixels per millimetre, y up in the sketch and down on screen.
const toScreen = (p: Vec2): Vec2 => [100 + 2 * p[0], 100 - 2 * p[1]];
const MM_PER_PX = 0.5;

// A horizontal line h (0,0)-(40,0), a vertical line v (50,0)-(50,30), a slanted line s, a free
// point q, a circle and an arc.
const view = viewOf([
  ...segments({ h: [0, 0, 40, 0], v: [50, 0, 50, 30], s: [0, 10, 30, 40] }),
  pt("q", 20, 20),
  pt("c0", -30, 0),
  circle("c", "c0", 5),
  pt("a0", 0, -30),
  pt("a1", 10, -30),
  pt("a2", 0, -20),
  arc("a", "a0", "a1", "a2"),
]);

const shapesOf = (dims: SketchDimension[]) =>
  dimensionShapes({ view, dimensions: dims, units: DEFAULT_UNITS, toScreen, mmPerPx: MM_PER_PX });

const dim = (d: Partial<SketchDimension> & { type: string }): SketchDimension => ({
  id: "d1",
  name: "d1",
  expression: null,
  ...d,
});

describe("dimension drawing", () => {
  it.each<[string, SketchDimension, string, number, boolean]>([
    ["a line's length", dim({ type: "distance", a: "h", expression: "40", value: 40 }), "40 mm", 2, false],
    [
      "point to point",
      dim({ type: "distance", a: "h.s", b: "q", expression: "w", value: 28.3 }),
      "fx: 28.3 mm",
      2,
      false,
    ],
    ["point to line", dim({ type: "distance", a: "q", b: "h", driving: false }), "(20 mm)", 2, false],
    ["parallel lines", dim({ type: "distance", a: "h", b: "h", driving: false }), "(0 mm)", 0, false],
    [
      "horizontal",
      dim({ type: "horizontal_distance", a: "h.s", b: "v.e", expression: "50", value: 50 }),
      "50 mm",
      2,
      false,
    ],
    ["vertical of a line", dim({ type: "vertical_distance", a: "v", driving: false }), "(30 mm)", 2, false],
    [
      "an angle",
      dim({ type: "angle", a: "h", b: "s", expression: "45 deg", value: Math.PI / 4 }),
      "45°",
      2,
      true,
    ],
    ["a radius", dim({ type: "radius", curve: "a", expression: "10", value: 10 }), "R10 mm", 1, false],
    ["a diameter", dim({ type: "diameter", curve: "c", driving: false }), "(⌀10 mm)", 2, false],
  ])("draws %s", (_, d, text, arrows, arc) => {
    const [shape] = shapesOf([d]);
    expect(shape.text).toBe(text);
    expect(shape.aria).toBe("Dimension d1: " + text);
    expect(shape.arrows).toHaveLength(arrows);
    expect(shape.arc !== null).toBe(arc);
    // The label box is 7.2 px per character plus 8, 18 px high, centred on the label.
    expect(shape.box.x1 - shape.box.x0).toBeCloseTo([...text].length * 7.2 + 8, 6);
    expect(shape.box.y1 - shape.box.y0).toBe(18);
    expect((shape.box.x0 + shape.box.x1) / 2).toBeCloseTo(shape.label[0], 9);
  });

  it("puts a length 28 px off the line, on the side away from the sketch's centre", () => {
    // With a point above h the sketch's centre lies above it, so its dimension goes below.
    const [shape] = dimensionShapes({
      view: viewOf([...segments({ h: [0, 0, 40, 0] }), pt("q", 20, 20)]),
      dimensions: [dim({ type: "distance", a: "h", expression: "40", value: 40 })],
      units: DEFAULT_UNITS,
      toScreen,
      mmPerPx: MM_PER_PX,
    });
    expect(shape.label).toEqual([140, 128]);
    // Extension lines from 4 px off each end to 4 px beyond the dimension line, then the line itself.
    expect(shape.lines).toEqual([
      [
        [100, 104],
        [100, 132],
      ],
      [
        [180, 104],
        [180, 132],
      ],
      [
        [100, 128],
        [180, 128],
      ],
    ]);
    // The arrow heads sit on the dimension line's ends and point outwards.
    const [left, right] = shape.arrows;
    expect(left[0]).toEqual([100, 128]);
    expect(left[1][0]).toBeCloseTo(108, 9);
    expect(right[0]).toEqual([180, 128]);
    expect(right[1][0]).toBeCloseTo(172, 9);
  });

  it("leaves out dimensions whose geometry is missing or parallel for an angle", () => {
    expect(
      shapesOf([
        dim({ type: "distance", a: "gone" }),
        dim({ type: "angle", a: "h", b: "h" }),
        dim({ type: "radius", curve: "h" }),
        dim({ type: "unknown_kind", a: "h" }),
      ]),
    ).toEqual([]);
  });

  it("shows the measured value while no value is stored", () => {
    for (const value of [null, Number.NaN]) {
      const [shape] = shapesOf([dim({ type: "distance", a: "h", expression: "w", value })]);
      expect(shape.text).toBe("fx: 40 mm");
    }
  });

  it("gives the selection box the label and every line of a dimension", () => {
    const shapes = shapesOf([
      dim({ id: "len", type: "distance", a: "h", expression: "40", value: 40 }),
      dim({ id: "ang", type: "angle", a: "h", b: "s", expression: "45 deg", value: Math.PI / 4 }),
    ]);
    const [len, ang] = dimensionItems(shapes);
    expect(len.parts).toHaveLength(1 + 3);
    // 24 arc segments and no straight lines for the angle.
    expect(ang.parts).toHaveLength(1 + 24);
    expect(dimensionSegments(shapes)).toHaveLength(3 + 24);
    // A window over the label alone does not take the length; a crossing box does.
    const box = shapes[0].box;
    const rect: [number, number, number, number] = [box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1];
    expect(itemHit(len, rect, "window")).toBe(false);
    expect(itemHit(len, rect, "crossing")).toBe(true);
  });

  it("lays a draft out at its placement: a horizontal distance's line at the cursor's height", () => {
    const shape = draftShape(
      view,
      { type: "horizontal_distance", a: "h.s", b: "v.e" },
      [25, 60],
      toScreen,
      MM_PER_PX,
    );
    // The dimension line runs at y = 60 mm (screen y -20) and the label follows the cursor's x.
    expect(shape?.lines.at(-1)).toEqual([
      [100, -20],
      [200, -20],
    ]);
    expect(shape?.label).toEqual([150, -20]);
    expect(draftShape(view, { type: "angle", a: "h", b: "h" }, [0, 0], toScreen, MM_PER_PX)).toBeNull();
  });
});
