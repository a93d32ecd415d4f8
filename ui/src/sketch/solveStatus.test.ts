import { describe, expect, it } from "vitest";
import type { SketchRecord } from "./sketchRecord";
import { describeItem, toggleListed } from "./solveStatus";

describe("status panel lists", () => {
  it("describes constraints by label and operands, dimensions by name and expression", () => {
    const sketch: SketchRecord = {
      id: "s1",
      constraints: [{ id: "c1", type: "point_on_curve", point: "p1", curve: "l1" }],
      dimensions: [
        { id: "d1", type: "distance", name: "w", expression: "20 mm" },
        { id: "d2", type: "distance", name: "" },
      ],
    };
    expect(describeItem(sketch, "c1")).toBe("Point on Curve (p1, l1)");
    expect(describeItem(sketch, "d1")).toBe("Dimension w = 20 mm");
    expect(describeItem(sketch, "d2")).toBe("Dimension d2");
    expect(describeItem(null, "x")).toBe("x");
  });

  it("highlights a toggled item alone, or clears it, and selects it", () => {
    expect(toggleListed(["a", "b"], "a")).toEqual({ highlight: ["a"], selectedItems: ["a"] });
    expect(toggleListed(["a"], "a")).toEqual({ highlight: [], selectedItems: ["a"] });
  });
});
