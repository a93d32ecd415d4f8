import { describe, expect, it } from "vitest";
import {
  addPoint,
  axisArrows,
  axisDragTarget,
  freeDragTarget,
  LatestQueue,
  previewSolve,
  releaseDrag,
  addPointButton,
  clickSelect,
  deletePoints,
  dofText,
  drawClick,
  finishDrawing,
  fromSelection,
  handleLabel,
  nextId,
  placeOnPlane,
  planeNormal,
  withSolvedPositions,
  drawAnchor,
  placementOf,
  shownPosition,
  sketch3dInputs,
  withDrag,
  type DrawState,
  type Sketch3dInputs,
} from "./sketch3d";

const empty = (): Sketch3dInputs => ({ type: "sketch3d", points: [], curves: [], constraints: [] });
const withPoints = (...coords: [number, number, number][]) =>
  coords.reduce((inputs, at) => addPoint(inputs, at).inputs, empty());

describe("3D sketch ids", () => {
  it("takes the smallest free number after the prefix", () => {
    const inputs: Sketch3dInputs = {
      ...empty(),
      points: [
        { id: "p1", x: 0, y: 0, z: 0 },
        { id: "p3", x: 0, y: 0, z: 0 },
      ],
      curves: [{ type: "line", id: "l2", start: "p1", end: "p3" }],
      constraints: [{ type: "fix", id: "p2", point: "p1" }],
    };
    expect(nextId(inputs, "point")).toBe("p4");
    expect(nextId(inputs, "line")).toBe("l1");
    expect(nextId(inputs, "constraint")).toBe("k1");
  });

  it("adds held points with their constraint, coordinates rounded to 1e-6", () => {
    const { inputs, id } = addPoint(empty(), [1.23456789, 0, -0.0000001], { kind: "vertex", to: [1, 2, 3] });
    expect(id).toBe("p1");
    expect(inputs.points).toEqual([{ id: "p1", x: 1.234568, y: 0, z: 0 }]);
    expect(inputs.constraints).toEqual([{ type: "fix", id: "k1", point: "p1", to: [1, 2, 3] }]);
    const onFace = addPoint(inputs, [0, 0, 5], { kind: "face", face: "f7", position: [0, 0, 5] }).inputs;
    expect(onFace.constraints[1]).toEqual({
      type: "on_surface",
      id: "k2",
      point: "p2",
      surface: { kind: "face", face: "f7", position: [0, 0, 5] },
    });
    expect(addPointButton(onFace).points.at(-1)).toEqual({ id: "p3", x: 10, y: 0, z: 5 });
    expect(addPointButton(empty()).points).toEqual([{ id: "p1", x: 0, y: 0, z: 0 }]);
  });
});

describe("3D sketch delete", () => {
  it("removes the points, the curves using them and every constraint naming either", () => {
    let inputs = withPoints([0, 0, 0], [1, 0, 0], [2, 0, 0]);
    inputs = fromSelection(inputs, "line", ["p1", "p2"]);
    inputs = fromSelection(inputs, "line", ["p2", "p3"]);
    inputs = fromSelection(inputs, "coincident", ["p2", "p3"]);
    inputs = {
      ...inputs,
      constraints: [...inputs.constraints, { type: "parallel_axis", id: "k9", line: "l1", axis: "x" }],
    };
    const after = deletePoints(inputs, ["p1"]);
    expect(after.points.map((p) => p.id)).toEqual(["p2", "p3"]);
    expect(after.curves.map((c) => c.id)).toEqual(["l2"]);
    expect(after.constraints.map((c) => c.id)).toEqual(["k1"]);
  });
});

describe("from the selected points", () => {
  it("stores a distance as the current one and builds curves in selection order", () => {
    const inputs = withPoints([0, 0, 0], [0, 3, 0], [4, 0, 0]);
    expect(fromSelection(inputs, "distance", ["p1", "p2"]).constraints).toEqual([
      { type: "distance", id: "k1", a: "p1", b: "p2", value: "3 mm" },
    ]);
    expect(fromSelection(inputs, "arc", ["p3", "p1", "p2"]).curves).toEqual([
      { type: "arc", id: "a1", start: "p3", via: "p1", end: "p2" },
    ]);
    expect(fromSelection(inputs, "arc", ["p1", "p2"])).toBe(inputs);
    expect(fromSelection(inputs, "fix", ["p1", "p3"]).constraints.map((k) => [k.id, k.point])).toEqual([
      ["k1", "p1"],
      ["k2", "p3"],
    ]);
  });

  it("writes the solved positions back", () => {
    const inputs = withPoints([0, 0, 0], [1, 1, 1]);
    expect(withSolvedPositions(inputs, { p2: [5, 5, 5.00000049] }).points[1]).toEqual({
      id: "p2",
      x: 5,
      y: 5,
      z: 5,
    });
  });
});

describe("3D sketch drawing", () => {
  const click = (inputs: Sketch3dInputs, state: DrawState, at: [number, number, number] | string) => {
    const r = drawClick(inputs, state, typeof at === "string" ? { existing: at } : { at, hold: null });
    return { inputs: r.inputs, state: { ...state, chain: r.chain } };
  };

  it("draws two lines sharing the middle point from three clicks; Escape ends, a second Escape turns off", () => {
    let s = { inputs: empty(), state: { tool: "line", chain: [] } as DrawState };
    for (const at of [
      [0, 0, 0],
      [10, 0, 0],
      [10, 10, 0],
    ] as [number, number, number][])
      s = click(s.inputs, s.state, at);
    expect(s.inputs.curves).toEqual([
      { type: "line", id: "l1", start: "p1", end: "p2" },
      { type: "line", id: "l2", start: "p2", end: "p3" },
    ]);
    const first = finishDrawing(s.inputs, s.state, "Escape");
    expect(first).toMatchObject({ chain: [], toolOff: false });
    expect(finishDrawing(first.inputs, { ...s.state, chain: [] }, "Escape").toolOff).toBe(true);
  });

  it("adds a handle clicked twice in a row once to an arc", () => {
    let s = {
      inputs: withPoints([0, 0, 0], [1, 1, 0], [2, 0, 0]),
      state: { tool: "arc", chain: [] } as DrawState,
    };
    for (const id of ["p1", "p1", "p2", "p3"]) s = click(s.inputs, s.state, id);
    expect(s.inputs.curves).toEqual([{ type: "arc", id: "a1", start: "p1", via: "p2", end: "p3" }]);
    expect(s.state.chain).toEqual(["p3"]);
  });

  it("makes a spline from the chain on Enter", () => {
    let s = { inputs: empty(), state: { tool: "spline", chain: [] } as DrawState };
    s = click(s.inputs, s.state, [0, 0, 0]);
    s = click(s.inputs, s.state, [1, 0, 0]);
    s = click(s.inputs, s.state, [2, 1, 0]);
    expect(finishDrawing(s.inputs, s.state, "Enter").inputs.curves).toEqual([
      { type: "spline", id: "s1", points: ["p1", "p2", "p3"], closed: false },
    ]);
  });

  it("places on the working plane through the anchor, never behind the camera", () => {
    const ray = {
      origin: [0.4, 0.2, 50] as [number, number, number],
      direction: [0, 0, -1] as [number, number, number],
    };
    expect(placeOnPlane(ray, [0, 0, 5], planeNormal("XY", [0, 0, 1]))).toEqual([0, 0, 5]);
    expect(placeOnPlane(ray, [0, 0, 60], [0, 0, 1])).toBeNull();
    expect(planeNormal("view", [0.2, -0.9, 0.3])).toEqual([0, 1, 0]);
  });
});

describe("3D sketch selection and texts", () => {
  it("selects on click, toggles with modifiers, clears when clicking the only selected", () => {
    expect(clickSelect(["p1"], "p2", false)).toEqual(["p2"]);
    expect(clickSelect(["p1"], "p1", false)).toEqual([]);
    expect(clickSelect(["p1"], "p2", true)).toEqual(["p1", "p2"]);
    expect(clickSelect(["p1", "p2"], "p1", true)).toEqual(["p2"]);
    expect(handleLabel("p2", ["p1", "p2"])).toBe("p2 (2)");
    expect(handleLabel("p2", ["p2"])).toBe("p2");
  });

  it("says how many degrees of freedom are left and where", () => {
    expect(dofText(0, [])).toBe("Fully constrained");
    expect(dofText(1, ["p2"])).toBe("1 degree of freedom; under-constrained: p2");
    expect(dofText(4, ["p1", "p3"])).toBe("4 degrees of freedom; under-constrained: p1, p3");
  });
});

describe("3D sketch dragging", () => {
  it("drags freely in the plane facing the camera and along an axis keeping the grab offset", () => {
    const ray = {
      origin: [3, 4, 100] as [number, number, number],
      direction: [0, 0, -1] as [number, number, number],
    };
    expect(freeDragTarget(ray, [0, 0, 10], [0, 0, -1])).toEqual([3, 4, 10]);
    const press = {
      origin: [1, 0, 100] as [number, number, number],
      direction: [0, 0, -1] as [number, number, number],
    };
    const now = {
      origin: [6, 7, 100] as [number, number, number],
      direction: [0, 0, -1] as [number, number, number],
    };
    expect(axisDragTarget(now, press, [0, 0, 0], [1, 0, 0])).toEqual([5, 0, 0]);
  });

  it("draws the axis arrows that do not point at the viewer", () => {
    // Looking down z: x right, y up on screen, z towards the viewer.
    const project = (w: [number, number, number]): [number, number] => [100 + w[0], 100 - w[1] + 0.01 * w[2]];
    expect(axisArrows(project, [0, 0, 0], 10)).toEqual([
      { axis: "x", tip: [156, 100] },
      { axis: "y", tip: [100, 44] },
    ]);
  });

  it("writes every solved position after a drag, or only the dragged point without a solve", () => {
    const inputs = {
      ...withPoints([0, 0, 0], [1, 1, 1]),
      drag: { point: "p1", to: [9, 9, 9] as [number, number, number] },
    };
    const solved = releaseDrag(inputs, { point: "p1", to: [9, 9, 9] }, { p1: [8, 8, 8], p2: [2, 2, 2] });
    expect(solved.points.map((p) => [p.x, p.y, p.z])).toEqual([
      [8, 8, 8],
      [2, 2, 2],
    ]);
    expect(solved.drag).toBeUndefined();
    const unsolved = releaseDrag(inputs, { point: "p1", to: [9, 9, 9] }, null);
    expect(unsolved.points.map((p) => p.x)).toEqual([9, 1]);
  });

  it("previews the latest value only, one at a time, and survives failures", async () => {
    const seen: number[] = [];
    let release: () => void = () => undefined;
    const queue = new LatestQueue<number>((v) => {
      seen.push(v);
      return new Promise<void>(
        (resolve, reject) => (release = v === 2 ? () => reject(new Error("x")) : resolve),
      );
    });
    queue.push(1);
    queue.push(2);
    queue.push(3);
    expect(seen).toEqual([1]);
    release();
    await Promise.resolve();
    await Promise.resolve();
    expect(seen).toEqual([1, 3]);
    release();
    await queue.idle();
    expect(seen).toEqual([1, 3]);
  });
});

describe("3D sketch preview", () => {
  it("reads solved positions from named vertices and the DOF from the curve body", () => {
    const bodies = [
      {
        meta: {
          id: "f1/curve",
          vertices: [
            { name: "f1/entity:p1", index: 1 },
            { name: "f2/entity:p1", index: 0 },
          ],
          sketch3d: { dof: 3, free: ["p1"] },
        },
        vertexPoints: new Float32Array([9, 9, 9, 1, 2, 3]),
      },
    ];
    expect(previewSolve("f1", bodies)).toEqual({ solved: { p1: [1, 2, 3] }, dof: 3, free: ["p1"] });
    expect(previewSolve("f3", bodies)).toEqual({ solved: {}, dof: null, free: [] });
  });
});

describe("3D sketch inside the feature dialog", () => {
  it("reads the dialog's inputs with missing lists empty and without a drag", () => {
    expect(sketch3dInputs({ type: "sketch3d", points: null, drag: null, note: 1 })).toEqual({
      type: "sketch3d",
      points: [],
      curves: [],
      constraints: [],
      note: 1,
    });
  });

  it("adds a drag only to what it previews", () => {
    const inputs = withPoints([0, 0, 0]);
    const dragged = withDrag(inputs, { point: "p1", to: [1, 2, 3] });
    expect(dragged.drag).toEqual({ point: "p1", to: [1, 2, 3] });
    expect(inputs.drag).toBeUndefined();
    expect("drag" in withDrag(dragged, null)).toBe(false);
  });

  it("draws a point at its drag target, else its solved position, else where it is stored", () => {
    const p = { id: "p1", x: 1, y: 1, z: 1 };
    expect(shownPosition(p, { point: "p1", to: [5, 5, 5] }, { p1: [2, 2, 2] })).toEqual([5, 5, 5]);
    expect(shownPosition(p, { point: "p2", to: [5, 5, 5] }, { p1: [2, 2, 2] })).toEqual([2, 2, 2]);
    expect(shownPosition(p, null, {})).toEqual([1, 1, 1]);
  });

  it.each([
    ["the chain's last point", ["p2"], ["p1"], [10, 0, 0]],
    ["the last selected point", [], ["p2", "p1"], [0, 0, 0]],
    ["the origin", [], [], [0, 0, 0]],
  ])("anchors the working plane at %s", (_, chain, selected, at) => {
    const inputs = withPoints([0, 0, 0], [10, 0, 0]);
    expect(drawAnchor(inputs, chain, selected, {})).toEqual(at);
  });

  it("holds a new point by what the click landed on", () => {
    expect(placementOf({ kind: "vertex", at: [1.0000001, 2, 3] })).toEqual({
      at: [1.0000001, 2, 3],
      hold: { kind: "vertex", to: [1, 2, 3] },
    });
    const face = { feature_id: "b1", role: "face:0", kind: "face" };
    expect(placementOf({ kind: "face", face, at: [0, 0, 5] })).toEqual({
      at: [0, 0, 5],
      hold: { kind: "face", face, position: [0, 0, 5] },
    });
    expect(placementOf({ kind: "space", onPlane: [4, 5, 0] })).toEqual({ at: [4, 5, 0], hold: null });
    expect(placementOf({ kind: "space", onPlane: null })).toBeNull();
  });
});
