import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { ApplyResult } from "../../backend";
import type { Op } from "../../session";
import { mainState, resetMainStore, useMainStore } from "../../store";
import { sketchState, closedSketchState, useSketchStore } from "../store";
import { line, pt, segments } from "../testing";
import { MODIFY_PROMPTS, MODIFY_TOOLS } from "./ops";
import { includeCandidates } from "./wiring";

type Held = { op: Op; release: (r: ApplyResult) => void };

/** The backend session the sketch session reaches through `currentSession`. */
const backend = {
  sent: [] as Op[],
  undos: 0,
  answer: (op: Op): ApplyResult => ({ ok: true, revision: 1, errors: [], op }),
  hold: false,
  held: [] as Held[],
  apply(op: Op): Promise<ApplyResult> {
    this.sent.push(op);
    if (this.hold) return new Promise((release) => this.held.push({ op, release }));
    return Promise.resolve(this.answer(op));
  },
  undo() {
    this.undos++;
    return Promise.resolve({ ok: true, revision: 2, errors: [] } as ApplyResult);
  },
  redo: () => Promise.resolve(null),
  refreshDoc: () => Promise.resolve(),
};

vi.mock("../../session/backendSession", async (original) => ({
  ...(await original<typeof import("../../session/backendSession")>()),
  currentSession: () => backend,
}));

const { sketchSession } = await import("../sketchSession");
const { sketchTools } = await import("../sketchCommands");
// The palette's records reach the session through the sketcher's chunk, loaded once a sketch opens.
await (await import("../sketcher")).sketcher.load();

// A corner k of lines lx and ly, crossed by the line v at x = 5.
const ENTITIES = [
  pt("k", 0, 0),
  pt("x", 10, 0),
  pt("y", 0, 10),
  line("lx", "k", "x"),
  line("ly", "k", "y"),
  ...segments({ v: [5, -5, 5, 5] }),
];

const XY = { kind: "standard", plane: "XY" };

function openSketch(entities = ENTITIES) {
  resetMainStore();
  useMainStore.setState({
    docId: "doc-1",
    document: {
      name: "d",
      revision: 1,
      features: [{ id: "s1", type: "sketch", name: "Sketch1", inputs: { type: "sketch", plane: XY } }],
      sketches: [{ id: "s1", entities, constraints: [], dimensions: [] }],
    } as never,
  });
  useSketchStore.setState({ ...closedSketchState(), sketchId: "s1", mode: "select" });
  sketchSession.mmPerPx = 0.1;
  sketchSession.setTool("select");
}

const state = () => sketchState();
const edit = () => state().edit as Record<string, unknown> | null;
const toasts = () => mainState().toasts.map((t) => [t.kind, t.text]);

beforeEach(() => {
  Object.assign(backend, { sent: [], undos: 0, hold: false, held: [] });
  backend.answer = (op) => ({ ok: true, revision: 1, errors: [], op });
  openSketch();
});

afterEach(async () => {
  backend.hold = false;
  backend.held.splice(0).forEach((h) => h.release(backend.answer(h.op)));
  await sketchSession.idle();
});

describe("the modify tools in the sketch session", () => {
  it("starts the modifier on setTool, with its record and prompt in the store", () => {
    useSketchStore.setState({ selection: ["lx", "x_axis"] });
    sketchSession.setTool("offset");
    expect(state().tool).toBe("offset");
    expect(edit()).toMatchObject({ tool: "offset", ids: ["lx"] });
    expect(state().selection).toEqual(["lx"]);
    expect(state().prompt).toBe(MODIFY_PROMPTS.offsetSide);

    // Tools that do not work on the selection clear it; a second press goes back to select.
    sketchSession.setTool("trim");
    expect(edit()).toEqual({ tool: "trim" });
    expect(state().selection).toEqual([]);
    expect(state().prompt).toBe(MODIFY_TOOLS.trim.prompt);
    sketchSession.chooseTool("trim");
    expect(state().tool).toBe("select");
    expect(edit()).toBeNull();
    expect(sketchSession.modify.preview()).toBeNull();
  });

  it("sends a trim from a click as one undo step, with lastEdit and the verb's toast", async () => {
    sketchSession.setTool("trim");
    sketchSession.cursor = [7, 0.05];
    expect(sketchSession.modify.preview()?.remove).toHaveLength(1);
    sketchSession.pointerDown([7, 0.05]);
    await sketchSession.idle();
    expect(backend.sent).toEqual([{ op: "sketch.trim", sketch_id: "s1", entity_id: "lx", pick: [7, 0.05] }]);
    expect(state().lastEdit).toMatchObject({ op: "sketch.trim", text: "trimmed" });
    expect(toasts()).toContainEqual(["info", "trimmed"]);
    expect(sketchSession.undoDepth()).toBe(1);
    await sketchSession.undo();
    expect(backend.undos).toBe(1);
    expect(sketchSession.undoDepth()).toBe(0);
  });

  it("keeps the state and adds no undo step when the backend refuses the op", async () => {
    backend.answer = (op) => ({
      ok: false,
      revision: 1,
      errors: [{ code: "invalid_input", message: op.op + " is not supported by the mock server" }],
      op,
    });
    useSketchStore.setState({ selection: ["lx", "ly"] });
    sketchSession.setTool("offset");
    sketchSession.modify.setEdit({ text: "2 mm" });
    sketchSession.key({ key: "Enter" });
    await sketchSession.idle();
    expect(backend.sent.map((o) => o.op)).toEqual(["sketch.offset"]);
    expect(toasts()).toEqual([["error", "sketch.offset is not supported by the mock server"]]);
    expect(sketchSession.undoDepth()).toBe(0);
    expect(state().lastEdit).toBeNull();
    expect(edit()).toMatchObject({ tool: "offset", ids: ["lx", "ly"], text: "2 mm" });
  });

  it("lets the tool take Escape first, then leaves it for the select tool", async () => {
    sketchSession.setTool("fillet");
    sketchSession.pointerDown([0.05, 0.05]);
    expect(edit()).toMatchObject({ pointId: "k", at: [0, 0] });
    expect(state().prompt).toBe(MODIFY_PROMPTS.cornerValue);

    sketchSession.key({ key: "Escape" });
    expect(state().tool).toBe("fillet");
    expect(edit()).toMatchObject({ pointId: null, at: null });
    expect(state().prompt).toBe(MODIFY_TOOLS.fillet.prompt);
    sketchSession.key({ key: "Escape" });
    expect(state().tool).toBe("select");
    expect(edit()).toBeNull();

    // An open box still goes before the tool.
    sketchSession.setTool("fillet");
    sketchSession.pointerDown([0.05, 0.05]);
    useSketchStore.setState({ box: {} });
    sketchSession.escape();
    expect(state().box).toBeNull();
    expect(edit()).toMatchObject({ pointId: "k" });

    // Enter commits the corner with the remembered radius.
    sketchSession.key({ key: "Enter" });
    await sketchSession.idle();
    expect(backend.sent).toEqual([{ op: "sketch.fillet", sketch_id: "s1", point_id: "k", radius: "5 mm" }]);
    expect(edit()).toMatchObject({ pointId: null });
  });

  it("drags a transform through the pointer events, and a click without a drag toggles", () => {
    useSketchStore.setState({ selection: ["lx"], gridSnap: false });
    sketchSession.setTool("transform");
    sketchSession.pointerDown([1, 1]);
    sketchSession.pointerMove([4, 3]);
    expect(sketchSession.modify.dragging()).toBe(true);
    sketchSession.pointerUp([4, 3]);
    expect(edit()).toMatchObject({ dx: "3 mm", dy: "2 mm" });
    expect(state().selection).toEqual(["lx"]);

    sketchSession.pointerDown([0.05, 5]);
    sketchSession.pointerUp([0.05, 5]);
    expect(state().selection).toEqual(["lx", "ly"]);

    // A lost pointer ends the gesture without a toggle.
    sketchSession.pointerDown([0.05, 5]);
    sketchSession.pointerCancel();
    sketchSession.pointerUp([0.05, 5]);
    expect(state().selection).toEqual(["lx", "ly"]);
  });

  it("picks a pressed text: the select tool selects it, Move/Copy and mirror's objects toggle it", async () => {
    openSketch([...ENTITIES, pt("tp", 20, 20), { id: "t1", type: "text", position: "tp", text: "A" }]);
    sketchSession.pickEntity("t1");
    expect(state().selection).toEqual(["t1"]);
    sketchSession.pickEntity("lx", true);
    sketchSession.pickEntity("lx", true);
    expect(state().selection).toEqual(["t1", "lx"]);

    sketchSession.setTool("transform");
    sketchSession.pickEntity("t1");
    expect(state().selection).toEqual(["lx"]);
    sketchSession.pickEntity("t1");
    expect(state().selection).toEqual(["lx", "t1"]);

    // Mirror toggles in its objects field only; the trim tool ignores the press.
    sketchSession.setTool("select");
    useSketchStore.setState({ selection: [] });
    sketchSession.setTool("mirror");
    expect(edit()).toMatchObject({ field: "objects" });
    sketchSession.pickEntity("t1");
    expect(state().selection).toEqual(["t1"]);
    sketchSession.setTool("trim");
    sketchSession.pickEntity("t1");
    expect(state().selection).toEqual([]);
    await sketchSession.idle();
    expect(backend.sent).toEqual([]);
  });

  it("does not let a commit still in flight write into the next tool's record", async () => {
    backend.hold = true;
    useSketchStore.setState({ selection: ["lx"] });
    sketchSession.setTool("offset");
    sketchSession.modify.setEdit({ text: "1 mm" });
    sketchSession.key({ key: "Enter" });
    await vi.waitFor(() => expect(backend.held).toHaveLength(1));
    sketchSession.setTool("fillet");
    backend.held.splice(0).forEach((h) => h.release(backend.answer(h.op)));
    await sketchSession.idle();
    expect(state().tool).toBe("fillet");
    expect(edit()).toMatchObject({ tool: "fillet", pointId: null });
    expect(state().prompt).toBe(MODIFY_TOOLS.fillet.prompt);
  });

  it("offers every modify tool on the palette, Scale as Move/Copy's scale tab", () => {
    const tools = sketchTools();
    const byId = (id: string) => tools.find((c) => c.id === id)!;
    expect(
      ["trim", "extend", "transform", "fillet"].map((id) => {
        const c = byId(id);
        return [c.label, c.ariaLabel, c.hint, c.keys?.map((k) => k.chord)];
      }),
    ).toEqual([
      ["Trim", "Trim", "Trim (T)", ["t"]],
      ["Extend", "Extend", "Extend (E)", ["e"]],
      ["Move/Copy", "Move/Copy", "Move/Copy (M)", ["m"]],
      ["Fillet", "Sketch Fillet", "Sketch Fillet", undefined],
    ]);
    void byId("pattern").run();
    expect(edit()).toMatchObject({ tool: "pattern" });
    expect(byId("pattern").selected?.()).toBe(true);
    void byId("scale").run();
    expect(edit()).toMatchObject({ tool: "transform", mode: "scale" });
    expect([byId("scale").selected?.(), byId("transform").selected?.()]).toEqual([true, true]);
    void byId("scale").run();
    expect(state().tool).toBe("select");
  });
});

describe("include candidates", () => {
  it("are the earlier sketches with content, same plane first, others marked", () => {
    const sketch = (id: string, plane: object) => ({ id, name: "", inputs: { type: "sketch", plane } });
    const doc = {
      features: [
        sketch("a", { kind: "standard", plane: "XZ" }),
        sketch("empty", XY),
        { id: "e", inputs: { type: "extrude" } },
        sketch("b", { plane: "XY", kind: "standard" }),
        sketch("open", XY),
        sketch("later", XY),
      ],
      sketches: ["a", "empty", "b", "open", "later"].map((id) => ({
        id,
        entities: id === "empty" ? [] : [pt("p", 0, 0)],
      })),
    };
    expect(includeCandidates(doc as never, "open")).toEqual([
      { id: "b", name: "b", samePlane: true },
      { id: "a", name: "a", samePlane: false },
    ]);
  });
});
