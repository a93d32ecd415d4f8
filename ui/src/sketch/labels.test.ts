import { describe, expect, it } from "vitest";
import { DEFAULT_UNITS } from "../expr";
import type { SketchDimension } from "./sketchRecord";
import { dimensionLabel } from "./labels";
import { promoteOp, takenNames, varyName, varyOutcome, VARY_TEXTS } from "./vary";

const dim = (d: Partial<SketchDimension>): SketchDimension => ({ id: "d1", type: "distance", ...d });

describe("dimension labels", () => {
  it.each([
    ["a plain number", dim({ expression: "20", value: 20 }), 5, "20 mm"],
    ["a number with its unit", dim({ expression: " 2 cm ", value: 20 }), 5, "20 mm"],
    ["an expression", dim({ expression: "20 mm + 5", value: 25 }), 5, "fx: 25 mm"],
    ["a parameter", dim({ expression: "w", value: 25 }), 5, "fx: 25 mm"],
    ["no stored value yet", dim({ expression: "10" }), 12.5, "12.5 mm"],
    ["driven", dim({ driving: false, value: 99 }), 12.5, "(12.5 mm)"],
    ["a radius", dim({ type: "radius", expression: "5", value: 5 }), 5, "R5 mm"],
    ["a driven diameter", dim({ type: "diameter", driving: false }), 8, "(⌀8 mm)"],
    ["a computed diameter", dim({ type: "diameter", expression: "2*r", value: 8 }), 8, "fx: ⌀8 mm"],
    ["an angle", dim({ type: "angle", expression: "90 deg", value: Math.PI / 2 }), 0, "90°"],
    ["an angle in °", dim({ type: "angle", expression: "45°", value: Math.PI / 4 }), 0, "45°"],
    ["unknown", dim({ driving: false }), null, "(?)"],
  ])("%s", (_, d, measured, want) => {
    expect(dimensionLabel(d, measured, DEFAULT_UNITS)).toBe(want);
  });

  it("follows the document's display units", () => {
    expect(
      dimensionLabel(dim({ expression: "1 in", value: 25.4 }), null, { length: "in", angle: "deg" }),
    ).toBe("1 in");
  });
});

describe("vary", () => {
  it.each([
    [{ id: "d1", name: "width" }, [], "width_v"],
    [{ id: "d1", name: "" }, [], "d1_v"],
    [{ id: "dim-3.a", name: null }, [], "dim_3_a_v"],
    [{ id: "d1", name: "höhe" }, [], "h_he_v"],
    [{ id: "d1", name: "w" }, ["w_v"], "w_v2"],
    [{ id: "d1", name: "w" }, ["w_v", "w_v2", "w_v3"], "w_v4"],
  ])("names %j (taken %j) %s", (d, taken, want) => {
    expect(varyName(d, new Set(taken))).toBe(want);
  });

  it("counts parameters and every sketch's dimension names as taken", () => {
    const taken = takenNames({
      parameters: [{ name: "a_v" }],
      sketches: [
        {
          dimensions: [
            { id: "d1", name: "b_v" },
            { id: "d2", name: "" },
          ],
        },
        {},
      ],
    });
    expect([...taken].sort()).toEqual(["a_v", "b_v"]);
    expect(varyName({ id: "x", name: "b" }, taken)).toBe("b_v2");
  });

  it("builds the promote op and its texts", () => {
    expect(promoteOp("w_v", "s1", "d1")).toEqual({
      op: "param.promote",
      name: "w_v",
      sketch_id: "s1",
      dimension_id: "d1",
    });
    expect(VARY_TEXTS.derived("w_v")).toBe(
      "Parameter w_v created; it is derived from other names: make it independent (Parameters) to vary it",
    );
  });

  it("adds an independent parameter to the study and explains a derived one", () => {
    const params = [
      { name: "w_v", expression: "20 mm", component: null },
      { name: "h_v", expression: "w_v * 2" },
      { name: "k_v", expression: "3 mm", component: "c1" },
    ];
    expect(varyOutcome(params, "w_v", null)).toEqual({ kind: "variable", parameter: params[0] });
    expect(varyOutcome(params, "k_v", "c1").kind).toBe("variable");
    expect(varyOutcome(params, "h_v", null)).toEqual({ kind: "derived", toast: VARY_TEXTS.derived("h_v") });
    expect(varyOutcome(params, "k_v", null).kind).toBe("derived");
  });
});
