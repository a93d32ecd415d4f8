import { describe, expect, it } from "vitest";
import type { TopoRef } from "../schema";
import {
  axesOutcome,
  buildDirectionOf,
  modelSystems,
  partBuildDirection,
  startingDraft,
  storedShown,
  type AxesDraft,
  type AxesEnv,
} from "./axesDialogModel";
import {
  axesDrawing,
  cylindricalAxes,
  pickedCylinder,
  pickedDirection,
  PICK_TEXTS,
  type ShownAxes,
} from "./axesGeometry";
import { AXES_TEXTS, IDENTITY, type Placement, type Vec3 } from "./materialAxes";
import type { Gathered, Triangle } from "./markers";

const close = (actual: readonly number[], expected: readonly number[]) =>
  expected.forEach((e, i) => expect(actual[i]).toBeCloseTo(e, 6));

function triangle(a: Vec3, b: Vec3, c: Vec3): Triangle {
  const u = [b[0] - a[0], b[1] - a[1], b[2] - a[2]];
  const v = [c[0] - a[0], c[1] - a[1], c[2] - a[2]];
  const n: Vec3 = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
  const l = Math.hypot(...n);
  return { a, b, c, normal: [n[0] / l, n[1] / l, n[2] / l], area: l / 2 };
}

/** A cylinder's side of radius r around the axis through (cx, cy) along +Z, from z 0 to h. */
function cylinderFace(cx: number, cy: number, r: number, h: number): Triangle[] {
  const out: Triangle[] = [];
  const at = (k: number, z: number): Vec3 => [
    cx + r * Math.cos((k * Math.PI) / 8),
    cy + r * Math.sin((k * Math.PI) / 8),
    z,
  ];
  for (let k = 0; k < 16; k++) {
    out.push(triangle(at(k, 0), at(k + 1, 0), at(k + 1, h)));
    out.push(triangle(at(k, 0), at(k + 1, h), at(k, h)));
  }
  return out;
}

const square: Triangle[] = [
  triangle([0, 0, 0], [1, 0, 0], [1, 1, 0]),
  triangle([0, 0, 0], [1, 1, 0], [0, 1, 0]),
];
const circle = (cx: number, cy: number, z: number, r: number): Vec3[] =>
  Array.from({ length: 13 }, (_, k) => [
    cx + r * Math.cos((k * Math.PI) / 6),
    cy + r * Math.sin((k * Math.PI) / 6),
    z,
  ]);
const of = (g: Partial<Gathered>): Gathered => ({ faces: [], edges: [], vertices: [], ...g });

describe("directions and axes picked on the model", () => {
  it.each([
    ["a flat face: its normal", of({ faces: [square] }), [0, 0, 1]],
    [
      "a straight edge: start to end",
      of({
        edges: [
          [
            [0, 0, 0],
            [0, 4, 0],
          ],
        ],
      }),
      [0, 1, 0],
    ],
    ["a closed edge: its plane's normal", of({ edges: [circle(0, 0, 3, 2)] }), [0, 0, 1]],
  ])("%s", (_, g, expected) => close(pickedDirection(g)!, expected));

  it("gives no direction without a pick", () => expect(pickedDirection(of({}))).toBeNull());

  it.each([
    ["a cylindrical face", of({ faces: [cylinderFace(1, 2, 5, 10)] }), [1, 2], [0, 0, 1]],
    ["a circular edge", of({ edges: [circle(-3, 4, 7, 2)] }), [-3, 4], [0, 0, 1]],
    [
      "a straight edge",
      of({
        edges: [
          [
            [0, 5, 0],
            [0, 5, 3],
          ],
        ],
      }),
      [0, 5],
      [0, 0, 1],
    ],
  ])("finds the axis of %s", (_, g, centre, axis) => {
    const c = pickedCylinder(g);
    if ("problem" in c) throw new Error(c.problem);
    close(c.origin.slice(0, 2), centre);
    close(c.axis.map(Math.abs), axis);
  });

  it.each([
    ["a flat face", of({ faces: [square] }), PICK_TEXTS.notCylindrical],
    ["nothing", of({}), PICK_TEXTS.pickAxis],
  ])("refuses %s as an axis", (_, g, problem) => expect(pickedCylinder(g)).toEqual({ problem }));

  it.each([
    ["off the axis", [6, 2, 3], [0, 1, 0], [0, 0, 1], [1, 0, 0]],
    // On the axis the radial direction is the coordinate direction least aligned with it.
    ["on the axis", [1, 2, 3], [0, 1, 0], [0, 0, 1], [1, 0, 0]],
  ])("cylindrical axes %s: tangential, axial, radial", (_, point, a1, a2, a3) => {
    const set = cylindricalAxes(
      point,
      { origin: [1, 2, 0], axis: [0, 0, 2] },
      { axis1: "tangential", axis2: "axial" },
    )!;
    close(set.axis1, a1);
    close(set.axis2, a2);
    close(set.axis3, a3);
  });
});

describe("drawing a body's axes", () => {
  const box = new Float32Array([0, 0, 0, 10, 20, 30, 4, 4, 4]);

  it("draws constant axes as three arrows from the centre of the body's box", () => {
    const axes = { axis1: [1, 0, 0] as Vec3, axis2: [0, 1, 0] as Vec3, axis3: [0, 0, 1] as Vec3 };
    const drawing = axesDrawing(box, { kind: "constant", axes });
    expect(drawing.glyphs.map((g) => [g.role, g.at, g.dir, g.size, g.from])).toEqual([
      ["axis1", [5, 10, 15], [1, 0, 0], 72, true],
      ["axis2", [5, 10, 15], [0, 1, 0], 72, true],
      ["axis3", [5, 10, 15], [0, 0, 1], 72, true],
    ]);
    expect(drawing.line).toEqual([]);
  });

  it("draws cylindrical axes at one point per 60° sector and the axis line with a tenth more on both ends", () => {
    const ring = cylinderFace(0, 0, 5, 10).flatMap((t) => [...t.a, ...t.b, ...t.c]);
    const shown: ShownAxes = {
      kind: "cylinder",
      origin: [0, 0, 0],
      axis: [0, 0, 1],
      axis1: "radial",
      axis2: "tangential",
    };
    const drawing = axesDrawing(ring, shown);
    expect(drawing.glyphs).toHaveLength(18);
    expect(new Set(drawing.glyphs.map((g) => g.size))).toEqual(new Set([72 * 0.6]));
    for (const g of drawing.glyphs.filter((g) => g.role === "axis1"))
      close(g.dir, [g.at[0] / 5, g.at[1] / 5, 0]);
    close(drawing.line.flat(), [0, 0, -1, 0, 0, 11]);
  });

  it("draws nothing for a body without positions", () =>
    expect(
      axesDrawing([], {
        kind: "cylinder",
        origin: [0, 0, 0],
        axis: [0, 0, 1],
        axis1: "radial",
        axis2: "axial",
      }),
    ).toEqual({ glyphs: [], line: [] }));
});

const moved: Placement = {
  r: [
    [0, -1, 0],
    [1, 0, 0],
    [0, 0, 1],
  ],
  t: [100, 0, 0],
};

const face: TopoRef = { kind: "face", feature_id: "f1", role: "top" } as TopoRef;
const edge: TopoRef = { kind: "edge", feature_id: "f1", role: "rim" } as TopoRef;

function env(over: Partial<AxesEnv> = {}): AxesEnv {
  return {
    placement: (id) => (id === "moved" ? moved : IDENTITY),
    gather: (refs) =>
      refs.some((r) => r === face)
        ? of({ faces: [square] })
        : refs.some((r) => r === edge)
          ? of({ edges: [circle(5, 0, 0, 2)] })
          : of({}),
    buildDirection: null,
    transverse: false,
    systems: [],
    ...over,
  };
}

const base = (over: Partial<AxesDraft>): AxesDraft => ({ ...startingDraft(undefined, IDENTITY), ...over });

describe("the material-axes dialog's presets", () => {
  it.each([
    ["a sheet without its face", base({ preset: "sheet" }), env(), PICK_TEXTS.pickFaceOrEdge],
    [
      "a face / edge row without a pick",
      base({
        rows: [
          { axis: 1, frame: "pick", direction: [1, 0, 0], pick: [] },
          { axis: 2, frame: "model", direction: [0, 1, 0], pick: [] },
        ],
      }),
      env(),
      PICK_TEXTS.pickFaceOrEdge,
    ],
    [
      "a typed cylinder axis of zero",
      base({ preset: "cylindrical", cylinder: { ...base({}).cylinder, typed: true, axis: [0, 0, 0] } }),
      env(),
      AXES_TEXTS.noDirection,
    ],
    [
      "a cylinder with axis 2 repeating axis 1",
      base({ preset: "cylindrical", cylinder: { ...base({}).cylinder, typed: true, axis2: "tangential" } }),
      env(),
      AXES_TEXTS.sameAxis,
    ],
    [
      "a cylinder from a flat face",
      base({ preset: "cylindrical", cylinder: { ...base({}).cylinder, pick: [face] } }),
      env(),
      PICK_TEXTS.notCylindrical,
    ],
    [
      "a coordinate system in a model without one",
      base({ preset: "csys" }),
      env(),
      "the model has no coordinate system (Construct > Coordinate System)",
    ],
    [
      "a coordinate system without a result",
      base({ preset: "csys" }),
      env({ systems: [{ id: "c1", name: "CS1", axes: null }] }),
      "that coordinate system has no result",
    ],
    [
      "an AM build along its in-layer direction",
      base({ preset: "am", am: { fromJob: false, build: [1, 0, 0], inLayer: [1, 0, 0] } }),
      env(),
      AXES_TEXTS.parallel,
    ],
  ])("refuses %s", (_, draft, e, problem) => expect(axesOutcome(draft, ["b1"], e).problem).toBe(problem));

  it("makes a sheet's axis 3 its face's normal and axis 1 the rolling direction", () => {
    const out = axesOutcome(
      base({ preset: "sheet", sheet: { face: [face], rolling: [1, 0, 0] } }),
      ["b1"],
      env(),
    );
    expect(out.problem).toBeNull();
    expect(out.bodies.b1.stored).toEqual({ orientation: { axis1: [1, 0, 0], axis2: [0, 1, 0] } });
  });

  it.each([
    // Transversely isotropic: the build is axis 1, in the layer axis 2.
    [true, [0, 1, 0], { axis1: [0, 1, 0], axis2: [1, 0, 0] }],
    // Otherwise the build is axis 3 and axis 1 lies in the layer; no job: the model's +Z.
    [false, null, { axis1: [1, 0, 0], axis2: [0, 1, 0] }],
  ])("builds along the print job's direction (transverse %s)", (transverse, buildDirection, orientation) => {
    const out = axesOutcome(
      base({ preset: "am" }),
      ["b1"],
      env({ transverse, buildDirection: buildDirection as Vec3 | null }),
    );
    expect(out.bodies.b1.stored).toEqual({ orientation });
  });

  it("stores a picked circular edge's axis in each body's own coordinates", () => {
    const draft = base({ preset: "cylindrical", cylinder: { ...base({}).cylinder, pick: [edge] } });
    const out = axesOutcome(draft, ["b1", "moved"], env());
    const plain = out.bodies.b1.stored as { cylinder: { origin: number[]; axis: number[]; axis1: string } };
    close(plain.cylinder.origin, [5, 0, 0]);
    expect(plain.cylinder.axis1).toBe("tangential");
    const local = out.bodies.moved.stored as { cylinder: { origin: number[] } };
    // Rᵀ (p − t) with p (5, 0, 0) and t (100, 0, 0).
    close(local.cylinder.origin, [0, 95, 0]);
    expect(out.bodies.moved.shown.kind).toBe("cylinder");
  });

  it("takes a coordinate system's axes and stores its id", () => {
    const axes = { axis1: [0, 1, 0] as Vec3, axis2: [0, 0, 1] as Vec3, axis3: [1, 0, 0] as Vec3 };
    const out = axesOutcome(
      base({ preset: "csys", system: "c2" }),
      ["b1"],
      env({
        systems: [
          { id: "c1", name: "A", axes: null },
          { id: "c2", name: "B", axes },
        ],
      }),
    );
    expect(out.bodies.b1).toEqual({ shown: { kind: "constant", axes }, stored: { csys: "c2" } });
  });

  it.each([
    [{ csys: "c1" }, "csys"],
    [{ cylinder: { origin: [0, 0, 0], axis: [0, 0, 1] } }, "cylindrical"],
    [{ orientation: { axis1: [1, 0, 0], axis2: [0, 1, 0] } }, "custom"],
    [{}, "custom"],
  ])("starts from the first body's kind of axes (%j)", (body, preset) =>
    expect(startingDraft(body, IDENTITY).preset).toBe(preset),
  );

  it("shows stored axes in the model", () => {
    const cylinder = storedShown(
      { cylinder: { origin: [0, 95, 0], axis: [1, 0, 0], axis1: "radial" } },
      moved,
      [],
    );
    expect(cylinder).toMatchObject({ kind: "cylinder", axis1: "radial", axis2: "axial" });
    close((cylinder as { origin: Vec3 }).origin, [5, 0, 0]);
    close((cylinder as { axis: Vec3 }).axis, [0, 1, 0]);
    expect(storedShown({ csys: "gone" }, IDENTITY, [])).toBeNull();
    expect(storedShown({}, IDENTITY, [])).toBeNull();
  });
});

describe("the model's coordinate systems and print parts", () => {
  it("lists the coordinate system features with the axes of their results", () => {
    const systems = modelSystems(
      [
        { id: "c1", type: "construction_csys", name: "Datum" },
        { id: "c2", type: "construction_csys" },
        { id: "x", type: "extrude" },
      ],
      [{ feature_id: "c1", csys: { x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] } }],
    );
    expect(systems).toEqual([
      { id: "c1", name: "Datum", axes: { axis1: [1, 0, 0], axis2: [0, 1, 0], axis3: [0, 0, 1] } },
      { id: "c2", name: "c2", axes: null },
    ]);
  });

  const s = Math.SQRT1_2;
  it.each([
    ["no transform", undefined, [0, 0, 1]],
    ["a quarter turn about x", { kind: "quat", rotation: [s, s, 0, 0] }, [0, 1, 0]],
    [
      "a mirror across the plate",
      { kind: "matrix", matrix: [-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1] },
      [0, 0, 1],
    ],
    [
      "a mirrored tilt",
      { kind: "matrix", matrix: [0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1] },
      [1, 0, 0],
    ],
  ])("gives a print part's build direction for %s", (_, transform, expected) =>
    close(partBuildDirection(transform), expected),
  );

  it("takes the first part that places one of the bodies", () => {
    const document = {
      build_jobs: [
        {
          id: "j1",
          plates: [
            { id: "p", parts: [{ body: "other", transform: { kind: "quat", rotation: [s, s, 0, 0] } }] },
          ],
        },
        {
          id: "j2",
          plates: [{ id: "p", parts: [{ body: "b1", transform: { kind: "quat", rotation: [s, 0, s, 0] } }] }],
        },
      ],
    };
    close(buildDirectionOf(document, ["b1"])!, [-1, 0, 0]);
    expect(buildDirectionOf(document, ["none"])).toBeNull();
  });
});
