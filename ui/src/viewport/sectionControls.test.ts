import { describe, expect, it } from "vitest";
import {
  draggedOffset,
  handleFrame,
  offsetRange,
  planeCut,
  toggledCut,
  withAxis,
  type SectionBounds,
} from "./sectionControls";

const BOX: SectionBounds = { lo: [0, 0, 0], hi: [100, 40, 20] };

describe("section controls", () => {
  it("ranges over the bounds' corners, always holding the offset", () => {
    expect(offsetRange({ axis: "z", offset: 10, flip: false }, BOX)).toEqual({ low: 0, high: 20, step: 0.1 });
    expect(offsetRange({ axis: "z", offset: 30, flip: true }, BOX)).toEqual({ low: 0, high: 30, step: 0.15 });
    expect(offsetRange({ axis: "x", offset: 0, flip: false }, null)).toEqual({
      low: -50,
      high: 50,
      step: 0.5,
    });
    // A plane through (0, 0, 10) facing down: corners lie 10 above to 10 below.
    const plane = planeCut(false, { origin: [0, 0, 10], normal: [0, 0, -2] }, "p");
    expect(offsetRange(plane, BOX)).toEqual({ low: -10, high: 10, step: 0.1 });
    expect(offsetRange({ axis: "z", offset: 0, flip: false }, { lo: [0, 0, 0], hi: [1, 1, 0] }).step).toBe(
      0.01,
    );
  });

  it("toggles a Z cut through the middle, and 0 without bodies", () => {
    expect(toggledCut(null, BOX)).toEqual({ axis: "z", offset: 10, flip: false });
    expect(toggledCut(null, null)).toEqual({ axis: "z", offset: 0, flip: false });
    expect(toggledCut({ axis: "z", offset: 3, flip: false }, BOX)).toBeNull();
  });

  it("switches axis through the middle keeping the flip; the same axis changes nothing", () => {
    const plane = planeCut(true, { origin: [1, 2, 3], normal: [0, 1, 0] }, "Body: top");
    expect(withAxis(plane, "x", BOX)).toEqual({ axis: "x", offset: 50, flip: true });
    const z = { axis: "z" as const, offset: 4, flip: false };
    expect(withAxis(z, "z", BOX)).toBe(z);
  });

  it("scales the handle by the projected axis, and looking along it by 1/300 of the size", () => {
    // Axis span s = 10; projected 50 px to the right.
    const side = handleFrame({ x: 100, y: 100 }, { x: 150, y: 100 }, BOX);
    expect(side).toEqual({ direction: { x: 1, y: 0 }, mmPerPixel: 0.2 });
    const along = handleFrame({ x: 100, y: 100 }, { x: 103, y: 104 }, BOX);
    expect(along.direction).toEqual({ x: 0, y: -1 });
    expect(along.mmPerPixel).toBeCloseTo(100 / 300, 12);
  });

  it("drags in steps of the pointer's precision", () => {
    const frame = { direction: { x: 1, y: 0 }, mmPerPixel: 0.2 };
    expect(draggedOffset(10, 7, 50, frame)).toBe(11.4);
    expect(draggedOffset(10, -3, 0, { ...frame, mmPerPixel: 0.0333 })).toBe(9.9);
    expect(draggedOffset(0.1, 1, 0, { ...frame, mmPerPixel: 0.2 })).toBe(0.3);
  });
});
