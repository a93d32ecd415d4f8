import { describe, expect, it } from "vitest";
import { fixedScope } from "../../expr/testing";
import type { Op } from "../../session";
import { circle, line, pt, segments, viewOf } from "../testing";
import type { SketchView } from "../view";
import { newMemory, SketchModifier, type ModifierHost } from "./modifier";

function fakeHost(view: SketchView, selection: string[] = []) {
  const sent: { op: Op; verb: string }[] = [];
  const toasts: string[] = [];
  const state = { selection, grid: null as number | null, ok: true };
  const host: ModifierHost = {
    sketchId: () => "s1",
    view: () => view,
    selection: () => state.selection,
    setSelection: (ids) => (state.selection = ids),
    scope: () => fixedScope(),
    grid: () => state.grid,
    construction: () => false,
    mmPerPx: () => 0.1,
    toast: (t) => toasts.push(t),
    applyEdit: async (op, verb) => {
      sent.push({ op, verb });
      return state.ok;
    },
    includeCandidates: () => [],
    sourceView: () => null,
  };
  return { host, sent, toasts, state };
}

// A corner k of two lines, a crossing line, a circle apart.
const view = viewOf([
  pt("k", 0, 0),
  pt("x", 10, 0),
  pt("y", 0, 10),
  line("lx", "k", "x"),
  line("ly", "k", "y"),
  ...segments({ v: [5, -5, 5, 5] }),
  pt("o", 30, 0),
  circle("c1", "o", 3),
]);

describe("modify tools", () => {
  it("trims the curve under the click and keeps no selection", async () => {
    const h = fakeHost(view, ["lx"]);
    const m = new SketchModifier(h.host, newMemory());
    m.start("trim");
    expect(h.state.selection).toEqual([]);
    expect(m.preview([7, 0.2]).remove).toEqual([
      [
        [5, 0],
        [10, 0],
      ],
    ]);
    await m.pointerDown([7, 0.2]);
    expect(h.sent).toEqual([
      { op: { op: "sketch.trim", sketch_id: "s1", entity_id: "lx", pick: [7, 0.2] }, verb: "trimmed" },
    ]);
    expect(m.escape()).toBe(false);
  });

  it("offsets a picked chain by the distance that follows the cursor, remembering only typed ones", async () => {
    const memory = newMemory();
    const h = fakeHost(view);
    const m = new SketchModifier(h.host, memory);
    m.start("offset");
    await m.pointerDown([2, 0.1]);
    expect(m.edit).toMatchObject({ ids: ["lx", "ly"] });
    expect(m.promptOf()).toBe("Move to the side and click, or type the distance (Enter)");
    m.pointerMove([2, 1.5]);
    expect(m.edit).toMatchObject({ text: "1.5 mm", pick: [2, 1.5] });
    await m.pointerDown([2, 1.5]);
    expect(h.sent[0].op).toMatchObject({
      op: "sketch.offset",
      entity_ids: ["lx", "ly"],
      distance: "1.5 mm",
      pick: [2, 1.5],
    });
    expect(memory.offset).toBe("");
    expect(m.edit).toMatchObject({ ids: [], text: "" });

    await m.pointerDown([2, 0.1]);
    m.setEdit({ text: "-2" });
    m.pointerMove([2, 4]);
    await m.enter();
    expect(h.toasts).toEqual(["The offset distance must be a positive length"]);
    m.setEdit({ text: "2 mm" });
    await m.enter();
    expect(memory.offset).toBe("2 mm");
    expect(h.sent).toHaveLength(2);
  });

  it("fillets a pre-selected corner with the remembered radius, and Escape drops the corner", async () => {
    const h = fakeHost(view, ["k"]);
    const m = new SketchModifier(h.host, newMemory());
    m.start("fillet");
    expect(m.promptOf()).toBe("Type the value, Enter to apply");
    expect(m.preview(null).add).toHaveLength(1);
    expect(m.escape()).toBe(true);
    expect(m.escape()).toBe(false);
    await m.pointerDown([0.1, 0.1]);
    m.setEdit({ text: "2 mm" });
    await m.enter();
    expect(h.sent).toEqual([
      { op: { op: "sketch.fillet", sketch_id: "s1", point_id: "k", radius: "2 mm" }, verb: "filleted" },
    ]);
  });

  it("chamfers two picked curves and refuses a point that is no corner", async () => {
    const h = fakeHost(view);
    const m = new SketchModifier(h.host, newMemory());
    m.start("chamfer");
    await m.pointerDown([10, 0]);
    expect(h.toasts).toEqual(["Pick a corner point shared by exactly two lines / arcs"]);
    await m.pointerDown([8, 0.2]);
    expect(m.promptOf()).toBe("Pick the second curve");
    await m.pointerDown([0.2, 8]);
    expect(m.edit).toMatchObject({ curves: ["lx", "ly"], at: [0, 0] });
    await m.enter();
    expect(h.sent[0].op).toEqual({
      op: "sketch.chamfer",
      sketch_id: "s1",
      curve_a: "lx",
      curve_b: "ly",
      distance: "5 mm",
    });
  });

  it("mirrors the selection about a picked line, refusing other curves as the axis", async () => {
    const h = fakeHost(view, ["c1"]);
    const m = new SketchModifier(h.host, newMemory());
    m.start("mirror");
    expect(m.promptOf()).toBe("Pick the mirror line");
    await m.pointerDown([33, 0]);
    expect(h.toasts).toEqual(["The mirror line must be a line"]);
    await m.pointerDown([5, 3]);
    expect(m.preview(null).add[0][0][0]).toBeCloseTo(-23);
    await m.enter();
    expect(h.sent[0]).toEqual({
      op: { op: "sketch.mirror", sketch_id: "s1", entity_ids: ["c1"], axis_line_id: "v" },
      verb: "mirrored",
    });
    expect(h.state.selection).toEqual([]);
    expect(m.promptOf()).toBe("Select the objects to mirror, then Enter / Mirror line");
  });

  it("rotates by dragging about the selection's centre, and a click without drag toggles", async () => {
    const h = fakeHost(view, ["c1"]);
    const m = new SketchModifier(h.host, newMemory());
    m.start("transform");
    expect(m.edit).toMatchObject({ cx: "30 mm", cy: "0 mm" });
    m.setEdit({ mode: "rotate" });
    await m.pointerDown([40, 0]);
    m.pointerMove([30, 10]);
    m.pointerUp([30, 10]);
    expect(m.edit).toMatchObject({ angle: "90 deg" });
    await m.pointerDown([0, 5]);
    m.pointerUp([0, 5]);
    expect(h.state.selection).toEqual(["c1", "ly"]);
    await m.enter();
    expect(h.sent[0]).toMatchObject({ op: { rotate: { angle: "90 deg" } }, verb: "rotated" });
    expect(m.edit).toMatchObject({ angle: "0 deg", dx: "0 mm", factor: "1" });
  });

  it("places the pattern centre on empty space in circular mode", async () => {
    const h = fakeHost(view, ["c1"]);
    const m = new SketchModifier(h.host, newMemory());
    m.start("pattern");
    m.setEdit({ kind: "circular" });
    await m.pointerDown([50, 50]);
    expect(m.edit).toMatchObject({ cx: "50 mm", cy: "50 mm" });
    m.setEdit({ count: "0" });
    await m.enter();
    expect(h.toasts).toEqual(["Check the values"]);
  });

  it("places text on the grid and commits it on the next click", async () => {
    const memory = newMemory();
    const h = fakeHost(view);
    h.state.grid = 5;
    const m = new SketchModifier(h.host, memory);
    m.start("text");
    await m.pointerDown([12, 13]);
    expect(m.edit).toMatchObject({ at: [10, 15] });
    expect(m.promptOf()).toBe("Type the text, Enter to apply");
    await m.enter();
    expect(h.toasts).toEqual(["Type the text first"]);
    m.setEdit({ text: "Hi", size: "3 mm" });
    await m.pointerDown([50, 50]);
    expect(h.sent[0].op).toMatchObject({
      op: "sketch.add_text",
      text: "Hi",
      size: "3 mm",
      position: [10, 15],
    });
    expect(memory.textSize).toBe("3 mm");
    expect(m.edit).toMatchObject({ at: null, text: "" });
  });

  it("keeps the tool's state when the backend rejects the op", async () => {
    const h = fakeHost(view, ["k"]);
    h.state.ok = false;
    const m = new SketchModifier(h.host, newMemory());
    m.start("fillet");
    await m.enter();
    expect(m.edit).toMatchObject({ pointId: "k", at: [0, 0] });
  });
});
