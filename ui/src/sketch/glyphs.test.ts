import { describe, expect, it } from "vitest";
import type { Vec2 } from "./geometry";
import { anchorIds, GlyphPlacer, placeGlyphs, SegmentGrid, segmentMeetsBox } from "./glyphs";
import type { SketchConstraint, SketchEntity, SketchRecord } from "./sketchRecord";
import { entityStates, passiveSketchIds } from "./overlayModel";
import type { MeshBody, QovrMesh } from "../mesh/qovr";
import type { Document } from "../schema";
import { SketchView } from "./view";

const pt = (id: string, x: number, y: number): SketchEntity => ({ id, type: "point", x, y });
const line = (id: string, start: string, end: string): SketchEntity => ({ id, type: "line", start, end });
const c = (id: string, type: string, rest: Record<string, string>): SketchConstraint => ({
  id,
  type,
  ...rest,
});
/** One millimetre is ten pixels, y up on the sketch and down on screen. */
const toScreen = (p: Vec2): Vec2 => [400 + p[0] * 10, 300 - p[1] * 10];

describe("glyph anchors", () => {
  it.each([
    [c("k1", "coincident", { a: "p1", b: "p2" }), ["p1"]],
    [c("k2", "horizontal", { a: "l1" }), ["l1"]],
    [c("k3", "vertical", { a: "p1", b: "p2" }), ["p2"]],
    [c("k4", "midpoint", { point: "p1", line: "l1" }), ["p1"]],
    [c("k5", "point_on_curve", { point: "p2", curve: "l1" }), ["p2"]],
    [c("k6", "symmetric", { a: "p1", b: "p2", axis: "l1" }), ["p1", "p2"]],
    [c("k7", "fix", { entity: "l1" }), ["l1"]],
    [c("k8", "parallel", { a: "l1", b: "l2" }), ["l1", "l2"]],
  ])("%o stands beside %o", (constraint, ids) => {
    expect(anchorIds(constraint)).toEqual(ids);
  });
});

describe("glyph placement", () => {
  const view = new SketchView([pt("p1", 0, 0), pt("p2", 20, 0), line("l1", "p1", "p2")]);

  it("puts the glyphs of one entity in one row, 18 px apart, and each entity in its own row", () => {
    const groups = placeGlyphs({
      view,
      constraints: [
        c("k1", "horizontal", { a: "l1" }),
        c("k2", "fix", { entity: "l1" }),
        c("k3", "coincident", { a: "p2", b: "p1" }),
      ],
      toScreen,
    });
    expect(groups.map((g) => g.anchorId)).toEqual(["l1", "p2"]);
    const row = groups[0].glyphs;
    expect(row.map((g) => g.constraintId)).toEqual(["k1", "k2"]);
    expect(row[1].at[0] - row[0].at[0]).toBe(18);
    expect(row[1].at[1]).toBe(row[0].at[1]);
    expect(groups[0].box.x1 - groups[0].box.x0).toBe(34);
  });

  it("keeps a row off the lines it would cross and off other rows", () => {
    // A vertical line through the point's usual up-right spot.
    const crowded = new SketchView([
      pt("p1", 0, 0),
      pt("p2", 20, 0),
      line("l1", "p1", "p2"),
      pt("p3", 1.5, -10),
      pt("p4", 1.5, 10),
      line("l2", "p3", "p4"),
    ]);
    const groups = placeGlyphs({
      view: crowded,
      constraints: [c("k1", "coincident", { a: "p1", b: "p9" }), c("k2", "horizontal", { a: "l1" })],
      toScreen,
    });
    const obstacles = new SegmentGrid();
    for (const curve of crowded.curves.filter((k) => !k.reference)) {
      const pts = curve.pts.map(toScreen);
      obstacles.add(pts[0], pts[pts.length - 1]);
    }
    for (const g of groups) expect(obstacles.crossing(g.box), g.anchorId).toBe(0);
    const [a, b] = groups.map((g) => g.box);
    expect(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0).toBe(true);
  });

  it("keeps a row where it stood unless another spot is clearly better", () => {
    const memory = new Map<string, number>();
    const constraints = [c("k1", "horizontal", { a: "l1" })];
    const first = placeGlyphs({ view, constraints, toScreen, memory });
    // A label box over the row's spot makes it move; a slightly cheaper spot elsewhere does not.
    const moved = placeGlyphs({ view, constraints, toScreen, memory, labelBoxes: [first[0].box] });
    expect(moved[0].box).not.toEqual(first[0].box);
    const again = placeGlyphs({ view, constraints, toScreen, memory });
    expect(again[0].box).toEqual(moved[0].box);
  });

  it("places again only when the view, the camera or the label boxes change", () => {
    const placer = new GlyphPlacer();
    const constraints = [c("k1", "horizontal", { a: "l1" })];
    const once = placer.place({ view, constraints, toScreen });
    expect(placer.place({ view, constraints, toScreen })).toBe(once);
    expect(placer.place({ view, constraints, toScreen: (p) => toScreen([p[0] * 2, p[1] * 2]) })).not.toBe(
      once,
    );
  });
});

describe("segment grid", () => {
  it("counts the segments crossing a box and ignores one spanning more than 4,096 cells", () => {
    const grid = new SegmentGrid();
    grid.add([0, 50], [100, 50]);
    grid.add([0, 0], [100, 100]);
    grid.add([-1e6, -1e6], [1e6, 1e6]);
    expect(grid.crossing({ x0: 40, y0: 40, x1: 60, y1: 60 })).toBe(2);
    expect(grid.crossing({ x0: 80, y0: 0, x1: 100, y1: 20 })).toBe(0);
  });

  it.each([
    [
      [
        [0, 0],
        [10, 10],
      ],
      true,
    ],
    [
      [
        [-5, 5],
        [15, 5],
      ],
      true,
    ],
    [
      [
        [-5, -5],
        [-1, 20],
      ],
      false,
    ],
    [
      [
        [11, 0],
        [20, 9],
      ],
      false,
    ],
  ] as const)("segment %o meets the box 0..10: %s", (seg, meets) => {
    expect(segmentMeetsBox(seg as unknown as [Vec2, Vec2], { x0: 0, y0: 0, x1: 10, y1: 10 })).toBe(meets);
  });
});

describe("entity states", () => {
  const record: SketchRecord = {
    id: "s1",
    entities: [],
    constraints: [c("k1", "horizontal", { a: "l1" }), c("k2", "vertical", { a: "l2" })],
    solve: { state: "under_constrained", dof: 0, conflicting: ["k1"] },
  };

  it("marks the operands of conflicting items, then follows the status entries, then the sketch's DOF", () => {
    const fromStored = entityStates(record, null);
    expect([fromStored("l1"), fromStored("l2")]).toEqual(["conflict", "fixed"]);
    const status = {
      dof: 3,
      conflicting: [],
      redundant: ["k2"],
      entities: { l1: { dof: 0 }, p1: { dof: 2 }, p2: { dof: 0, state: "over_constrained" } },
    };
    const fromStatus = entityStates(record, status);
    expect(["l1", "l2", "p1", "p2", "p3"].map(fromStatus)).toEqual([
      "fixed",
      "conflict",
      "free",
      "conflict",
      "free",
    ]);
  });
});

describe("sketches drawn with none open", () => {
  const sketch = (id: string, extra: Record<string, unknown> = {}) => ({
    id,
    name: id,
    inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
    ...extra,
  });
  const doc = {
    schema_version: 1,
    id: "d",
    features: [
      sketch("s1"),
      sketch("s2", { suppressed: true }),
      sketch("s3"),
      sketch("s4"),
      sketch("s5", { visible: false }),
      { id: "e1", name: "e1", inputs: { type: "extrude" } },
    ],
    sketches: ["s1", "s2", "s3", "s4", "s5", "e1"].map((id) => ({ id, entities: [] })),
  } as unknown as Document;
  const body = (feature: string, extra: Record<string, unknown> = {}) =>
    ({
      meta: { id: feature + "/sketch", feature_id: feature, kind: "sketch", ...extra },
    }) as unknown as MeshBody;
  const view = { hidden: { s3: true }, revealedSketches: [] };

  it.each([
    ["no mesh: every visible sketch, shown in the document and here", null, ["s1", "s4"]],
    ["a mesh: only the sketches it shows", { version: 1, bodies: [body("s4")] }, ["s4"]],
    [
      "a consumed sketch body stays out",
      { version: 1, bodies: [body("s1", { consumed: true }), body("s4")] },
      ["s4"],
    ],
    ["an empty mesh shows none", { version: 1, bodies: [] }, []],
  ] as const)("%s", (_, mesh, ids) => {
    expect(passiveSketchIds(doc, view, mesh as QovrMesh | null)).toEqual(ids);
  });

  it("a revealed consumed sketch counts", () => {
    const mesh = { version: 1, bodies: [body("s1", { consumed: true })] } as unknown as QovrMesh;
    expect(passiveSketchIds(doc, { hidden: {}, revealedSketches: ["s1"] }, mesh)).toEqual(["s1"]);
  });
});
