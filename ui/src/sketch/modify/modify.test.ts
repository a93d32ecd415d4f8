import { describe, expect, it } from "vitest";
import { fixedScope } from "../../expr/testing";
import type { Vec2 } from "../geometry";
import { arc, line, pt, segments, viewOf } from "../testing";
import { chamferPreview, commonPoint, cornerCurves, filletArc, filletPreview } from "./corner";
import {
  breakOp,
  cornerOp,
  includeOp,
  mirrorOp,
  MODIFY_TEXTS,
  offsetOp,
  patternOp,
  textOp,
  transformOp,
  trimOp,
} from "./ops";
import {
  dragFields,
  mirrorPreview,
  normaliseDegrees,
  patternCount,
  patternMaps,
  selectionCentre,
  transformPoint,
  transformPreview,
  type PatternEdit,
  type TransformEdit,
} from "./transform";

const scope = fixedScope();
const near = (a: Vec2, b: Vec2) => Math.hypot(a[0] - b[0], a[1] - b[1]) < 1e-9;
const deg = (r: number) => (r * 180) / Math.PI;

describe("fillet and chamfer", () => {
  // Two lines meeting at the corner k = (0, 0); an arc ending there too in the second view.
  const view = viewOf([
    pt("k", 0, 0),
    pt("x", 10, 0),
    pt("y", 0, 10),
    line("lx", "k", "x"),
    line("ly", "y", "k"),
  ]);

  it("finds a corner where exactly two lines or arcs end", () => {
    expect(cornerCurves(view, "k")).toEqual(["lx", "ly"]);
    expect(cornerCurves(view, "x")).toBeNull();
  });

  it("finds the corner of two curves: a shared end, else their carriers' crossing", () => {
    expect(commonPoint(view, "lx", "ly", [3, 3])).toEqual([0, 0]);
    const apart = viewOf(segments({ a: [2, 0, 10, 0], b: [0, 3, 0, 10] }));
    expect(commonPoint(apart, "a", "b", [5, 5])).toEqual([0, 0]);
    const parallel = viewOf(segments({ a: [0, 0, 10, 0], b: [0, 3, 10, 3] }));
    expect(commonPoint(parallel, "a", "b", [5, 5])).toEqual([5, 5]);
  });

  it("draws the shorter arc tangent to both lines", () => {
    const f = filletArc(view, ["lx", "ly"], [0, 0], 2)!;
    expect(near(f.tangents[0], [2, 0]) && near(f.tangents[1], [0, 2])).toBe(true);
    for (const q of f.arc) expect(Math.hypot(q[0] - 2, q[1] - 2)).toBeCloseTo(2, 9);
    // The shorter way round stays in the corner's quarter.
    for (const q of f.arc) expect(q[0] <= 2 + 1e-9 && q[1] <= 2 + 1e-9).toBe(true);
  });

  it("shows no fillet for a line and an arc, or for lines in line", () => {
    const mixed = viewOf([
      pt("k", 0, 0),
      pt("x", 10, 0),
      pt("c", 0, 5),
      pt("t", 5, 5),
      line("lx", "k", "x"),
      arc("a", "c", "k", "t"),
    ]);
    expect(filletPreview(mixed, ["lx", "a"], [0, 0], 2).add).toEqual([]);
    const straight = viewOf([
      pt("k", 0, 0),
      pt("x", 10, 0),
      pt("w", -10, 0),
      line("lx", "k", "x"),
      line("lw", "w", "k"),
    ]);
    expect(filletArc(straight, ["lx", "lw"], [0, 0], 2)).toBeNull();
  });

  it("chamfers from the corner, the second distance defaulting to the first", () => {
    expect(chamferPreview(view, ["lx", "ly"], [0, 0], 2, 3).add).toEqual([
      [
        [2, 0],
        [0, 3],
      ],
    ]);
    expect(chamferPreview(view, ["lx", "ly"], [0, 0], 2, null).add).toEqual([
      [
        [2, 0],
        [0, 2],
      ],
    ]);
  });
});

describe("transform", () => {
  const edit = (over: Partial<TransformEdit>): TransformEdit => ({
    mode: "move",
    dx: "0 mm",
    dy: "0 mm",
    angle: "0 deg",
    factor: "1",
    cx: "0 mm",
    cy: "0 mm",
    duplicate: false,
    ...over,
  });

  it("scales about the centre, then rotates about it, then translates", () => {
    const v = { dx: 1, dy: 0, angle: Math.PI / 2, factor: 2, cx: 1, cy: 1 };
    // (2, 1) -> scaled (3, 1) -> rotated (1, 3) -> translated (2, 3).
    expect(near(transformPoint(v, [2, 1]), [2, 3])).toBe(true);
  });

  it("previews nothing for the identity or values that do not evaluate", () => {
    const view = viewOf(segments({ l: [0, 0, 1, 0] }));
    const none = { hover: [], remove: [], add: [], marks: [] };
    expect(transformPreview(view, ["l"], null)).toEqual(none);
    expect(transformPreview(view, ["l"], { dx: 0, dy: 0, angle: 0, factor: 1, cx: 0, cy: 0 })).toEqual(none);
    expect(
      transformPreview(view, ["l", "l.s"], { dx: 1, dy: 0, angle: 0, factor: 1, cx: 0, cy: 0 }).marks,
    ).toEqual([[1, 0]]);
  });

  it.each([
    [181, -179],
    [-181, 179],
    [180, 180],
    [-180, 180],
    [359.6, 0],
    [90.4, 90],
  ])("normalises %s degrees to %s", (a, want) => {
    expect(normaliseDegrees(a)).toBe(want);
  });

  it("writes what a drag means for each mode", () => {
    expect(dragFields("move", [0, 0], [1.26, -2.4], [0, 0], null)).toEqual({ dx: "1.26 mm", dy: "-2.4 mm" });
    expect(dragFields("move", [0, 0], [1.26, -2.4], [0, 0], 0.5)).toEqual({ dx: "1.5 mm", dy: "-2.5 mm" });
    // From just above the -x axis to just below it: across the -180/180 boundary.
    const a = (d: number): Vec2 => [Math.cos((d * Math.PI) / 180), Math.sin((d * Math.PI) / 180)];
    expect(dragFields("rotate", a(170), a(-170 + 1e-9 - 0.2), [0, 0], null)).toEqual({ angle: "20 deg" });
    expect(dragFields("rotate", a(-170), a(171), [0, 0], null)).toEqual({ angle: "-19 deg" });
    expect(dragFields("rotate", a(10), a(-169), [0, 0], null)).toEqual({ angle: "-179 deg" });
    expect(dragFields("scale", [2, 0], [3.333, 0], [0, 0], null)).toEqual({ factor: "1.67" });
    expect(dragFields("scale", [2, 0], [0, 0.001], [0, 0], null)).toEqual({ factor: "0.01" });
    expect(dragFields("scale", [0, 0], [5, 5], [0, 0], null)).toEqual({ factor: "1" });
  });

  it("centres on the bounding box of the selection", () => {
    const view = viewOf([...segments({ l: [0, 0, 10, 4] }), pt("p", -10, 0)]);
    expect(selectionCentre(view, ["l", "p"])).toEqual([0, 2]);
    expect(selectionCentre(view, [])).toBeNull();
  });

  it("mirrors the selection except the axis about the axis line", () => {
    const view = viewOf([...segments({ ax: [0, 0, 0, 10] }), pt("p", 3, 1)]);
    expect(mirrorPreview(view, ["p", "ax"], "ax").marks).toEqual([[-3, 1]]);
  });

  it("commits only what is present, with the verbs joined", () => {
    expect(transformOp("s", [], edit({}), scope)).toEqual({ toast: MODIFY_TEXTS.moveNothing });
    expect(transformOp("s", ["l"], edit({ dx: "w" }), scope)).toEqual({ toast: MODIFY_TEXTS.checkValues });
    expect(transformOp("s", ["l"], edit({ factor: "0" }), scope)).toEqual({
      toast: MODIFY_TEXTS.checkValues,
    });
    expect(transformOp("s", ["l"], edit({}), scope)).toEqual({ toast: MODIFY_TEXTS.nothingToDo });
    expect(transformOp("s", ["l"], edit({ dx: "2", angle: " 90 deg ", cx: "1 mm" }), scope)).toEqual({
      op: {
        op: "sketch.transform",
        sketch_id: "s",
        entity_ids: ["l"],
        translate: [2, 0],
        rotate: { center: [1, 0], angle: "90 deg" },
        duplicate: false,
      },
      verb: "moved, rotated",
    });
    const copy = transformOp("s", ["l"], edit({ factor: "2", duplicate: true }), scope);
    expect(copy).toMatchObject({
      op: { scale: { center: [0, 0], factor: "2" }, duplicate: true },
      verb: "copied",
    });
  });
});

describe("pattern", () => {
  const edit = (over: Partial<PatternEdit>): PatternEdit => ({
    kind: "rectangular",
    count: "3",
    spacing: "10 mm",
    angle: "0 deg",
    two: false,
    count2: "2",
    spacing2: "10 mm",
    cx: "0 mm",
    cy: "0 mm",
    total: "360 deg",
    ...over,
  });

  it.each([
    ["2.6", 3],
    ["1", 1],
    ["0", null],
    ["-2", null],
    ["x", null],
    ["100000", 500],
  ])("count %s -> %s", (text, want) => {
    expect(patternCount(text, scope)).toBe(want);
  });

  it("spreads a full turn evenly and a partial one from first to last", () => {
    const angles = (total: string) =>
      patternMaps(edit({ kind: "circular", count: "4", total }), scope)!.map((m) => {
        const q = m([1, 0]);
        return Math.round(deg(Math.atan2(q[1], q[0])));
      });
    expect(angles("360 deg")).toEqual([90, 180, -90]);
    expect(angles("180 deg")).toEqual([60, 120, 180]);
    expect(patternMaps(edit({ kind: "circular", count: "1" }), scope)).toBeNull();
  });

  it("places rectangular instances along the direction and its perpendicular", () => {
    const maps = patternMaps(edit({ count: "2", two: true, count2: "2", angle: "90 deg" }), scope)!;
    const got = maps.map((m) => m([0, 0]).map((v) => Math.round(v)));
    expect(got).toEqual([
      [-10, 0],
      [0, 10],
      [-10, 10],
    ]);
  });

  it("sends rounded counts and the texts, or says what is wrong", () => {
    expect(patternOp("s", [], edit({}), scope)).toEqual({ toast: MODIFY_TEXTS.patternNothing });
    expect(patternOp("s", ["l"], edit({ count: "0" }), scope)).toEqual({ toast: "Check the values" });
    expect(patternOp("s", ["l"], edit({ count: "2.6", two: true, count2: "1.6" }), scope)).toEqual({
      op: {
        op: "sketch.pattern",
        sketch_id: "s",
        entity_ids: ["l"],
        kind: "rectangular",
        directions: [
          { direction: [1, 0], count: "3", spacing: "10 mm" },
          { direction: [-0, 1], count: "2", spacing: "10 mm" },
        ],
      },
      verb: "patterned",
    });
    expect(
      patternOp("s", ["l"], edit({ kind: "circular", count: "4", cx: "5", total: "180 deg" }), scope),
    ).toMatchObject({
      op: { kind: "circular", count: "4", center: [5, 0], angle: "180 deg" },
    });
  });
});

describe("modify ops", () => {
  it.each([
    [
      "trim",
      trimOp("s", "l1", [1, 2]),
      { op: "sketch.trim", sketch_id: "s", entity_id: "l1", pick: [1, 2] },
      "trimmed",
    ],
    [
      "break at",
      breakOp("s", { kind: "at", curve: "l1", at: [3, 0] }),
      { op: "sketch.break", sketch_id: "s", entity_id: "l1", at: [3, 0] },
      "broken",
    ],
    [
      "break at intersections",
      breakOp("s", { kind: "intersections", curve: "l1", points: [] }),
      { op: "sketch.break", sketch_id: "s", entity_id: "l1", at_intersections: true },
      "broken",
    ],
    [
      "offset",
      offsetOp("s", ["l1"], " 2 mm ", [0, 1], true, scope),
      {
        op: "sketch.offset",
        sketch_id: "s",
        entity_ids: ["l1"],
        distance: "2 mm",
        pick: [0, 1],
        construction: true,
      },
      "offset",
    ],
    [
      "fillet on a point",
      cornerOp("fillet", "s", { pointId: "p" }, " 5 mm"),
      { op: "sketch.fillet", sketch_id: "s", point_id: "p", radius: "5 mm" },
      "filleted",
    ],
    [
      "chamfer of curves",
      cornerOp("chamfer", "s", { curves: ["a", "b"] }, "2", "3"),
      { op: "sketch.chamfer", sketch_id: "s", curve_a: "a", curve_b: "b", distance: "2", distance2: "3" },
      "chamfered",
    ],
    [
      "equal chamfer",
      cornerOp("chamfer", "s", { pointId: "p" }, "2", " "),
      { op: "sketch.chamfer", sketch_id: "s", point_id: "p", distance: "2" },
      "chamfered",
    ],
    [
      "mirror",
      mirrorOp("s", ["a", "ax"], "ax"),
      { op: "sketch.mirror", sketch_id: "s", entity_ids: ["a"], axis_line_id: "ax" },
      "mirrored",
    ],
    [
      "include",
      includeOp("s", "s0", ["l"]),
      { op: "sketch.include", sketch_id: "s", source_sketch_id: "s0", entity_ids: ["l"] },
      "included",
    ],
    [
      "text on a curve",
      textOp("s", { at: [1, 1], text: "Hi", size: "5 mm", angle: "", path: "c1" }, false),
      {
        op: "sketch.add_text",
        sketch_id: "s",
        text: "Hi",
        size: "5 mm",
        angle: "0 deg",
        position: [1, 1],
        construction: false,
        path: "c1",
        reverse: false,
      },
      "text added",
    ],
  ])("%s", (_, commit, op, verb) => {
    expect(commit).toEqual({ op, verb });
  });

  it.each([
    ["offset not positive", offsetOp("s", ["l"], "-1", [0, 0], false, scope), MODIFY_TEXTS.offsetDistance],
    ["offset an angle", offsetOp("s", ["l"], "3 deg", [0, 0], false, scope), MODIFY_TEXTS.offsetDistance],
    ["mirror without axis", mirrorOp("s", ["a"], null), MODIFY_TEXTS.mirrorMissing],
    ["mirror of the axis alone", mirrorOp("s", ["ax"], "ax"), MODIFY_TEXTS.mirrorMissing],
    ["include nothing", includeOp("s", "s0", []), MODIFY_TEXTS.includeNothing],
    [
      "blank text",
      textOp("s", { at: [0, 0], text: "  ", size: "5 mm", angle: "" }, false),
      MODIFY_TEXTS.textBlank,
    ],
  ])("refuses %s", (_, commit, toast) => {
    expect(commit).toEqual({ toast });
  });

  it("does nothing for a blank corner value", () => {
    expect(cornerOp("fillet", "s", { pointId: "p" }, "  ")).toBeNull();
  });
});
