import { describe, expect, it } from "vitest";
import { Box3, Vector3 } from "three";
import { decodeQovr, encodeQovr, type QovrMesh } from "../mesh/qovr";
import { boxWithHole, cylinder, demoBodies } from "../mesh/demoBodies";
import { ViewportController } from "./controller";
import type { BodiesRole, CameraRole, FramesRole, InputRole, LayersRole, LooksRole, PickRole } from "./index";
import { fakeHost, manualFrames } from "./testing";

const IDENTITY_AT = (x: number) => [1, 0, 0, x, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

function controller() {
  const { host, canvas } = fakeHost();
  const frames = manualFrames();
  const c = new ViewportController(host, { createRenderer: () => null, ...frames, now: () => 0 });
  return { c, canvas, frames };
}

/** The box, and copies of it placed along X as instances of one body. */
function boxes(copies: number, ids = ["box"]): QovrMesh {
  const box = boxWithHole();
  const bodies = [{ ...box, meta: { ...box.meta, id: ids[0] } }];
  for (let i = 1; i <= copies; i++)
    bodies.push({
      meta: {
        ...box.meta,
        id: `copy${i}`,
        instance_of: ids[0],
        instance_matrix: IDENTITY_AT(100 * i),
        faces: [],
        edges: [],
        vertices: [],
      },
      positions: [],
      normals: [],
      indices: [],
    } as never);
  return decodeQovr(encodeQovr(bodies));
}

describe("viewport roles", () => {
  it("are each answered by the controller, the tool flag reaching the canvas input", () => {
    const { c, canvas, frames } = controller();
    const demo = decodeQovr(encodeQovr(demoBodies()));
    // One call per role, each through a member the role's own file implements.
    const bodies: BodiesRole = c;
    const camera: CameraRole = c;
    const layers: LayersRole = c;
    const looks: LooksRole = c;
    const picks: PickRole = c;
    const drawn: FramesRole = c;
    const input: InputRole = c;
    bodies.setMesh(demo, { revision: 1, fit: true });
    const id = demo.bodies[0].meta.id;
    looks.setVisibility(id, false);
    expect(looks.hiddenBodies()).toEqual([id]);
    expect(bodies.bodyVisible(id)).toBe(false);
    layers.setAnalysis({ mode: "zebra", direction: [0, 0, 1] });
    expect(canvas.dataset.analysis).toBe("zebra");
    expect(camera.getProjection()).toBe("perspective");
    camera.toggleProjection();
    expect(camera.getProjection()).toBe("orthographic");
    expect(camera.size()).toEqual({ width: 800, height: 600 });
    expect(picks.getPickHandler()).toBeNull();
    let rendered = 0;
    const stop = drawn.onRender(() => rendered++);
    drawn.requestRender();
    frames.flush();
    stop();
    expect(rendered).toBeGreaterThan(0);
    input.toolActive = true;
    expect(c.toolActive).toBe(true);
    expect(input.canvas).toBe(canvas);
  });
});

describe("viewport controller without a renderer", () => {
  it("keeps unchanged bodies and reports what it reused, made and removed", () => {
    const { c, canvas } = controller();
    const demo = decodeQovr(encodeQovr(demoBodies()));
    expect(c.setMesh(demo, { revision: 3 })).toEqual({ reused: 0, created: 3, removed: 0 });
    expect(canvas.dataset.meshLoaded).toBe("true");
    expect(canvas.dataset.revision).toBe("3");
    const again = decodeQovr(encodeQovr(demoBodies().slice(0, 2)));
    expect(c.setMesh(again)).toEqual({ reused: 2, created: 0, removed: 1 });
    expect(c.bodyIds()).toEqual(demo.bodies.slice(0, 2).map((b) => b.meta.id));
    expect(c.setMesh({ version: 1, bodies: [] })).toEqual({ reused: 0, created: 0, removed: 2 });
    expect(canvas.dataset.meshLoaded).toBe("false");
  });

  it("lets placed copies share one geometry entry, freed with the last holder", () => {
    const { c } = controller();
    c.setMesh(boxes(2));
    expect(c.instancingStats()).toMatchObject({ batches: 1, batched: 3, cacheEntries: 1, own: 0 });
    c.setMesh(boxes(1));
    expect(c.instancingStats()).toMatchObject({ batches: 1, batched: 2, cacheEntries: 1 });
    c.setMesh({ version: 1, bodies: [] });
    expect(c.instancingStats()).toMatchObject({ batches: 0, cacheEntries: 0 });
  });

  it("draws a lone body alone, and a selected body leaves its batch until deselected", () => {
    const { c } = controller();
    c.setMesh(boxes(0));
    expect(c.instancingStats()).toMatchObject({ batches: 0, own: 1 });
    c.setMesh(boxes(2));
    expect(c.batchedBodies()).toEqual(["box", "copy1", "copy2"]);
    c.setSelectionState([{ bodyId: "copy1", kind: "face", name: c.bodyMeta("copy1")!.faces[0].name }], null);
    expect(c.batchedBodies()).toEqual(["box", "copy2"]);
    expect(c.bodyView("copy1")!.built).toBe(true);
    c.setSelectionState([], null);
    expect(c.batchedBodies()).toEqual(["box", "copy1", "copy2"]);
    // Batching off: everybody draws alone.
    c.setBatching(false);
    expect(c.instancingStats()).toMatchObject({ batches: 0, own: 3 });
  });

  it("ignores highlights naming entities a body lacks", () => {
    const { c } = controller();
    c.setMesh(decodeQovr(encodeQovr([cylinder()])));
    const id = c.bodyIds()[0];
    c.highlight([
      { bodyId: id, kind: "face", name: "no such face" },
      { bodyId: "ghost", kind: "body", name: "" },
    ]);
    expect(c.bodyView(id)!.states.faces.size).toBe(0);
    c.highlight([c.bodyMeta(id)!.faces[0].name]);
    expect([...c.bodyView(id)!.states.faces]).toEqual([[0, 2]]);
  });

  it("hides a base body under a removed preview and shows it again when the preview clears", () => {
    const { c, canvas } = controller();
    const demo = decodeQovr(encodeQovr(demoBodies()));
    c.setMesh(demo);
    const id = demo.bodies[0].meta.id;
    const removed = decodeQovr(
      encodeQovr([{ ...demoBodies()[0], meta: { ...demoBodies()[0].meta, preview: "removed" } }]),
    );
    c.setPreview(removed);
    expect(c.bodyVisible(id)).toBe(false);
    expect(canvas.dataset.preview).toBe("0");
    c.setPreview(null);
    expect(c.bodyVisible(id)).toBe(true);
    expect(canvas.dataset.preview).toBe("off");
  });

  it("sizes the ground grid from the bodies and keeps the scene sphere when they go", () => {
    const { c } = controller();
    c.setMesh(decodeQovr(encodeQovr(demoBodies())));
    const radius = c.rig.sceneRadius;
    expect(radius).toBeGreaterThan(10);
    c.setMesh({ version: 1, bodies: [] });
    expect(c.rig.sceneRadius).toBe(radius);
  });

  it("keeps the newest 50 view changes and fits at once on the first mesh", () => {
    const { c, canvas } = controller();
    c.setMesh(decodeQovr(encodeQovr(demoBodies())));
    expect(c.viewHistoryLength()).toBe(1);
    for (let i = 0; i < 51; i++) c.setView(i % 2 ? "top" : "front");
    expect(c.viewHistoryLength()).toBe(50);
    expect(canvas.dataset.viewHistory).toBe("50");
  });

  it("looks down -Z from the top and along -Y from the view cube's front cell", () => {
    const { c } = controller();
    c.setMesh(decodeQovr(encodeQovr(demoBodies())));
    c.setView("top");
    c.rig.step(1e9);
    expect(c.getCameraState().direction.map((v) => Math.round(v * 1e9) / 1e9)).toEqual([0, 0, 1]);
    expect(c.getCameraState().up[1]).toBeCloseTo(1, 9);
    c.toggleProjection();
    expect(c.getProjection()).toBe("orthographic");
  });

  it("sets the section and display data keys", () => {
    const { c, canvas } = controller();
    c.setMesh(decodeQovr(encodeQovr(demoBodies())));
    c.setSectionPlane({ origin: [0, 0, 5], normal: [0, 0, 1] });
    expect(canvas.dataset.section).toBe("on");
    // A normal shorter than 1e-12 cuts nothing.
    c.setSectionPlane({ origin: [0, 0, 5], normal: [0, 0, 1e-13] });
    expect(canvas.dataset.section).toBe("off");
    c.setDisplay({ style: "wireframe", hiddenEdges: true });
    expect([canvas.dataset.displayStyle, canvas.dataset.hiddenEdges]).toEqual(["wireframe", "true"]);
  });
});

describe("screen projector", () => {
  it("projects many points as `project` does, in both projections", () => {
    const { c } = controller();
    c.setMesh(decodeQovr(encodeQovr(demoBodies())));
    const points = [
      [0, 0, 0],
      [40, -25, 10],
      [-120, 60, 35],
    ];
    for (const projection of ["perspective", "orthographic"] as const) {
      c.setProjection(projection);
      const projector = c.screenProjector();
      for (const p of points) {
        const one = c.project(p);
        const many = projector.project(p);
        expect(many.x).toBeCloseTo(one.x, 6);
        expect(many.y).toBeCloseTo(one.y, 6);
        expect(many.behind).toBe(false);
      }
    }
    c.setProjection("perspective");
    const eye = c.getCameraState().position;
    const beyond = eye.map((v, i) => v + (v - c.getCameraState().target[i]));
    expect(c.screenProjector().project(beyond).behind).toBe(true);
  });
});

describe("callbacks taken by registration", () => {
  it("fits the registered selection box, and everything once the registration is removed", () => {
    const { c } = controller();
    c.setMesh(decodeQovr(encodeQovr(demoBodies())));
    const remove = c.provideSelectionBox(() => new Box3(new Vector3(10, 20, 30), new Vector3(12, 22, 32)));
    c.fitSelection(false);
    c.rig.step(1e9);
    expect(c.getCameraState().target).toEqual([11, 21, 31]);
    remove();
    c.fitSelection(false);
    c.rig.step(1e9);
    expect(c.getCameraState().target).toEqual(c.visibleBox().getCenter(new Vector3()).toArray());
  });

  it("fits a shown result surface while the bodies are hidden, and the bodies once it goes", () => {
    const { c } = controller();
    c.setMesh(decodeQovr(encodeQovr(demoBodies())));
    for (const id of c.bodyIds()) c.setVisibility(id, false);
    // One triangle far from the bodies: [1000, 1010] x [2000, 2020] x [-10, 10].
    const surface = {
      key: "result:job-1",
      nodes: Float32Array.of(1000, 2000, -10, 1010, 2000, 10, 1000, 2020, 0),
      tris: Uint32Array.of(0, 1, 2),
      disp: null,
      scale: 0,
      animate: false,
      edges: false,
      ghost: false,
    };
    c.setFea({ markers: [], emphasis: null, dim: false, surface });
    c.fit(false);
    c.rig.step(1e9);
    expect(c.getCameraState().target).toEqual([1005, 2010, 0]);
    c.setFea(null);
    for (const id of c.bodyIds()) c.setVisibility(id, true);
    c.fit(false);
    c.rig.step(1e9);
    expect(c.getCameraState().target).toEqual(c.visibleBox().getCenter(new Vector3()).toArray());
  });

  it("sends clicks to the selection attached last, even after an earlier one detaches", () => {
    const { host, pointer } = fakeHost();
    const c = new ViewportController(host, { createRenderer: () => null, ...manualFrames(), now: () => 0 });
    const cleared: string[] = [];
    const selection = (name: string) => ({ select() {}, clear: () => cleared.push(name), setHover() {} });
    const click = () => {
      pointer("pointerdown", 10, 10);
      pointer("pointerup", 10, 10);
    };
    const detachFirst = c.attachSelection(selection("first"));
    const detachSecond = c.attachSelection(selection("second"));
    detachFirst();
    click();
    expect(cleared).toEqual(["second"]);
    detachSecond();
    click();
    expect(cleared).toEqual(["second"]);
  });
});
