import { describe, expect, it } from "vitest";
import { previewExpression, type ExprDocument } from "../expr";
import { drivingValues, settleDrivingValues, sketchDimensionScope } from "./drivingValues";

const doc = (dimensions: object[], extra: Partial<ExprDocument> = {}): ExprDocument => ({
  features: [{ id: "s1" }, { id: "s2" }],
  sketches: [{ id: "s1", dimensions }],
  ...extra,
});

describe("driving dimension values", () => {
  it("evaluates a chain in dependency order, whatever the list order", () => {
    const dims = [
      { id: "b", type: "distance", name: "d2", expression: "d1 * 2", value: 10 },
      { id: "a", type: "distance", name: "d1", expression: "20 mm + 5", value: 5 },
      { id: "c", type: "distance", name: "d3", expression: "d2 + d1", value: 15 },
    ];
    const d = doc(dims);
    expect(drivingValues(d, d.sketches![0])).toEqual([50, 25, 75]);
  });

  it("leaves dimensions in a cycle without a value and driven ones as measured", () => {
    const d = doc([
      { id: "a", type: "distance", name: "d1", expression: "d2", value: 1 },
      { id: "b", type: "distance", name: "d2", expression: "d1", value: 1 },
      { id: "c", type: "angle", name: "d3", driving: false, value: 0.5 },
    ]);
    expect(drivingValues(d, d.sketches![0])).toEqual([null, null, 0.5]);
  });

  it("reads angles as angles", () => {
    const d = doc([
      { id: "a", type: "angle", name: "t", expression: "30 deg" },
      { id: "b", type: "angle", name: "u", expression: "t * 2" },
    ]);
    expect(drivingValues(d, d.sketches![0])).toEqual([Math.PI / 6, Math.PI / 3]);
  });

  it("settles names that reach another sketch through a parameter", () => {
    const d: ExprDocument = {
      features: [{ id: "s1" }, { id: "s2" }],
      parameters: [{ name: "w", expression: "d1 + 1 mm", value: 6 }],
      sketches: [
        {
          id: "s2",
          dimensions: [{ type: "distance", name: "e1", expression: "w * 2", value: 12 } as object],
        },
        { id: "s1", dimensions: [{ type: "distance", name: "d1", expression: "10", value: 5 } as object] },
      ],
    };
    const settled = settleDrivingValues(d);
    expect(settled.sketches!.map((s) => s.dimensions![0].value)).toEqual([22, 10]);
    expect(settleDrivingValues(settled)).toBe(settled);
  });

  it("previews the value box in the same scope the values come from", () => {
    const d = doc([
      { id: "a", type: "distance", name: "d1", expression: "12", value: 3 },
      { id: "b", type: "distance", name: "d2", expression: "d1", value: 3 },
    ]);
    const { scope } = sketchDimensionScope(d, d.sketches![0]);
    expect(previewExpression("d1 + 1", "length", scope)).toEqual({ preview: "= 13 mm", bad: false });
  });
});
