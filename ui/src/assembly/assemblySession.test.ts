import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { RpcError } from "../backend";
import type { BodyMeta, QovrBody, QovrMesh } from "../mesh/qovr";
import type { Document } from "../schema";
import { initialRegistry, useInputRegistry, selectionState } from "../selection";
import { assistantState } from "../assistant/assistantStore";
import { initialDocFields, mainState } from "../store";
import { AssemblySession } from "./assemblySession";
import { assemblyState, initialAssemblyState } from "./assemblyStore";
import { translation } from "./matrix";
import { FakeViewport, ScriptedAssemblyHost, settle } from "./testing";

/** A 2 x 2 square face centred on the axis at height z, facing up. */
function plate(id: string, occurrence: string, face: string, z: number, transform?: number[]): QovrBody {
  const meta = {
    id,
    name: id,
    feature_id: face.split("/")[0],
    color: [1, 1, 1, 1],
    faces: [{ name: face, tri_start: 0, tri_count: 2 }],
    edges: [],
    vertices: [],
    occurrence_id: occurrence,
    ...(transform ? { transform } : {}),
  } as BodyMeta;
  return {
    meta,
    positions: new Float32Array([-1, -1, z, 1, -1, z, 1, 1, z, -1, 1, z]),
    normals: new Float32Array(12),
    indices: new Uint32Array([0, 1, 2, 0, 2, 3]),
    edgePoints: new Float32Array(),
    vertexPoints: new Float32Array(),
    hash: "h" + id,
  };
}

const DOC: Document = {
  schema_version: 1,
  id: "d1",
  name: "Arm",
  revision: 4,
  components: [
    { id: "cA", name: "Base" },
    { id: "cB", name: "Arm/Left 2" },
  ],
  occurrences: [
    { id: "o1", component_id: "cA", name: "Base 1", grounded: true },
    { id: "o2", component_id: "cB", name: "Arm 1" },
  ],
  joints: [
    {
      id: "j1",
      name: "Hinge",
      a: { occurrence_id: "o1", geometry: { feature_id: "f1", role: "top", kind: "face" } },
      b: { occurrence_id: "o2", geometry: { feature_id: "f2", role: "bottom", kind: "face" } },
      motion: { type: "slider", axis: "Z", distance: "10", min: null, max: null, rest: null },
    },
  ],
};

const MESH: QovrMesh = {
  version: 1,
  bodies: [plate("B1", "o1", "f1/top", 10), plate("B2", "o2", "f2/bottom", 0, translation(0, 0, 0))],
};

let host: ScriptedAssemblyHost;
let view: FakeViewport;
let session: AssemblySession;

beforeEach(() => {
  mainState().set({
    ...initialDocFields("doc-1"),
    document: DOC,
    revision: 4,
    qovr: MESH,
    meshRevision: 4,
    workspace: "Assembly",
    toasts: [],
  });
  assemblyState().set(initialAssemblyState());
  useInputRegistry.setState(initialRegistry());
  assistantState().set({ branchView: null });
  selectionState().clear();
  host = new ScriptedAssemblyHost();
  view = new FakeViewport();
  let clock = 0;
  session = new AssemblySession({
    host: () => host,
    viewport: () => view,
    now: () => (clock += 5),
    wait: () => Promise.resolve(),
  });
});

afterEach(() => session.stop());

const toasts = () => mainState().toasts.map((t) => [t.kind, t.text]);
const dragAnswer = (z: number, extra: Record<string, unknown> = {}) => ({
  matrices: { o2: translation(0, 0, z) },
  ...extra,
});

describe("dragging", () => {
  beforeEach(() => {
    session.setDragMode(true);
    view.hit = { bodyId: "B2", point: { x: 0, y: 0, z: 0 } };
  });

  it("sends a step, notes the next target while it runs and sends the latest after it", async () => {
    host.answer("assembly.drag", (p) => dragAnswer((p.target as number[])[0]));
    host.hold("assembly.drag");
    expect(session.drag.begin(0, 0)).toBe(true);
    expect(assemblyState().dragging).toBe("o2");
    session.drag.move(1, 0);
    session.drag.move(2, 0);
    session.drag.move(3, 0);
    expect(host.sent("assembly.drag")).toHaveLength(1);
    host.release("assembly.drag");
    await settle();
    const sent = host.sent("assembly.drag");
    expect(sent.map((p) => [p.target, p.continue_drag, p.moved_only])).toEqual([
      [[1, 0, 0], false, true],
      [[3, 0, 0], true, true],
    ]);
    expect(sent[0]).toMatchObject({ doc_id: "doc-1", occurrence_id: "o2", point: [0, 0, 0] });
    host.release("assembly.drag");
    await settle();
    expect(assemblyState().steps).toBe(2);
    expect(view.matrices.get("B2")).toEqual(translation(0, 0, 3));
  });

  it("sends no drag end for a release where the press was", async () => {
    session.drag.begin(0, 0);
    await session.drag.end();
    expect(host.sent("assembly.drag_end")).toEqual([]);
    expect(assemblyState().dragging).toBeNull();
  });

  it("keeps the preview until the mesh of the answered revision, and drops an answer that comes after the release", async () => {
    host.answer("assembly.drag", dragAnswer(7, { contacts: [{ a: "o1", b: "o2" }] }));
    host.answer("assembly.drag_end", { revision: 6, moved: ["o2"] });
    session.drag.begin(0, 0);
    session.drag.move(0, 5);
    await settle();
    expect(assemblyState().preview?.world).toEqual({ o2: translation(0, 0, 7) });
    expect(useInputRegistry.getState().extra["assembly:contacts"]?.[0].refs.map((r) => r.bodyId)).toEqual([
      "B1",
      "B2",
    ]);
    // A step still under way when the pointer comes up.
    host.hold("assembly.drag");
    session.drag.move(0, 9);
    await session.drag.end();
    host.release("assembly.drag");
    await settle();
    expect(host.sent("assembly.drag_end")).toEqual([
      { doc_id: "doc-1", occurrence_id: "o2", point: [0, 0, 0], target: [0, 0, 9] },
    ]);
    expect(assemblyState().preview).toMatchObject({ untilRevision: 6, world: { o2: translation(0, 0, 7) } });
    expect(host.refreshes).toBe(1);
    // An older mesh leaves it on the new bodies; the mesh of revision 6 ends it.
    view.matrices.clear();
    mainState().set({ meshRevision: 5 });
    session.meshShown();
    expect(view.matrices.get("B2")).toEqual(translation(0, 0, 7));
    mainState().set({ meshRevision: 6 });
    session.meshShown();
    expect(assemblyState().preview).toBeNull();
    expect(view.matrices.size).toBe(0);
    expect(useInputRegistry.getState().extra["assembly:contacts"]).toBeUndefined();
  });

  it("lays a live preview on the bodies of a new mesh at the viewport's next frame", async () => {
    session.start();
    host.answer("assembly.drag", dragAnswer(7));
    session.drag.begin(0, 0);
    session.drag.move(0, 5);
    await settle();
    // The viewport makes new bodies for the new mesh: their matrices are gone until the next frame.
    view.matrices.clear();
    mainState().set({ qovr: { ...MESH }, meshRevision: 5 });
    expect(view.matrices.size).toBe(0);
    view.frame();
    expect(view.matrices.get("B2")).toEqual(translation(0, 0, 7));
  });

  it("clears at once when the drag end moves nothing, and says why it failed", async () => {
    host.answer("assembly.drag", dragAnswer(7));
    host.answer("assembly.drag_end", { revision: 6, moved: [] });
    session.drag.begin(0, 0);
    session.drag.move(0, 5);
    await settle();
    await session.drag.end();
    expect(assemblyState().preview).toBeNull();
    host.answer("assembly.drag_end", new RpcError({ code: -32010, message: "blocked by a contact" }));
    session.drag.begin(0, 0);
    session.drag.move(0, 5);
    await settle();
    await session.drag.end();
    expect(toasts()).toEqual([["error", "Drag: blocked by a contact"]]);
    expect(assemblyState().preview).toBeNull();
  });

  it("drops a step answered after Escape, and a second pointer cancels", async () => {
    host.answer("assembly.drag", dragAnswer(7));
    host.hold("assembly.drag");
    session.drag.begin(0, 0);
    session.drag.move(0, 5);
    session.drag.cancel();
    host.release("assembly.drag");
    await settle();
    expect(assemblyState().preview).toBeNull();
    expect(assemblyState().steps).toBe(0);
    expect(session.drag.begin(0, 0)).toBe(true);
    expect(session.drag.begin(0, 0)).toBe(false);
    expect(assemblyState().dragging).toBeNull();
  });

  it("refuses a grounded occurrence with a toast", () => {
    view.hit = { bodyId: "B1", point: { x: 0, y: 0, z: 10 } };
    expect(session.drag.begin(0, 0)).toBe(false);
    expect(toasts()).toEqual([["info", "Base 1 is grounded"]]);
    expect(assemblyState().dragging).toBeNull();
  });

  it("carries a press on a moved body back to where the body is", () => {
    session.display.show({ ...emptyPreviewFor({ o2: translation(0, 0, 7) }) });
    view.hit = { bodyId: "B2", point: { x: 0, y: 0, z: 7 } };
    session.drag.begin(0, 0);
    host.answer("assembly.drag", dragAnswer(7));
    session.drag.move(0, 5);
    expect(host.sent("assembly.drag")[0].point).toEqual([0, 0, 0]);
  });
});

function emptyPreviewFor(world: Record<string, number[]>) {
  return {
    world,
    values: {},
    dofValues: {},
    atLimit: {},
    frames: {},
    previewJoint: null,
    untilRevision: null,
  };
}

describe("the joint dialog", () => {
  const pickA = { occurrenceId: "o1", bodyId: "B1", kind: "face" as const, name: "f1/top" };
  const pickB = { occurrenceId: "o2", bodyId: "B2", kind: "face" as const, name: "f2/bottom" };

  it("opens fresh, moves on to origin B and refuses both origins on one occurrence", () => {
    selectionState().setSelection([{ bodyId: "B1", kind: "face", name: "f1/top" }]);
    session.openJoint();
    expect(assemblyState().dialog).toMatchObject({
      editing: null,
      errors: [],
      draft: { type: "revolute", axis: "Z" },
    });
    expect(selectionState().selection).toEqual([]);
    expect(session.joints.pick("a", pickA)).toBe("b");
    expect(session.joints.pick("b", { ...pickB, occurrenceId: "o1" })).toBeNull();
    expect(assemblyState().dialog?.errors).toEqual(["Both origins are on the same component"]);
  });

  it("shows the backend's messages for a rejected preview and moves nothing", async () => {
    host.answer(
      "assembly.drag",
      new RpcError({
        code: -32010,
        message: "joint rejected",
        data: { errors: [{ code: "x", message: "axes do not meet" }] },
      }),
    );
    session.openJoint();
    session.joints.pick("a", pickA);
    session.joints.pick("b", pickB);
    await settle();
    expect(assemblyState().dialog?.errors).toEqual(["axes do not meet"]);
    expect(assemblyState().preview).toBeNull();
    expect(view.matrices.size).toBe(0);
    expect(host.sent("assembly.drag").at(-1)).toMatchObject({
      doc_id: "doc-1",
      occurrence_id: "o2",
      as_built: false,
      continue_drag: false,
      joint: { id: "", motion: { type: "revolute", axis: "Z" } },
    });
  });

  it("shows the page's own estimate where the backend has no preview", async () => {
    session.openJoint("slider");
    session.joints.pick("a", pickA);
    session.joints.pick("b", pickB);
    await settle();
    expect(view.matrices.get("B2")).toEqual(translation(0, 0, 10));
    session.joints.change({ ...assemblyState().dialog!.draft, value: "5" });
    await settle();
    expect(view.matrices.get("B2")).toEqual(translation(0, 0, 15));
    // An as-built joint keeps its placement: nothing is estimated.
    session.joints.close();
    session.openJoint("rigid", true);
    session.joints.pick("a", pickA);
    session.joints.pick("b", pickB);
    await settle();
    expect(view.matrices.size).toBe(0);
  });

  it("previews one request at a time, the latest draft last, and drops a stale answer", async () => {
    host.answer("assembly.drag", (p) =>
      dragAnswer(Number((p.joint as { motion: { angle: string } }).motion.angle)),
    );
    host.hold("assembly.drag");
    session.openJoint();
    session.joints.pick("a", pickA);
    session.joints.pick("b", pickB);
    const draft = assemblyState().dialog!.draft;
    session.joints.change({ ...draft, value: "1" });
    session.joints.change({ ...draft, value: "2" });
    expect(host.sent("assembly.drag")).toHaveLength(1);
    host.release("assembly.drag");
    await settle();
    // The first answer's draft is gone: it is not shown.
    expect(assemblyState().preview).toBeNull();
    expect(host.sent("assembly.drag")).toHaveLength(2);
    host.release("assembly.drag");
    await settle();
    expect(assemblyState().preview?.world).toEqual({ o2: translation(0, 0, 2) });
  });

  it("commits, selects the joint and keeps the preview until the mesh of its revision", async () => {
    host.answer("assembly.drag", dragAnswer(3));
    host.answer("assembly.status", { revision: 9, joints: [] });
    host.applied = (op) => ({
      ok: true,
      revision: 9,
      op: { ...op, joint: { ...(op.joint as object), id: "j7" } },
    });
    session.openJoint();
    session.joints.pick("a", pickA);
    session.joints.pick("b", pickB);
    await settle();
    expect(await session.joints.commit()).toBe(true);
    expect(host.ops.at(-1)).toMatchObject({ op: "joint.create", joint: { id: "", name: "" } });
    expect(assemblyState()).toMatchObject({
      dialog: null,
      selectedJoint: "j7",
      preview: { untilRevision: 9 },
    });
    await settle();
    expect(host.sent("assembly.status")).toEqual([{ doc_id: "doc-1" }]);
    mainState().set({ meshRevision: 9 });
    session.meshShown();
    expect(assemblyState().preview).toBeNull();
  });

  it("keeps the dialog open with the messages of a refused commit", async () => {
    host.applied = () => ({
      ok: false,
      revision: -1,
      errors: [{ code: "invalid_value", message: "bad axis" }],
    });
    session.openJoint();
    session.joints.pick("a", pickA);
    session.joints.pick("b", pickB);
    expect(await session.joints.commit()).toBe(false);
    expect(assemblyState().dialog).toMatchObject({ busy: false, errors: ["bad axis"] });
  });

  it("edits a stored joint at once, and renames and suppresses it without its solve state", async () => {
    host.answer("assembly.drag", dragAnswer(10));
    mainState().setWorkspace("Solid");
    session.joints.edit("j1");
    expect(mainState().workspace).toBe("Assembly");
    expect(assemblyState().dialog?.draft).toMatchObject({ type: "slider", value: "10", a: pickA, b: pickB });
    await settle();
    expect(host.sent("assembly.drag")[0]).toMatchObject({ replace_joint: "j1" });
    await session.joints.rename("j1", "  ");
    await session.joints.rename("j1", " Lift ");
    await session.joints.suppress("j1", true);
    expect(host.ops).toEqual([
      { op: "joint.edit", joint: { ...DOC.joints![0], name: "Lift" } },
      { op: "joint.edit", joint: { ...DOC.joints![0], suppressed: true } },
    ]);
    await session.joints.remove("j1");
    expect(assemblyState().dialog).toBeNull();
    expect(host.ops.at(-1)).toEqual({ op: "joint.delete", joint_id: "j1" });
  });
});

describe("the joint status and animation", () => {
  it("asks nothing for a document without occurrences", async () => {
    mainState().set({ document: { ...DOC, occurrences: [], revision: 4 } });
    await session.status.refresh();
    expect(host.requests).toEqual([]);
    expect(assemblyState()).toMatchObject({ status: null, statusRevision: 4, statusError: null });
  });

  it("asks once more for calls during a request and keeps no older answer", async () => {
    let revision = 5;
    host.answer("assembly.status", () => ({ revision: revision--, joints: [] }));
    host.hold("assembly.status");
    const first = session.status.refresh();
    void session.status.refresh();
    void session.status.refresh();
    host.release("assembly.status");
    await settle();
    host.release("assembly.status");
    await first;
    expect(host.sent("assembly.status")).toHaveLength(2);
    expect(assemblyState().statusRevision).toBe(5);
    host.hold("assembly.status", false);
    host.answer("assembly.status", new Error("status gone"));
    await session.status.refresh();
    expect(assemblyState().statusError).toBe("status gone");
  });

  it("names the viewed branch", async () => {
    host.answer("assembly.status", { revision: 1, joints: [] });
    assistantState().set({
      branchView: {
        sessionId: null,
        branch: "agent/a1",
        qovr: null,
        revision: 3,
        error: null,
        diff: null,
        at: null,
        base: null,
        label: null,
        doc: DOC,
      },
    });
    await session.status.refresh();
    expect(host.sent("assembly.status")).toEqual([{ doc_id: "doc-1", branch: "agent/a1" }]);
  });

  it("sweeps a slider without limits at 10 from -40 to 60 in 25 steps", async () => {
    host.answer("assembly.status", {
      revision: 4,
      joints: [{ id: "j1", type: "slider", b: "o2", value: 10 }],
    });
    host.answer("assembly.drag", (p) => ({
      joint_values: p.joint_values,
      matrices: { o2: translation(0, 0, 1) },
    }));
    const values = await session.animate("j1");
    const sent = host.sent("assembly.drag");
    expect(sent).toHaveLength(25);
    expect(sent[0]).toEqual({
      doc_id: "doc-1",
      occurrence_id: "o2",
      joint_values: { j1: -40 },
      continue_drag: false,
      moved_only: true,
    });
    expect(sent[24]).toMatchObject({ joint_values: { j1: 60 }, continue_drag: true });
    expect(values[12]).toBe(10);
    expect(assemblyState()).toMatchObject({ animating: null, selectedJoint: "j1", preview: null, steps: 25 });
  });

  it("stops between steps and reports a failed step", async () => {
    host.answer("assembly.status", {
      revision: 4,
      joints: [{ id: "j1", type: "revolute", b: "o2", value: 0 }],
    });
    let count = 0;
    host.answer("assembly.drag", () => {
      if (++count === 3) session.stopAnimation();
      return {};
    });
    expect(await session.animate("j1")).toHaveLength(3);
    host.answer("assembly.drag", new Error("solver down"));
    expect(await session.animate("j1")).toEqual([]);
    expect(toasts()).toEqual([["error", "Animate: solver down"]]);
  });

  it("leaving the workspace ends drag mode and the joint dialog", () => {
    const stop = session.start();
    session.setDragMode(true);
    session.openJoint();
    mainState().setWorkspace("Solid");
    expect(assemblyState()).toMatchObject({ dragMode: false, dialog: null });
    stop();
  });
});

describe("component commands", () => {
  it("externalises into the answered folder under a free name", async () => {
    host.answer("doc.browse", {
      path: "/home/u/parts",
      entries: [{ kind: "file", name: "Arm_Left_2.sqlite" }],
    });
    host.answer("component.externalise", { ok: true });
    await session.components.externalise("cB");
    expect(host.sent("component.externalise")).toEqual([
      { doc_id: "doc-1", component_id: "cB", path: "/home/u/parts/Arm_Left_2-2.sqlite" },
    ]);
    expect(toasts()).toEqual([["info", "Arm/Left 2 saved to /home/u/parts/Arm_Left_2-2.sqlite and linked"]]);
    host.answer("component.externalise", new Error("read-only"));
    await session.components.externalise("cB");
    expect(toasts().at(-1)).toEqual(["error", "Externalise failed: read-only"]);
  });

  it.each([
    [[], "ground", ["info", "Select a component to ground or unground"]],
    [["B2"], "rigidGroup", ["info", "Select at least two components for a rigid group"]],
  ] as const)("with %j selected, %s says what is missing", async (bodies, command, toast) => {
    selectionState().setSelection(bodies.map((bodyId) => ({ bodyId, kind: "face", name: "x" })));
    await session.components[command]();
    expect(toasts()).toEqual([toast]);
    expect(host.ops).toEqual([]);
  });

  it("grounds each selected occurrence the other way and groups them", async () => {
    selectionState().setSelection([
      { bodyId: "B1", kind: "face", name: "f1/top" },
      { bodyId: "B2", kind: "face", name: "f2/bottom" },
    ]);
    await session.components.ground();
    await session.components.rigidGroup();
    expect(host.ops).toEqual([
      { op: "component.move_occurrence", occurrence_id: "o1", grounded: false },
      { op: "component.move_occurrence", occurrence_id: "o2", grounded: true },
      { op: "assembly.rigid_group", occurrence_ids: ["o1", "o2"] },
    ]);
  });

  it("refuses to activate a linked component", () => {
    mainState().set({
      document: {
        ...DOC,
        components: [DOC.components![0], { id: "cB", name: "Arm", source: { path: "/a.talvo" } }],
      },
    });
    session.components.activate("o2");
    session.components.activate("o1");
    session.components.activateParent("o1");
    expect(toasts()).toEqual([["info", "Arm is linked: open its file to edit it (Edit linked)"]]);
    expect(host.activated).toEqual([
      ["cA", "o1"],
      [null, null],
    ]);
  });

  it("inserts a picked file as a link with its revision, and reports a failure", async () => {
    host.file = { path: "/p/bracket.talvo", revision: "7" };
    host.answer("component.insert", {});
    await session.components.insert(null, "link");
    expect(host.sent("component.insert")).toEqual([
      { doc_id: "doc-1", path: "/p/bracket.talvo", mode: "link", parent: null, revision: "7" },
    ]);
    expect(host.refreshes).toBe(1);
    host.answer("component.insert", new Error("no such file"));
    await session.components.insert("cA", "copy");
    expect(toasts()).toEqual([["error", "Insert failed: no such file"]]);
    await session.components.insertFromRibbon();
    expect(host.ops.at(-1)).toEqual({
      op: "component.create",
      name: "bracket",
      source: { path: "/p/bracket.talvo", revision: "7" },
      place: true,
      parent: null,
    });
  });
});
