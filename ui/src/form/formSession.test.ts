// The form session against a scripted backend: the single preview slot,
// applying with refusals and warnings, status, picks that vanish, a cage that
// vanishes, Escape's order, gizmo drags, and the refit's progress.
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { registryState, useInputRegistry, initialRegistry } from "../selection";
import type { Document, Feature } from "../schema";
import { mainState, resetMainStore } from "../store";
import { useSceneLayerStore } from "../viewport";
import { cageRef } from "./cage";
import { formState, initialFormState, useFormStore } from "./formStore";
import { FormSession } from "./formSession";
import { cubeCage, ScriptedFormBackend } from "./testing";
import type { Op } from "../session";

const settle = () => new Promise((r) => setTimeout(r, 0));

function formFeature(id: string, type = "form", extra: Record<string, unknown> = {}): Feature {
  const cage = cubeCage();
  return {
    id,
    name: id === "F1" ? "Form1" : id,
    created_by: { kind: "user", id: "u" },
    inputs: {
      type,
      cage: type === "form" ? cage : { vertices: cage.vertices, quads: cage.faces, creases: [] },
      ...extra,
    },
  } as Feature;
}

function showDocument(features: Feature[]) {
  mainState().set({
    docId: "d1",
    document: { id: "d1", name: "Doc", revision: 1, features, parameters: [] } as unknown as Document,
  });
}

let backend: ScriptedFormBackend;
let session: FormSession;

beforeEach(() => {
  resetMainStore();
  useFormStore.setState(initialFormState());
  useInputRegistry.setState(initialRegistry());
  useSceneLayerStore.getState().setColorMap(null);
  backend = new ScriptedFormBackend();
  session = new FormSession(() => backend);
  showDocument([
    formFeature("F1"),
    formFeature("FF", "freeform", { file: { id: "scan" } }),
    {
      id: "E1",
      name: "Extrude1",
      created_by: { kind: "user", id: "u" },
      inputs: { type: "extrude" },
    } as Feature,
  ]);
});

afterEach(() => session.exit());

describe("entering and leaving", () => {
  it("opens only forms and freeforms, in the Form workspace, and asks for the status", async () => {
    mainState().openDialog({ kind: "feature", mode: "create", featureType: "extrude" });
    expect(session.enter("E1")).toBe(false);
    expect(session.enter("F1")).toBe(true);
    expect(mainState().workspace).toBe("Form");
    expect(mainState().dialog).toBeNull();
    expect(backend.requests[0]).toMatchObject({
      method: "form.status",
      params: { doc_id: "d1", feature_id: "F1", include_cage: false },
    });
    backend.requests[0].answer.resolve({ vertices: 8, faces: 6 });
    await settle();
    expect(formState().status).toEqual({ vertices: 8, faces: 6 });
  });

  it("drops picks of elements that an edit elsewhere removed, and leaves when the feature goes", () => {
    session.enter("F1");
    formState().setSelection([
      cageRef("F1", { kind: "face", index: 1 }),
      cageRef("F1", { kind: "face", index: 5 }),
      cageRef("F1", { kind: "vertex", index: 0 }),
    ]);
    const fewer = formFeature("F1");
    (fewer.inputs.cage as { faces: number[][] }).faces.splice(2);
    showDocument([fewer]);
    session.documentChanged();
    expect(formState().selection.map((p) => p.name)).toEqual(["F1/cage.f[1]", "F1/cage.v[0]"]);
    showDocument([]);
    session.documentChanged();
    expect(formState().featureId).toBeNull();
  });
});

describe("previews", () => {
  it("keeps one preview in flight and sends only the newest of those that waited", async () => {
    session.enter("F1");
    const op = (name: string): Op => ({ op: "form.extrude", feature_id: "F1", faces: [1], distance: name });
    session.preview(op("A"));
    session.preview(op("B"));
    session.preview(op("C"));
    expect(backend.previews.map((p) => p.op.distance)).toEqual(["A"]);
    expect(backend.previews[0]).toMatchObject({ kind: "form", featureId: "F1" });
    backend.previews[0].answer.resolve({
      revision: 1,
      sent: true,
      ok: false,
      errors: [{ message: "too far" }],
    });
    await settle();
    expect(formState().error).toBe("too far");
    expect(backend.previews.map((p) => p.op.distance)).toEqual(["A", "C"]);
    backend.previews[1].answer.resolve({ revision: 1, sent: true });
    await settle();
    expect(formState().error).toBeNull();
  });

  it("sends freeform edits through the freeform preview", () => {
    session.enter("FF");
    session.preview({ op: "freeform.refine", feature_id: "FF", faces: [0] });
    expect(backend.previews[0]).toMatchObject({ kind: "freeform", featureId: undefined });
  });
});

describe("applying", () => {
  it("on a refusal clears the preview, shows the errors and stays open", async () => {
    session.enter("F1");
    const done = session.apply({ op: "form.crease", feature_id: "F1", edges: [[0, 1]], crease: true });
    backend.applied[0].answer.resolve({
      ok: false,
      revision: -1,
      errors: [{ code: "x", message: "not an edge" }],
    });
    expect(await done).toBe(false);
    expect(backend.cleared).toBe(1);
    expect(formState().error).toBe("not an edge");
    expect(backend.toasts).toEqual([["error", "not an edge"]]);
    expect(formState().featureId).toBe("F1");
  });

  it("on success commits the preview, shows the warning as a notice and asks for the status", async () => {
    session.enter("F1");
    backend.requests.splice(0);
    const done = session.apply({ op: "form.extrude", feature_id: "F1", faces: [1], distance: 5 });
    backend.applied[0].answer.resolve({
      ok: true,
      revision: 7,
      report: { warning: "self-intersecting cage" },
    });
    expect(await done).toBe(true);
    expect(backend.committed).toEqual([7]);
    expect(backend.toasts).toEqual([["notice", "self-intersecting cage"]]);
    expect(backend.requests.map((r) => r.method)).toEqual(["form.status"]);
  });

  it("drops the waiting preview", async () => {
    session.enter("F1");
    session.preview({ op: "form.move", n: 1 });
    session.preview({ op: "form.move", n: 2 });
    void session.apply({ op: "form.move", n: 3 });
    backend.previews[0].answer.resolve(null);
    await settle();
    expect(backend.previews).toHaveLength(1);
  });

  it("changes symmetry through feature.edit with the current inputs and no start shape", () => {
    session.enter("F1");
    void session.setInputs({ symmetry: "x" });
    expect(backend.applied[0].op).toMatchObject({
      op: "feature.edit",
      feature_id: "F1",
      inputs: { type: "form", symmetry: "x", primitive: null, cage: cubeCage() },
    });
  });
});

describe("gizmo drags", () => {
  it("previews a move of a face along its normal and applies it once on release", async () => {
    session.enter("F1");
    formState().setSelection([cageRef("F1", { kind: "face", index: 1 })]);
    session.drag("n", 2);
    session.drag("n", 5);
    expect(formState().drag).toEqual({ handle: "n", translate: [0, 0, 5], distance: 5 });
    backend.previews[0].answer.resolve(null);
    await settle();
    expect(backend.previews.map((p) => p.op.translate)).toEqual([
      [0, 0, 2],
      [0, 0, 5],
    ]);
    void session.endDrag();
    expect(backend.applied.map((a) => a.op)).toEqual([
      {
        op: "form.move",
        feature_id: "F1",
        vertices: [],
        edges: [],
        faces: [1],
        translate: [0, 0, 5],
        scale: [1, 1, 1],
      },
    ]);
  });

  it("clears the preview when the value came back to where it started", async () => {
    session.enter("F1");
    formState().setSelection([cageRef("F1", { kind: "vertex", index: 0 })]);
    session.drag("x", 3);
    session.drag("x", 0);
    await session.endDrag();
    expect(backend.applied).toHaveLength(0);
    expect(backend.cleared).toBe(1);
  });
});

describe("Escape", () => {
  it("ends a drag, then the loop tool, then disarms the pick input, then leaves", () => {
    session.enter("F1");
    registryState().register({ id: "form:cage", kinds: ["cage"], refs: [], onPick: () => {} });
    registryState().activate("form:cage");
    formState().set({ tool: "loop" });
    formState().setSelection([cageRef("F1", { kind: "vertex", index: 0 })]);
    session.drag("x", 1);
    const steps: string[] = [];
    const press = () => {
      if (session.takesEscape()) session.escape();
      // The dispatcher's next tier disarms the input.
      else if (registryState().active !== null) registryState().activate(null);
      const s = formState();
      steps.push(
        s.featureId === null
          ? "left"
          : s.drag
            ? "drag"
            : s.tool === "loop"
              ? "loop"
              : registryState().active
                ? "armed"
                : "open",
      );
    };
    press();
    press();
    press();
    press();
    expect(steps).toEqual(["loop", "armed", "open", "left"]);
  });
});

describe("freeform deviation and refit", () => {
  it("colours the body by the deviation map while on and says so when it fails", async () => {
    session.enter("FF");
    void session.setDeviation(true);
    const ask = backend.requests.find((r) => r.method === "freeform.deviation")!;
    ask.answer.resolve({ map: { quantity: "deviation", bodies: [] } });
    await settle();
    expect(useSceneLayerStore.getState().colorMap).toEqual({ quantity: "deviation", bodies: [] });
    void session.refreshDeviation();
    backend.requests.at(-1)!.answer.reject(new Error("no source mesh"));
    await settle();
    expect(backend.toasts).toContainEqual(["error", "Deviation: no source mesh"]);
    session.exit();
    expect(useSceneLayerStore.getState().colorMap).toBeNull();
  });

  it("follows only its own progress and clears the picks when done", async () => {
    session.enter("FF");
    formState().setSelection([cageRef("FF", { kind: "vertex", index: 0 })]);
    const seen: (string | undefined)[] = [];
    const stop = session.onRefit(() => seen.push(session.refit.progress?.message));
    const done = session.runRefit(0.1, null);
    const call = backend.requests.find((r) => r.method === "freeform.refit")!;
    const id = call.params.progress_id as string;
    expect(id).toMatch(/^refit-\d+-\d+$/);
    expect(call.params).toMatchObject({ feature_id: "FF", tolerance: 0.1, crease_angle: 30 });
    expect(call.params).not.toHaveProperty("patch_size");
    backend.notify("freeform.progress", { progress_id: "convert-1-1", fraction: 0.9, message: "Other" });
    backend.notify("freeform.progress", { progress_id: id, fraction: 0.5, message: "Fitting" });
    expect(await Promise.race([done, settle().then(() => "running")])).toBe("running");
    expect(await session.runRefit(null, null)).toBe(false);
    call.answer.resolve({ ok: true });
    expect(await done).toBe(true);
    stop();
    expect(seen).toEqual(["Starting", "Fitting", undefined]);
    expect(formState().selection).toEqual([]);
  });
});
