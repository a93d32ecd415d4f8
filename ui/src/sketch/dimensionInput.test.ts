import { describe, expect, it } from "vitest";
import type { ExprDocument } from "../expr";
import {
  commitOp,
  editInput,
  inputPlace,
  inputPreview,
  withDriven,
  withRadialToggled,
  type CreateInput,
} from "./dimensionInput";
import type { SketchRecord } from "./sketchRecord";
import { arc, pt, segments, viewOf } from "./testing";

const entities = [
  ...segments({ l1: [0, 0, 30, 0] }),
  pt("c", 0, 10),
  pt("s", 5, 10),
  arc("a1", "c", "s", "s"),
];
const record = (dimensions: object[]): SketchRecord =>
  ({ id: "s1", entities, constraints: [], dimensions }) as SketchRecord;
const doc = (sketch: SketchRecord): ExprDocument => ({
  features: [{ id: "p1" }, { id: "s1" }],
  parameters: [{ name: "w", expression: "4 mm", value: 4 }],
  sketches: [sketch],
});
const draft = (type: string, text: string): CreateInput => ({
  draft: { type, a: "l1" },
  place: [15, 8],
  text,
  driven: false,
});

describe("the dimension value box's preview", () => {
  // A chain: d2 names d1, whose stored value is stale; the preview reads d1's new value.
  const sketch = record([
    { id: "k1", type: "distance", name: "d1", a: "l1", expression: "w * 3", value: 1 },
    { id: "k2", type: "angle", name: "t", a: "l1", b: "l1", expression: "30 deg", value: 0.5 },
  ]);
  it.each([
    ["20 mm + 5", "distance", "= 25 mm", false],
    ["d1 + 1", "distance", "= 13 mm", false],
    ["t * 2", "angle", "= 60°", false],
    ["1/3", "distance", "= 0.333333 mm", false],
  ])("evaluates %s in the sketch's scope", (text, type, preview, bad) => {
    expect(inputPreview(doc(sketch), sketch, draft(type, text))).toEqual({ preview, bad });
  });

  it("shows the evaluator's message for a bad expression, and nothing while driven", () => {
    expect(inputPreview(doc(sketch), sketch, draft("distance", "nope + 1"))?.bad).toBe(true);
    expect(inputPreview(doc(sketch), sketch, withDriven(draft("distance", "20"), true))).toBeNull();
  });
});

describe("committing the value box", () => {
  const sketch = record([{ id: "k1", type: "distance", name: "d1", a: "l1", expression: "30", value: 30 }]);
  const view = viewOf(entities);

  it("adds the draft with the trimmed text", () => {
    expect(commitOp("s1", sketch, draft("distance", " 20 mm + 5 "))).toEqual({
      op: "sketch.add_dimension",
      sketch_id: "s1",
      dimension: { type: "distance", a: "l1", driving: true, expression: "20 mm + 5" },
    });
  });

  it("edits a stored dimension with its text, and making it driven sends only the flag", () => {
    const input = editInput(sketch, view, "k1")!;
    expect(input).toMatchObject({ dimensionId: "k1", text: "30", driving: true });
    expect(commitOp("s1", sketch, { ...input, text: "40" })).toEqual({
      op: "sketch.set_dimension",
      sketch_id: "s1",
      dimension_id: "k1",
      expression: "40",
    });
    expect(commitOp("s1", sketch, withDriven(input, true))).toEqual({
      op: "sketch.set_dimension",
      sketch_id: "s1",
      dimension_id: "k1",
      driving: false,
    });
    expect(editInput(sketch, view, "missing")).toBeNull();
  });

  it("switches a radius draft to a diameter, doubling a plain number; an edit keeps its type", () => {
    const radius: CreateInput = {
      draft: { type: "radius", curve: "a1" },
      place: [0, 0],
      text: "5",
      driven: false,
    };
    expect(withRadialToggled(radius)).toMatchObject({ draft: { type: "diameter" }, text: "10" });
    const edit = editInput(sketch, view, "k1")!;
    expect(withRadialToggled(edit)).toBe(edit);
  });

  it("centres an edit on the label point given, else between the points it measures", () => {
    const input = editInput(sketch, view, "k1")!;
    expect(inputPlace(view, sketch, input)).toEqual([15, 0]);
    expect(inputPlace(view, sketch, { ...input, place: [3, 4] })).toEqual([3, 4]);
  });
});
