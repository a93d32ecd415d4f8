// The Form ribbon's choices and the conversion run, against the main store and
// a scripted backend: start shapes, which form Edit Form opens, how cage picks
// add and toggle, and a conversion's progress, answer, failure and late answer.
import { beforeEach, describe, expect, it } from "vitest";
import type { Document, Feature } from "../schema";
import { mainState, resetMainStore } from "../store";
import { cageRef } from "./cage";
import { pickedWith } from "./cagePicks";
import { runConvert } from "./convert";
import { convertState } from "./convertStore";
import { formToEdit } from "./formCommands";
import { primitiveOf } from "./primitives";
import { ScriptedFormBackend } from "./testing";

const settle = () => new Promise((r) => setTimeout(r, 0));

const feature = (id: string, type: string, component: string | null = null): Feature =>
  ({ id, name: id, created_by: { kind: "user", id: "u" }, component, inputs: { type } }) as Feature;

function show(features: Feature[], selected: string | null = null, component: string | null = null) {
  mainState().set({
    docId: "d1",
    document: { id: "d1", name: "Doc", revision: 1, features, parameters: [] } as unknown as Document,
    selectedFeatureId: selected,
    activeComponent: component,
  });
}

beforeEach(() => {
  resetMainStore();
  convertState().close();
});

describe("new forms", () => {
  it("start from the kind's shape; a loft from two sections", () => {
    expect(primitiveOf("box")).toMatchObject({ kind: "box" });
    const loft = primitiveOf("loft");
    expect(loft.kind).toBe("loft");
    expect(loft.sections).toHaveLength(2);
  });
});

describe("Edit Form", () => {
  it.each<[string, Feature[], string | null, string | null, string | null]>([
    ["the selected form", [feature("F1", "form"), feature("F2", "form")], "F1", null, "F1"],
    ["a selected freeform", [feature("FF", "freeform"), feature("F2", "form")], "FF", null, "FF"],
    [
      "else the last form",
      [feature("F1", "form"), feature("E1", "extrude"), feature("F2", "form")],
      "E1",
      null,
      "F2",
    ],
    ["of the active component", [feature("F1", "form", "c1"), feature("F2", "form")], null, "c1", "F1"],
    ["none without forms", [feature("E1", "extrude")], null, null, null],
  ])("opens %s", (_, features, selected, component, expected) => {
    show(features, selected, component);
    expect(formToEdit()).toBe(expected);
  });
});

describe("cage picks", () => {
  const v = (i: number) => cageRef("F1", { kind: "vertex", index: i });
  it("adds with a plain or Shift click and toggles with Ctrl", () => {
    expect(pickedWith([v(0)], v(1), "replace")).toEqual([v(0), v(1)]);
    expect(pickedWith([v(0), v(1)], v(1), "add")).toEqual([v(0), v(1)]);
    expect(pickedWith([v(0), v(1)], v(1), "toggle")).toEqual([v(0)]);
    expect(pickedWith([v(0)], v(2), "toggle")).toEqual([v(0), v(2)]);
  });
});

describe("converting to a smooth body", () => {
  let backend: ScriptedFormBackend;
  beforeEach(() => {
    show([feature("M1", "import_mesh")]);
    backend = new ScriptedFormBackend();
    convertState().open({ kind: "mesh", featureId: "M1", name: "Scan" });
  });

  it("follows its own progress, ignores others and keeps the answer", async () => {
    const run = runConvert(backend);
    expect(convertState().running).toBe(true);
    expect(convertState().progress?.message).toBe("Starting");
    const [request] = backend.requests;
    expect(request.method).toBe("freeform.convert");
    const id = request.params.progress_id as string;
    expect(id).toMatch(/^convert-\d+-\d+$/);
    expect(request.params).not.toHaveProperty("tolerance");
    backend.notify("freeform.progress", { progress_id: "refit-1-1", fraction: 0.9, message: "other" });
    backend.notify("freeform.progress", { progress_id: id, fraction: 0.25, message: "Fitting" });
    expect(convertState().progress).toMatchObject({ fraction: 0.25, message: "Fitting" });
    request.answer.resolve({ feature_id: "FF1", report: { max_deviation: 0.1 } });
    expect(await run).toBe(true);
    expect(convertState()).toMatchObject({ running: false, result: { feature_id: "FF1" }, error: null });
    expect(backend.listeners.get("freeform.progress")?.size).toBe(0);
  });

  it("runs one at a time and shows a failure", async () => {
    const run = runConvert(backend);
    expect(await runConvert(backend)).toBe(false);
    expect(backend.requests).toHaveLength(1);
    backend.requests[0].answer.reject(new Error("fit failed"));
    expect(await run).toBe(false);
    expect(convertState()).toMatchObject({ running: false, error: "fit failed", result: null });
  });

  it("drops an answer that arrives after the panel closed", async () => {
    const run = runConvert(backend);
    convertState().close();
    backend.requests[0].answer.resolve({ feature_id: "FF1" });
    expect(await run).toBe(false);
    await settle();
    expect(convertState().result).toBeNull();
  });
});
