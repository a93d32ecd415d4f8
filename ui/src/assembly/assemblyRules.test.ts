import { describe, expect, it } from "vitest";
import { documentScope } from "../expr";
import type { BodyMeta, QovrBody } from "../mesh/qovr";
import type { Document } from "../schema";
import {
  deleteOp,
  externalFileName,
  insertedName,
  isolateTargets,
  newComponentName,
  newComponentOp,
  newInstanceOp,
} from "./componentOps";
import {
  commitOp,
  draftFromJoint,
  freshDraft,
  FLIP_OFFSET,
  jointFromDraft,
  originError,
  type JointDraft,
  type StoredJoint,
} from "./jointDraft";
import { canonical, edgeFrame, faceFrame, frameFrom, withAxis, type Frame } from "./jointFrames";
import { folderWarning, jointMenuEntries, jointRows, markerModels, screenEnd } from "./jointMarkers";
import {
  animationRange,
  animationValues,
  limitsText,
  problemText,
  PROBLEM_TEXTS,
  valueText,
  type AssemblyStatus,
} from "./jointTexts";
import { translation, transformPoint, type Vec3 } from "./matrix";
import { displayMatrices, draftValueOf, estimatePlacement, previewBodies } from "./placement";
import { bodyMeta } from "./testing";

const close = (a: readonly number[], b: readonly number[]) =>
  a.every((v, i) => Math.abs(v - b[i]) < 1e-9) && a.length === b.length;
const expectClose = (a: readonly number[], b: readonly number[]) =>
  expect(close(a, b), `${a} ≈ ${b}`).toBe(true);

const at = (origin: Vec3): Frame => frameFrom(origin, [0, 0, 1], [1, 0, 0]);

describe("frames of picked geometry", () => {
  it("puts a face's frame at its area-weighted centroid along its summed normal", () => {
    // A 2 x 2 square and, beside it, a small triangle of a quarter of its area, all at z = 5.
    const positions = [0, 0, 5, 2, 0, 5, 2, 2, 5, 0, 2, 5, 2, 0, 5, 3, 0, 5, 2, 1, 5];
    const indices = [0, 1, 2, 0, 2, 3, 4, 5, 6];
    const square = faceFrame(positions, indices, 0, 2)!;
    expectClose(square.origin, [1, 1, 5]);
    expectClose(square.z, [0, 0, 1]);
    const both = faceFrame(positions, indices, 0, 3)!;
    // (4 x (1, 1) + 0.5 x (7/3, 1/3)) / 4.5
    expectClose(both.origin, [(4 + 7 / 6) / 4.5, (4 + 1 / 6) / 4.5, 5]);
    expect(faceFrame(positions, indices, 0, 0)).toBeNull();
    expect(faceFrame([0, 0, 0, 1, 0, 0, 2, 0, 0], [0, 1, 2], 0, 1)).toBeNull();
  });

  it("puts a straight edge's frame at the chord's middle, in either direction", () => {
    for (const points of [
      [0, 0, 0, 5, 0, 0, 10, 0, 0],
      [10, 0, 0, 5, 0, 0, 0, 0, 0],
    ]) {
      const frame = edgeFrame(points, 0, 3)!;
      expectClose(frame.origin, [5, 0, 0]);
      expectClose(frame.z, [1, 0, 0]);
    }
    expect(edgeFrame([1, 2, 3], 0, 1)).toBeNull();
  });

  it("puts a curved edge's frame at its circle's centre along the circle's normal", () => {
    const arc: number[] = [];
    for (let i = 0; i <= 12; i++) {
      const t = (i / 12) * Math.PI;
      arc.push(1 + 3 * Math.cos(t), 2 + 3 * Math.sin(t), 4);
    }
    const frame = edgeFrame(arc, 0, 13)!;
    expectClose(frame.origin, [1, 2, 4]);
    expectClose(frame.z, [0, 0, 1]);
    // Drawn the other way round, the normal is made canonical the same way.
    const reversed = edgeFrame(
      [...arc.keys()]
        .filter((i) => i % 3 === 0)
        .reverse()
        .flatMap((i) => arc.slice(i, i + 3)),
      0,
      13,
    )!;
    expectClose(reversed.z, [0, 0, 1]);
  });

  it.each([
    [
      [1, 0, 0],
      [1, 0, 0],
    ],
    [
      [-1, 0, 0],
      [1, 0, 0],
    ],
    [
      [0, -1, 0],
      [0, 1, 0],
    ],
    [
      [0, 0, -1],
      [0, 0, 1],
    ],
    [
      [-0.001, 1, 0],
      [-0.001, 1, 0],
    ],
  ])("makes %j canonical as %j", (v, expected) => {
    expect(canonical(v as Vec3)).toEqual(expected);
  });

  it("builds frames from a Z and an X hint, or the world axis Z leans on least", () => {
    const hinted = frameFrom([0, 0, 0], [0, 0, 2], [1, 1, 0]);
    expectClose(hinted.x, [Math.SQRT1_2, Math.SQRT1_2, 0]);
    const parallel = frameFrom([0, 0, 0], [0, 0, 1], [0, 0, 5]);
    expectClose(parallel.x, [1, 0, 0]);
    const zero = frameFrom([0, 0, 0], [0, 0, 0]);
    expectClose(zero.z, [0, 0, 1]);
    const tilted = frameFrom([0, 0, 0], [0, 1, 1]);
    expectClose(tilted.x, [1, 0, 0]);
    expectClose(tilted.y, [0, Math.SQRT1_2, -Math.SQRT1_2]);
    expectClose(withAxis(tilted, "X").z, tilted.x);
    expectClose(withAxis(tilted, "Y").z, tilted.y);
  });
});

describe("estimated joint placements", () => {
  const DOC = { parameters: [{ name: "turn", expression: "90 deg", unit: "deg" }] };
  const scope = documentScope(DOC);
  const fa = at([0, 0, 10]);
  const fb = at([5, 0, 0]);
  const place = (draft: Partial<JointDraft>, value: number, point: Vec3) =>
    transformPoint(estimatePlacement(fa, fb, { ...freshDraft("revolute"), ...draft }, value, null), point);

  it.each([
    ["revolute 90 deg", "revolute", "90 deg", "", [6, 0, 0], [0, 1, 10]],
    ["revolute at its rest", "revolute", "", "turn", [6, 0, 0], [0, 1, 10]],
    ["slider 20", "slider", "20", "", [5, 0, 0], [0, 0, 30]],
    ["slider with a failing text", "slider", "nope", "", [5, 0, 0], [0, 0, 10]],
    ["rigid", "rigid", "", "", [6, 0, 1], [1, 0, 11]],
  ] as const)("%s", (_, type, value, rest, point, expected) => {
    const v = draftValueOf(type, value, rest, scope);
    expectClose(place({ type }, v, point as unknown as Vec3), expected);
  });

  it("mates the faces of a flipped rigid joint", () => {
    expectClose(place({ type: "rigid", flip: true }, 0, [5, 0, 1]), [0, 0, 9]);
    expectClose(place({ type: "rigid", flip: true }, 0, [6, 0, 0]), [1, 0, 10]);
  });

  it("applies the body's current transform last", () => {
    const m = estimatePlacement(fa, fb, freshDraft("rigid"), 0, translation(5, 0, 0));
    expectClose(transformPoint(m, [0, 0, 0]), [0, 0, 10]);
  });
});

describe("preview matrices and bodies", () => {
  const meta = (id: string, occurrence: string | undefined, transform?: number[]): BodyMeta =>
    bodyMeta(id, occurrence, { transform });

  it("shows world x inverse(own transform) and leaves out the identity", () => {
    const shown = displayMatrices(
      [
        meta("b1", "o1", translation(1, 0, 0)),
        meta("b2", "o2", translation(0, 0, 10)),
        meta("b3", undefined),
      ],
      { o1: translation(0, 0, 10), o2: translation(0, 0, 10 + 1e-7) },
    );
    expect([...shown.keys()]).toEqual(["b1"]);
    expectClose(shown.get("b1")!, translation(-1, 0, 10));
  });

  const tri = (id: string, occurrence: string | undefined, kind?: string): QovrBody => ({
    meta: { ...meta(id, occurrence, translation(0, 0, 0)), ...(kind ? { kind } : {}) } as BodyMeta,
    positions: new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0]),
    normals: new Float32Array([0, 0, 1, 0, 0, 1, 0, 0, 1]),
    indices: new Uint32Array([0, 1, 2]),
    edgePoints: new Float32Array([0, 0, 0, 1, 0, 0]),
    vertexPoints: new Float32Array([1, 0, 0]),
    hash: "h-" + id,
  });

  it("copies the source's model bodies under each instance, mirrors wound outwards", () => {
    const bodies = [tri("a", "o1"), tri("b", "o1/o2"), tri("c", "o3"), tri("s", "o1", "sketch")];
    const mirror = [-1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    const made = previewBodies(bodies, [
      { path: "p1", source: "o1", matrix: translation(0, 0, 5) },
      { path: "p2", source: "o1", matrix: mirror },
    ]);
    expect(made.map((b) => b.meta.id)).toEqual([
      "preview:p1:a",
      "preview:p1:b",
      "preview:p2:a",
      "preview:p2:b",
    ]);
    expect(made[0].meta).toMatchObject({ preview: "tool", operation: "new" });
    expect(made[0].meta.occurrence_id).toBeUndefined();
    expect(made[0].meta.transform).toBeUndefined();
    expect([...made[0].positions]).toEqual([0, 0, 5, 1, 0, 5, 0, 1, 5]);
    expect([...made[0].normals]).toEqual([0, 0, 1, 0, 0, 1, 0, 0, 1]);
    expect([...made[0].indices]).toEqual([0, 1, 2]);
    expect([...made[2].positions]).toEqual([10, 0, 0, 9, 0, 0, 10, 1, 0]);
    expect([...made[2].indices]).toEqual([0, 2, 1]);
    expect([...made[2].vertexPoints]).toEqual([9, 0, 0]);
    expect(made[0].hash).toBe(
      "h-a:1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,0.000000,0.000000,0.000000,0.000000,1.000000,5.000000,0.000000,0.000000,0.000000,1.000000",
    );
  });
});

const JOINTS: StoredJoint[] = [
  {
    id: "j1",
    name: "Hinge",
    a: { occurrence_id: "o1", geometry: { feature_id: "f1", role: "top", kind: "face" } },
    b: {
      occurrence_id: "o2",
      geometry: { feature_id: "f2", role: "side[1]", kind: "edge" },
      offset: { ...FLIP_OFFSET },
    },
    motion: { type: "revolute", axis: "X", angle: "30 deg", min: null, max: "90 deg", rest: null },
    as_built: false,
  },
  {
    id: "j2",
    name: "Rail",
    a: { occurrence_id: "o1", geometry: { feature_id: "f1", role: "x", kind: "edge" } },
    b: { occurrence_id: "o3", geometry: { feature_id: "f3", role: "x", kind: "edge" } },
    motion: { type: "slider" },
    suppressed: true,
  },
  {
    id: "j3",
    name: "Lid",
    a: { occurrence_id: "o1", geometry: { feature_id: "f1", role: "p", kind: "vertex" } },
    b: { occurrence_id: "o4", geometry: { feature_id: "f4", role: "p", kind: "vertex" } },
    motion: { type: "rigid" },
    visible: false,
    solved: { ok: false, message: "" },
  },
];

describe("joint drafts", () => {
  const body = (id: string, occurrence: string, faces: string[], edges: string[]) =>
    ({
      meta: {
        id,
        occurrence_id: occurrence,
        faces: faces.map((name) => ({ name })),
        edges: edges.map((name) => ({ name })),
        vertices: [],
      },
    }) as unknown as QovrBody;
  const bodies = [body("B1", "o1", ["f1/top"], []), body("B2", "o2", [], ["f2/side[1]"])];

  it("finds a stored joint's origins again among the shown bodies, or keeps them stored", () => {
    const draft = draftFromJoint(JOINTS[0], bodies);
    expect(draft).toMatchObject({
      type: "revolute",
      a: { occurrenceId: "o1", bodyId: "B1", kind: "face", name: "f1/top" },
      b: { occurrenceId: "o2", bodyId: "B2", kind: "edge", name: "f2/side[1]" },
      axis: "X",
      value: "30 deg",
      min: "",
      max: "90 deg",
      flip: true,
      name: "",
    });
    expect(draftFromJoint(JOINTS[1], bodies).a).toEqual({ occurrenceId: "o1", stored: true });
  });

  it("refuses both origins on one occurrence", () => {
    const draft = { ...freshDraft(), a: { occurrenceId: "o1", stored: true as const } };
    expect(originError(draft, "b", { occurrenceId: "o1", bodyId: "x", kind: "face", name: "f/r" })).toBe(
      "Both origins are on the same component",
    );
    expect(
      originError(draft, "b", { occurrenceId: "o2", bodyId: "x", kind: "face", name: "f/r" }),
    ).toBeNull();
  });

  it("makes a new joint from picks, split at the first slash, flip offset on b", () => {
    const draft: JointDraft = {
      ...freshDraft("cylindrical"),
      a: { occurrenceId: "o1", bodyId: "B1", kind: "face", name: "f1/top/inner" },
      b: { occurrenceId: "o2", bodyId: "B2", kind: "edge", name: "f2/side[1]" },
      value: " 10 deg ",
      extra: { distance: { value: "", min: "0", max: "5 mm", rest: "" } },
      flip: true,
      name: " Pin ",
    };
    expect(jointFromDraft(draft, null)).toEqual({
      joint: {
        id: "",
        name: "Pin",
        a: { occurrence_id: "o1", geometry: { feature_id: "f1", role: "top/inner", kind: "face" } },
        b: {
          occurrence_id: "o2",
          geometry: { feature_id: "f2", role: "side[1]", kind: "edge" },
          offset: FLIP_OFFSET,
        },
        motion: {
          type: "cylindrical",
          axis: "Z",
          angle: "10 deg",
          min: null,
          max: null,
          rest: null,
          distance: null,
          distance_min: "0",
          distance_max: "5 mm",
          distance_rest: null,
        },
      },
    });
    expect(jointFromDraft({ ...draft, b: null }, null)).toEqual({ error: "pick both joint origins" });
    expect(jointFromDraft({ ...draft, a: { occurrenceId: "o1", stored: true } }, null)).toEqual({
      error: "pick both joint origins",
    });
  });

  it("keeps the stored origins of an edited joint and drops the flip when unticked", () => {
    const draft = { ...draftFromJoint(JOINTS[0], []), flip: false, asBuilt: true };
    const made = commitOp(draft, JOINTS[0]);
    expect(made).toEqual({
      op: {
        op: "joint.edit",
        as_built: true,
        joint: {
          id: "j1",
          name: "Hinge",
          a: JOINTS[0].a,
          b: { occurrence_id: "o2", geometry: JOINTS[0].b.geometry },
          motion: { type: "revolute", axis: "X", angle: "30 deg", min: null, max: "90 deg", rest: null },
          suppressed: false,
          as_built: false,
        },
      },
    });
    const picked = (occurrenceId: string) => ({
      occurrenceId,
      bodyId: "B",
      kind: "vertex" as const,
      name: "f/p",
    });
    const rigid = commitOp({ ...freshDraft("rigid", true), a: picked("o1"), b: picked("o2") }, null);
    expect(rigid).toMatchObject({
      op: { op: "joint.create", as_built: true, joint: { motion: { type: "rigid" } } },
    });
  });
});

describe("joint texts", () => {
  it.each([
    ["revolute", Math.PI / 4, null, "45.0°"],
    ["slider", 12.5, null, "12.50 mm"],
    ["rigid", 1, null, ""],
    ["ball", null, { x: 1 }, ""],
    ["cylindrical", 0.5 * Math.PI, { angle: Math.PI / 2, distance: 3.25 }, "90.0° 3.3"],
    ["planar", null, { x: 1, y: -2, angle: Math.PI }, "1.0 -2.0 180.0°"],
    ["revolute", null, null, ""],
  ])("a %s joint at %s reads %j", (type, value, dofs, text) => {
    expect(valueText(type, value, dofs)).toBe(text);
  });

  it.each([
    ["revolute", 0, Math.PI / 2, "[0.0° .. 90.0°]"],
    ["revolute", null, Math.PI, "[… .. 180.0°]"],
    ["slider", -5, null, "[-5.00 mm .. …]"],
  ])("limits of a %s", (type, min, max, text) => {
    expect(limitsText(type, min, max)).toBe(text);
  });

  it.each([
    [
      "a suppressed joint",
      { ...JOINTS[0], suppressed: true },
      { id: "j1", type: "revolute", error: "x" },
      null,
    ],
    [
      "the status's error",
      JOINTS[0],
      { id: "j1", type: "revolute", error: "no contact", conflicting: true },
      "no contact",
    ],
    [
      "a conflict",
      JOINTS[0],
      { id: "j1", type: "revolute", conflicting: true, redundant: true },
      PROBLEM_TEXTS.conflicting,
    ],
    [
      "a redundant joint",
      JOINTS[0],
      { id: "j1", type: "revolute", redundant: true },
      PROBLEM_TEXTS.redundant,
    ],
    ["a good status", JOINTS[0], { id: "j1", type: "revolute" }, null],
    ["a stored failure without a message", JOINTS[2], undefined, PROBLEM_TEXTS.failed],
    ["a stored failure", { ...JOINTS[2], solved: { ok: false, message: "stuck" } }, undefined, "stuck"],
    [
      "a stored redundancy",
      { ...JOINTS[2], solved: { ok: true, redundant: true } },
      undefined,
      PROBLEM_TEXTS.redundant,
    ],
  ])("%s", (_, joint, entry, text) => {
    expect(problemText(joint as StoredJoint, entry)).toBe(text);
  });

  it("sweeps a slider without limits from value - 50 to value + 50 in 25 steps", () => {
    const range = animationRange({ id: "j", type: "slider", value: 10 })!;
    expect(range).toEqual([-40, 60]);
    const values = animationValues(range);
    expect(values).toHaveLength(25);
    expect([values[0], values[12], values[24]]).toEqual([-40, 10, 60]);
    expect(animationRange({ id: "j", type: "revolute", value: 0, max: 1 })).toEqual([-Math.PI / 2, 1]);
    expect(animationRange({ id: "j", type: "rigid" })).toBeNull();
  });
});

describe("markers and the Joints folder", () => {
  const status: AssemblyStatus = {
    revision: 3,
    joints: [
      {
        id: "j1",
        type: "revolute",
        value: Math.PI / 4,
        at_limit: true,
        frame: { origin: [1, 2, 3], z: [0, 0, 1], x: [1, 0, 0] },
      },
      { id: "j2", type: "slider", value: 2, frame: { origin: [0, 0, 0], z: [1, 0, 0] } },
      { id: "j3", type: "rigid", frame: { origin: [0, 0, 0], z: [0, 0, 1] }, redundant: true },
    ],
  };
  const doc = { joints: JOINTS } as unknown as Document;

  it("marks neither a suppressed nor a hidden joint; one at a limit is marked so", () => {
    const markers = markerModels(doc, status, null, "j1");
    expect(markers.map((m) => [m.id, m.classes, m.label])).toEqual([
      ["j1", ["asm-joint", "t-revolute", "selected", "at-limit"], "Hinge 45.0°"],
    ]);
    expectClose(markers[0].frame.origin, [1, 2, 3]);
    const preview = {
      world: {},
      values: { j1: 0 },
      dofValues: {},
      atLimit: { j1: false },
      frames: { j1: at([9, 9, 9]) },
      previewJoint: null,
      untilRevision: null,
    };
    const moved = markerModels(doc, status, preview, null)[0];
    expect([moved.classes, moved.label]).toEqual([["asm-joint", "t-revolute"], "Hinge 0.0°"]);
    expectClose(moved.frame.origin, [9, 9, 9]);
  });

  it("ends marker lines 34 px from the projected origin", () => {
    const project = (p: Vec3) => ({ x: p[0] * 10, y: -p[1] * 10 });
    expect(screenEnd(project, [1, 1, 0], [0, 1, 0])).toEqual({ x: 10, y: -44 });
    expect(screenEnd(project, [1, 1, 0], [0, 0, 1])).toEqual({ x: 10, y: -10 });
  });

  it("lists every stored joint with its value, limit badge, problem and reference", () => {
    const rows = jointRows(doc, status, null, new Set(["o1/o4"]));
    expect(rows.map((r) => [r.name, r.value, r.atLimit, r.animatable, r.referenced, r.problem])).toEqual([
      ["Hinge", "45.0°", true, true, false, null],
      ["Rail", "2.00 mm", false, true, false, null],
      ["Lid", "", false, false, true, PROBLEM_TEXTS.redundant],
    ]);
    expect(rows[0].title).toBe("Revolute [… .. …]");
    expect(folderWarning(rows)).toEqual({
      mark: "· ⚠1",
      tooltip: "Lid: " + PROBLEM_TEXTS.redundant,
      label: "1 failed or over-constrained",
    });
    expect(folderWarning(rows.slice(0, 2))).toBeNull();
  });

  it.each([
    [0, false, ["edit", "rename", "animate", "suppress", "delete"]],
    [0, true, ["edit", "rename", "stop", "suppress", "delete"]],
    [1, false, ["edit", "rename", "unsuppress", "delete"]],
    [2, false, ["edit", "rename", "suppress", "delete"]],
  ])("the menu of joint %i (animating %s)", (index, animating, entries) => {
    expect(jointMenuEntries(JOINTS[index], animating)).toEqual(entries);
  });
});

describe("component commands", () => {
  const DOC: Document = {
    schema_version: 1,
    id: "d",
    components: [
      { id: "cA", name: "Arm" },
      { id: "cB", name: "Component3" },
    ],
    occurrences: [
      {
        id: "o1",
        component_id: "cA",
        name: "Arm 1",
        parent_component: null,
        transform: { kind: "quat", rotation: [1, 0, 0, 0], translation: [5, 0, 0] },
      },
      { id: "o2", component_id: "cB", name: "Pin", parent_component: "cA" },
      { id: "o3", component_id: "cB", name: "Pin 2", parent_component: "cA" },
      { id: "o4", component_id: "cA", name: "Arm 2", parent_component: null },
    ],
  };

  it.each([
    [[], "Component1"],
    [[{ id: "x", name: "Part" }], "Component2"],
    [DOC.components, "Component4"],
    [
      [
        { id: "x", name: "A" },
        { id: "y", name: "Component3" },
      ],
      "Component4",
    ],
  ])("names a new component after %j: %s", (components, name) => {
    expect(newComponentName({ components })).toBe(name);
  });

  it.each([
    ["Arm/Left 2", ["Arm_Left_2.sqlite"], "Arm_Left_2-2.sqlite"],
    ["Arm/Left 2", ["Arm_Left_2.sqlite", "Arm_Left_2-2.sqlite"], "Arm_Left_2-3.sqlite"],
    ["Bügel v1.2", [], "Bügel_v1.2.sqlite"],
    ["***", [], "_.sqlite"],
    ["", [], "component.sqlite"],
  ])("externalises %j among %j as %s", (name, taken, file) => {
    expect(externalFileName(name, new Set(taken))).toBe(file);
  });

  it.each([
    ["/parts/bracket.talvo", "bracket"],
    ["C:\\parts\\Frame.SQLITE", "Frame"],
    ["/parts/readme.txt", "readme.txt"],
    ["/parts/.kelda", "Linked"],
  ])("names an inserted %s as %s", (path, name) => {
    expect(insertedName(path)).toBe(name);
  });

  it("makes a component from the selected root bodies' features", () => {
    const metas = [
      { id: "f1/body", feature_id: "f1", kind: undefined },
      { id: "f2/body@o1", feature_id: "f2", occurrence_id: "o1" },
      { id: "sk", feature_id: "s", kind: "sketch" },
    ] as BodyMeta[];
    const pick = (bodyId: string) => ({ bodyId, kind: "body" as const, name: bodyId });
    expect(newComponentOp(DOC, [pick("f1/body"), pick("sk")], metas, "cA")).toEqual({
      op: {
        op: "component.create",
        name: "Component4",
        place: true,
        grounded: false,
        features: ["f1"],
        parent: "cA",
      },
      clearsSelection: true,
    });
    expect(newComponentOp(DOC, [pick("f2/body@o1")], metas, null)).toMatchObject({
      info: expect.stringContaining("belong to a component"),
    });
    expect(newComponentOp({ ...DOC, occurrences: [] }, [], metas, null)).toEqual({
      op: { op: "component.create", name: "Component4", place: true, grounded: true, parent: null },
      clearsSelection: false,
    });
    expect(newComponentOp({ ...DOC, component_model: 1 }, [pick("f1/body")], metas, null)).toEqual({
      op: {
        op: "component.create",
        name: "Component4",
        bodies: [{ feature_id: "f1", role: "body", kind: "body" }],
        place: true,
        grounded: false,
      },
      clearsSelection: false,
    });
    expect(newComponentOp({ ...DOC, component_model: 1 }, [], metas, null)).toEqual({
      info: "Select bodies that are not part of a component yet",
    });
  });

  it("places a new instance beside the occurrence: along X at the root, along Y below it", () => {
    const bodies = [{ meta: { id: "b", occurrence_id: "o1" } as BodyMeta, positions: [0, 0, 0, 25, 0, 0] }];
    expect(newInstanceOp(DOC, "o1", bodies)).toMatchObject({
      op: "component.add_occurrence",
      component_id: "cA",
      transform: { kind: "quat", rotation: [1, 0, 0, 0], translation: [40, 0, 0] },
    });
    expect(newInstanceOp(DOC, "o1/o2", bodies)?.transform).toEqual({
      kind: "quat",
      rotation: [1, 0, 0, 0],
      translation: [0, 50, 0],
    });
  });

  it("deletes an occurrence while its component has others, else the component", () => {
    expect(deleteOp(DOC, "o1/o2")).toEqual({
      op: "component.delete_occurrence",
      occurrence_id: "o2",
      cascade: true,
    });
    const single = { ...DOC, occurrences: DOC.occurrences!.filter((o) => o.id !== "o3") };
    expect(deleteOp(single, "o1/o2")).toEqual({ op: "component.delete", component_id: "cB", cascade: true });
  });

  it("isolates an occurrence: the other roots and its siblings on the way are hidden", () => {
    expect(isolateTargets(DOC, "o1/o2")).toEqual(["occurrence:o1/o3", "occurrence:o4"]);
    expect(isolateTargets(DOC, "o4")).toEqual(["occurrence:o1"]);
  });
});
