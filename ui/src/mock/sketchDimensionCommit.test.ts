// The value box's commits against the mock backend: through the sketch edit pipeline, as the
// session sends them.

import { describe, expect, it } from "vitest";
import { DIMENSION_TEXTS } from "../sketch/dimensionTool";
import { commitOp } from "../sketch/dimensionInput";
import { mockLineSketch } from "./testing";
import type { SketchRecord } from "../sketch/sketchRecord";

const length = (s: SketchRecord) => {
  const p = (id: string) => s.entities!.find((e) => e.id === id)!;
  return Math.hypot(Number(p("b").x) - Number(p("a").x), Number(p("b").y) - Number(p("a").y));
};

describe("committing dimensions to the mock backend", () => {
  it("adds a dimension from an expression as one undo step, and the line takes its value", async () => {
    const { sketch, pipeline, toasts } = await mockLineSketch();
    const input = {
      draft: { type: "distance", a: "l" },
      place: [5, 5] as [number, number],
      text: "20 mm + 5",
      driven: false,
    };
    expect(await pipeline.applyOne(commitOp("s1", await sketch(), input)!, DIMENSION_TEXTS.rejected)).toBe(
      true,
    );
    expect(pipeline.undoStack).toEqual([1]);
    expect(toasts).toEqual([]);
    const after = await sketch();
    expect(after.dimensions).toMatchObject([
      { type: "distance", a: "l", expression: "20 mm + 5", value: 25 },
    ]);
    expect(length(after)).toBeCloseTo(25, 6);
  });

  it("shows a rejection's messages and one the mock does not support, leaving the sketch as it was", async () => {
    const { sketch, pipeline, toasts } = await mockLineSketch();
    const before = await sketch();
    const bad = {
      draft: { type: "distance", a: "l" },
      place: [5, 5] as [number, number],
      text: "",
      driven: false,
    };
    expect(await pipeline.applyOne(commitOp("s1", before, bad)!, DIMENSION_TEXTS.rejected)).toBe(false);
    expect(
      await pipeline.applyOne(
        { op: "sketch.trim", sketch_id: "s1", entity_id: "l", pick: [5, 0] },
        DIMENSION_TEXTS.rejected,
      ),
    ).toBe(false);
    expect(toasts).toEqual([
      ["error", "a driving dimension needs an expression"],
      ["error", "sketch.trim is not supported by the mock server"],
    ]);
    expect(await sketch()).toEqual(before);
    expect(pipeline.undoStack).toEqual([]);
  });
});
