import { describe, expect, it } from "vitest";
import {
  addDimensionOp,
  cursorType,
  dimensionStep,
  DIMENSION_TEXTS,
  editText,
  measureDimension,
  measuredText,
  setDimensionOp,
  toggleRadial,
} from "./dimensionTool";
import type { Vec2 } from "./geometry";
import { arc, circle, pt, segments, viewOf } from "./testing";

describe("cursor-driven dimension type", () => {
  const p: Vec2 = [0, 0];
  const q: Vec2 = [10, 5];
  it.each([
    ["no cursor", null, "distance"],
    ["above both", [5, 20], "horizontal_distance"],
    ["below both", [5, -3], "horizontal_distance"],
    ["to the right", [20, 2], "vertical_distance"],
    ["inside the box", [5, 2], "distance"],
    ["outside both spans", [20, 20], "distance"],
    ["on the span's edge", [10, 20], "distance"],
  ] as const)("%s: %s", (_, cursor, type) => {
    expect(cursorType(p, q, cursor as Vec2 | null)).toBe(type);
  });

  it("stays aligned for points that share an x or a y", () => {
    expect(cursorType([0, 0], [10, 1e-9], [5, 20])).toBe("distance");
    expect(cursorType([0, 0], [0, 10], [20, 5])).toBe("distance");
  });
});

describe("dimension picks", () => {
  const view = viewOf([
    pt("p", 10, 0),
    pt("q", 0, 5),
    ...segments({ h: [0, 0, 10, 0], h2: [0, 3, 10, 3], d: [0, 0, 10, 10] }),
    pt("c", 0, 0),
    circle("c1", "c", 4),
    pt("as", 4, 0),
    pt("ae", 0, 4),
    arc("a1", "c", "as", "ae"),
    { id: "t1", type: "text", position: "p", text: "x" },
  ]);
  const P = (id: string) => ({ id, type: view.entities.get(id)!.type });

  it.each([
    ["circle", ["c1"], { type: "diameter", curve: "c1" }],
    ["arc", ["a1"], { type: "radius", curve: "a1" }],
    ["line", ["h"], { type: "distance", a: "h" }],
  ])("a %s alone gives a draft", (_, ids, draft) => {
    expect(dimensionStep(view, ids.map(P), null)).toEqual({ kind: "draft", draft });
  });

  it("asks for a second pick after a point or an axis, and refuses other entities", () => {
    expect(dimensionStep(view, [P("p")], null)).toEqual({ kind: "ask", prompt: DIMENSION_TEXTS.secondPick });
    expect(dimensionStep(view, [P("x_axis")], null)).toEqual({
      kind: "ask",
      prompt: DIMENSION_TEXTS.againstAxis,
    });
    expect(dimensionStep(view, [P("t1")], null)).toEqual({
      kind: "refuse",
      message: "cannot dimension a text",
    });
    expect(dimensionStep(view, [P("c1"), P("p")], null)).toEqual({
      kind: "refuse",
      message: DIMENSION_TEXTS.needs,
    });
  });

  it("orders horizontal and vertical distances so the coordinate grows from a to b", () => {
    // p = (10, 0), q = (0, 5): above both is horizontal with q first; right of both vertical with p first.
    expect(dimensionStep(view, [P("p"), P("q")], [5, 20])).toEqual({
      kind: "draft",
      draft: { type: "horizontal_distance", a: "q", b: "p" },
    });
    expect(dimensionStep(view, [P("q"), P("p")], [20, 2])).toEqual({
      kind: "draft",
      draft: { type: "vertical_distance", a: "p", b: "q" },
    });
    expect(dimensionStep(view, [P("q"), P("p")], [5, 2])).toEqual({
      kind: "draft",
      draft: { type: "distance", a: "q", b: "p" },
    });
  });

  it("gives a point-to-line distance in either pick order", () => {
    const want = { kind: "draft", draft: { type: "distance", a: "q", b: "h" } };
    expect(dimensionStep(view, [P("q"), P("h")], null)).toEqual(want);
    expect(dimensionStep(view, [P("h"), P("q")], null)).toEqual(want);
    expect(dimensionStep(view, [P("x_axis"), P("q")], null)).toEqual({
      kind: "draft",
      draft: { type: "distance", a: "q", b: "x_axis" },
    });
  });

  it("dimensions parallel lines by their distance and others by the counter-clockwise angle", () => {
    expect(dimensionStep(view, [P("h"), P("h2")], null)).toEqual({
      kind: "draft",
      draft: { type: "distance", a: "h", b: "h2" },
    });
    const forward = { kind: "draft", draft: { type: "angle", a: "h", b: "d" } };
    expect(dimensionStep(view, [P("h"), P("d")], null)).toEqual(forward);
    expect(dimensionStep(view, [P("d"), P("h")], null)).toEqual(forward);
  });
});

describe("measuring", () => {
  const view = viewOf([
    pt("p", 3, 4),
    pt("o", 0, 0),
    ...segments({ h: [0, 0, 10, 0], h2: [2, 3, 8, 3], d: [5, 5, 0, 0], v: [1, 0, 1, 6] }),
    circle("c1", "o", 5),
    pt("k", 20, 0),
    circle("c2", "k", 2),
  ]);
  it.each([
    ["point to point", { type: "distance", a: "o", b: "p" }, 5],
    ["point to line", { type: "distance", a: "p", b: "h" }, 4],
    ["line to point", { type: "distance", a: "h", b: "p" }, 4],
    ["two lines", { type: "distance", a: "h", b: "h2" }, 3],
    ["a line's length", { type: "distance", a: "h" }, 10],
    ["signed horizontal", { type: "horizontal_distance", a: "p", b: "o" }, -3],
    ["horizontal from a line's start", { type: "horizontal_distance", a: "h2", b: "p" }, 1],
    ["a line's vertical extent", { type: "vertical_distance", a: "d" }, 5],
    ["angle", { type: "angle", a: "h", b: "v" }, Math.PI / 2],
    ["angle the other way round", { type: "angle", a: "v", b: "h" }, (3 * Math.PI) / 2],
    ["angle of parallel lines", { type: "angle", a: "h", b: "h2" }, 0],
    ["radius", { type: "radius", curve: "c1" }, 5],
    ["diameter", { type: "diameter", curve: "c2" }, 4],
    ["offset of lines", { type: "offset", a: "h", b: "h2" }, 3],
    ["offset of circles", { type: "offset", a: "c1", b: "c2" }, 17],
    ["missing operand", { type: "distance", a: "nope", b: "p" }, null],
  ])("%s", (_, d, want) => {
    const got = measureDimension(view, d);
    if (want === null) expect(got).toBeNull();
    else expect(got).toBeCloseTo(want, 9);
  });

  it("measures circle offsets at the angle of the label about the second centre", () => {
    expect(measureDimension(view, { type: "offset", a: "c1", b: "c2" }, [20, 10])).toBeCloseTo(
      Math.hypot(20, 2 - 5),
      9,
    );
  });

  it("opens the value box with seven significant digits, angles in degrees", () => {
    expect(measuredText("distance", 25.123456789)).toBe("25.12346");
    expect(measuredText("angle", Math.PI / 3)).toBe("60 deg");
    expect(measuredText("distance", null)).toBe("");
  });
});

describe("value box", () => {
  it("switches radius and diameter, doubling or halving a plain number only", () => {
    expect(toggleRadial({ type: "radius", curve: "a" }, "2.5")).toEqual({
      draft: { type: "diameter", curve: "a" },
      text: "5",
    });
    expect(toggleRadial({ type: "diameter", curve: "a" }, "5")).toEqual({
      draft: { type: "radius", curve: "a" },
      text: "2.5",
    });
    expect(toggleRadial({ type: "diameter", curve: "a" }, "w * 2").text).toBe("w * 2");
  });

  it("creates a driving dimension with the trimmed text, a driven one without expression", () => {
    const draft = { type: "distance", a: "l1" };
    expect(addDimensionOp("s1", draft, "  20 mm + 5 ", false)).toEqual({
      op: "sketch.add_dimension",
      sketch_id: "s1",
      dimension: { type: "distance", a: "l1", driving: true, expression: "20 mm + 5" },
    });
    expect(addDimensionOp("s1", draft, "20", true)).toEqual({
      op: "sketch.add_dimension",
      sketch_id: "s1",
      dimension: { type: "distance", a: "l1", driving: false },
    });
  });

  it.each([
    ["new expression", true, " 7 ", true, { expression: "7" }],
    ["blank expression leaves it", true, "  ", true, null],
    ["made driven", true, "7", false, { driving: false }],
    ["made driving", false, "7", true, { expression: "7", driving: true }],
  ])("edits: %s", (_, was, text, driving, want) => {
    const op = setDimensionOp("s1", { id: "d1", driving: was }, text, driving);
    if (want === null) expect(op).toBeNull();
    else expect(op).toEqual({ op: "sketch.set_dimension", sketch_id: "s1", dimension_id: "d1", ...want });
  });

  it("edits with the expression, else the stored value, else empty", () => {
    expect(editText({ id: "d", type: "distance", expression: "w*2" }, 3)).toBe("w*2");
    expect(editText({ id: "d", type: "angle", value: Math.PI / 2 }, null)).toBe("90 deg");
    expect(editText({ id: "d", type: "distance" }, 3)).toBe("3");
    expect(editText({ id: "d", type: "distance" }, null)).toBe("");
  });
});
