import { describe, expect, it } from "vitest";
import type { QovrBody } from "../mesh/qovr";
import { facePlaneFrame, STANDARD_FRAMES, toWorld } from "./frames";
import type { SketchEntity } from "./sketchRecord";
import { SketchView } from "./view";

const pt = (id: string, x: number, y: number): SketchEntity => ({ id, type: "point", x, y });

describe("SketchView sampling", () => {
  it.each([
    ["quarter arc", [1, 0], [0, 1], 19],
    ["short arc", [1, 0], [Math.cos(0.1), Math.sin(0.1)], 4],
    ["full turn when start = end", [1, 0], [1, 0], Math.ceil(2 * Math.PI * 12)],
  ] as const)("%s: max(4, ceil(|sweep| x 12)) segments", (_, s, e, segs) => {
    const v = new SketchView([
      pt("c", 0, 0),
      pt("s", s[0], s[1]),
      pt("e", e[0], e[1]),
      { id: "a1", type: "arc", center: "c", start: "s", end: "e" },
    ]);
    expect(v.curveById.get("a1")!.pts).toHaveLength(segs + 1);
  });

  it("samples a circle at 73 points around the full turn", () => {
    const v = new SketchView([pt("c", 1, 2), { id: "c1", type: "circle", center: "c", radius: 3 }]);
    const pts = v.curveById.get("c1")!.pts;
    expect(pts).toHaveLength(73);
    expect(pts[0][0]).toBeCloseTo(4);
    expect(pts[72][0]).toBeCloseTo(4);
    expect(pts[18][1]).toBeCloseTo(5);
  });

  it.each([
    [0.5, [0.5, 0.5]],
    [0.75, [0.75, 0.75]],
  ])("weights a conic's apex by rho / (1 - rho) (rho %s)", (rho, middle) => {
    const v = new SketchView([
      pt("s", 0, 0),
      pt("k", 1, 1),
      pt("e", 2, 0),
      { id: "k1", type: "conic", start: "s", apex: "k", end: "e", rho },
    ]);
    const pts = v.curveById.get("k1")!.pts;
    expect(pts).toHaveLength(65);
    // At t = 1/2: (p0 / 4 + w p1 / 2 + p2 / 4) / (1/2 + w / 2).
    expect(pts[32][0]).toBeCloseTo(1);
    expect(pts[32][1]).toBeCloseTo(middle[1]);
  });

  it("closes a periodic spline and keeps an open one on its end points", () => {
    const cps = [pt("p1", 0, 0), pt("p2", 10, 0), pt("p3", 10, 10), pt("p4", 0, 10)];
    const ids = cps.map((p) => p.id);
    const closed = new SketchView([
      ...cps,
      { id: "s1", type: "spline", control_points: ids, degree: 3, closed: true },
    ]);
    const c = closed.curveById.get("s1")!.pts;
    expect(c).toHaveLength(65);
    expect(c[0][0]).toBeCloseTo(c[64][0]);
    expect(c[0][1]).toBeCloseTo(c[64][1]);
    // A periodic cubic never passes through its control points; its start is inside the square.
    expect(c[0][0]).toBeGreaterThan(0.1);
    const open = new SketchView([
      ...cps,
      { id: "s1", type: "spline", control_points: ids, degree: 3, closed: false },
    ]);
    const o = open.curveById.get("s1")!.pts;
    expect(o[0]).toEqual([0, 0]);
    expect(o[64][0]).toBeCloseTo(0);
    expect(o[64][1]).toBeCloseTo(10);
  });

  it("takes positions and radii from a drag answer", () => {
    const v = new SketchView([pt("c", 0, 0), { id: "c1", type: "circle", center: "c", radius: 3 }], {
      points: { c: [5, 5] },
      scalars: { c1: { radius: 7 } },
    });
    expect(v.points.get("c")).toEqual([5, 5]);
    expect(v.curveById.get("c1")!.geom).toMatchObject({ c: [5, 5], r: 7 });
  });

  it("adds the reserved frame, with axes a million millimetres either way", () => {
    const v = new SketchView([]);
    expect(v.points.get("origin")).toEqual([0, 0]);
    expect(v.curveById.get("x_axis")).toMatchObject({ reference: true, geom: { a: [-1e6, 0], b: [1e6, 0] } });
    expect(new SketchView([], null, false).references).toEqual([]);
  });
});

describe("SketchView picking", () => {
  const view = new SketchView([
    pt("p1", 0, 0.5),
    pt("p2", 10, 0.5),
    { id: "l1", type: "line", start: "p1", end: "p2" },
    pt("c", 20, 0),
    pt("as", 25, 0),
    pt("ae", 20, 5),
    { id: "a1", type: "arc", center: "c", start: "as", end: "ae" },
  ]);
  it.each([
    ["a point before a nearer curve", [0.6, 0.5], 1, "p1"],
    ["the segment, not the infinite line", [5, 1], 1, "l1"],
    ["nothing past a segment's end", [12, 2], 1, null],
    ["an arc radially inside its sweep", [23.5, 3.5], 1, "a1"],
    ["an arc's nearer end outside its sweep", [20, -5.5], 1, null],
    ["reference geometry only when nothing else is near", [30, 0.4], 1, "x_axis"],
    ["the origin over the axes", [0.2, -0.3], 0.5, "origin"],
  ] as const)("picks %s", (_, at, tol, id) => {
    expect(view.pick([at[0], at[1]], tol)?.id ?? null).toBe(id);
  });
  it("skips excluded ids", () => {
    expect(view.pick([0.6, 0.5], 1, new Set(["p1"]))?.id).toBe("l1");
  });
});

describe("plane frames", () => {
  it.each([
    ["XY", [1, 2], [1, 2, 0]],
    ["XZ", [1, 2], [1, 0, 2]],
    ["YZ", [1, 2], [0, 1, 2]],
  ] as const)("maps sketch points of %s into the world", (name, p, w) => {
    const f = STANDARD_FRAMES[name];
    expect(toWorld(f, [p[0], p[1]])).toEqual(w);
    const n = f.normal;
    // normal = x cross y: a right-handed frame.
    expect([
      f.x[1] * f.y[2] - f.x[2] * f.y[1],
      f.x[2] * f.y[0] - f.x[0] * f.y[2],
      f.x[0] * f.y[1] - f.x[1] * f.y[0],
    ]).toEqual(n);
  });

  /** A body with one square face in the plane z = 5 (two triangles), optionally bent. */
  function body(bent = 0): QovrBody {
    const positions = new Float32Array([0, 0, 5, 4, 0, 5, 4, 4, 5 + bent, 0, 4, 5]);
    return {
      meta: {
        id: "b1",
        name: "Body",
        feature_id: "f1",
        color: [1, 1, 1, 1],
        faces: [{ name: "f1/top", tri_start: 0, tri_count: 2 }],
        edges: [],
        vertices: [],
      },
      positions,
      normals: new Float32Array(12),
      indices: new Uint32Array([0, 1, 2, 0, 2, 3]),
      edgePoints: new Float32Array(0),
      vertexPoints: new Float32Array(0),
      hash: "0",
    } as QovrBody;
  }
  const face = {
    feature_id: "f1",
    role: "top",
    kind: "face" as const,
    fingerprint: {
      centroid: [9, 9, 9] as [number, number, number],
      normal: [1, 0, 0] as [number, number, number],
      size: 1,
    },
  };

  it("computes a face plane from the mesh's triangles", () => {
    const f = facePlaneFrame([body()], face)!;
    expect(f.origin.map((v) => +v.toFixed(6))).toEqual([2, 2, 5]);
    expect(f.normal).toEqual([0, 0, 1]);
    expect(f.x).toEqual([1, 0, 0]);
    expect(f.y).toEqual([0, 1, 0]);
    expect(facePlaneFrame([body()], face, true)!.normal).toEqual([-0, -0, -1]);
  });

  it("refuses a face that is not planar and falls back to the fingerprint without a mesh", () => {
    expect(facePlaneFrame([body(0.01)], face)).toBeNull();
    const f = facePlaneFrame([], face)!;
    expect(f.origin).toEqual([9, 9, 9]);
    // An X-facing plane takes world Y as its x axis.
    expect(f.x).toEqual([0, 1, 0]);
  });
});
