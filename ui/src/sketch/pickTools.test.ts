import { describe, expect, it } from "vitest";
import { constraintClick, constraintFromSelection, dimensionClick, DIMENSION_PROMPT } from "./pickTools";
import { pt, segments, viewOf } from "./testing";

describe("constraint tool clicks", () => {
  it("adds a finished constraint at once and starts over", () => {
    const first = constraintClick("s1", "parallel", [], { id: "l1", type: "line" });
    expect(first).toEqual({ picks: [{ id: "l1", type: "line" }], prompt: "Pick a second line" });
    const second = constraintClick("s1", "parallel", first.picks, { id: "l2", type: "line" });
    expect(second).toEqual({
      picks: [],
      prompt: "Pick a line",
      op: {
        op: "sketch.add_constraint",
        sketch_id: "s1",
        constraint: { type: "parallel", a: "l1", b: "l2" },
      },
    });
  });

  it("refuses with the rule's message and clears the picks", () => {
    expect(constraintClick("s1", "concentric", [], { id: "l1", type: "line" })).toEqual({
      picks: [],
      prompt: "Pick a circle or arc",
      toast: "Concentric needs circles/arcs",
    });
  });

  it("takes a selection that already forms the constraint", () => {
    expect(constraintFromSelection("horizontal", [{ id: "l", type: "line" }])).toEqual({
      type: "horizontal",
      a: "l",
    });
    expect(constraintFromSelection("coincident", [{ id: "p", type: "point" }])).toBeNull();
  });
});

describe("dimension tool clicks", () => {
  const view = viewOf([pt("p", 0, 0), pt("q", 10, 5), ...segments({ l: [0, 20, 24, 27] })]);

  it("picks, then places the draft with the measured value", () => {
    const a = dimensionClick(view, [], { id: "p", type: "point" }, [0, 0]);
    expect(a.prompt).toBe("Pick a second point or a line");
    const again = dimensionClick(view, a.picks, { id: "p", type: "point" }, [0, 0]);
    expect(again.picks).toHaveLength(1);
    const b = dimensionClick(view, a.picks, { id: "q", type: "point" }, [10, 5]);
    expect(b.prompt).toBe("Click to place the dimension (or pick a second entity)");
    const placed = dimensionClick(view, b.picks, null, [5, -10]);
    expect(placed).toMatchObject({
      prompt: "Type a value or expression, Enter to apply",
      box: {
        draft: { type: "horizontal_distance", a: "p", b: "q" },
        place: [5, -10],
        text: "10",
        driven: false,
      },
    });
  });

  it("dimensions a line by its length, or its extent on the cursor's side", () => {
    const a = dimensionClick(view, [], { id: "l", type: "line" }, [3, 21]);
    expect(dimensionClick(view, a.picks, null, [12, 40]).box).toMatchObject({
      draft: { type: "horizontal_distance", a: "l" },
      text: "24",
    });
    expect(dimensionClick(view, a.picks, null, [30, 40]).box).toMatchObject({
      draft: { type: "distance" },
      text: "25",
    });
  });

  it("refuses pairs no dimension takes and starts over", () => {
    const a = dimensionClick(view, [], { id: "l", type: "line" }, [3, 20]);
    expect(dimensionClick(view, a.picks, { id: "t", type: "text" }, [0, 0])).toEqual({
      picks: [],
      prompt: DIMENSION_PROMPT,
      toast: "Dimension needs a line, two points, a point and a line, two lines, a circle or an arc",
    });
  });
});
