// The sketch session against a scripted backend: a sketch shown read-only from the assistant's
// branch sends nothing, and the item menus of an editable sketch send their ops.
import { renderToString } from "react-dom/server";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Document } from "../schema";
import { ScriptedBackend } from "../session/scriptedBackend";
import { BackendSession, resetTabsStore } from "../session";
import { mainState, resetMainStore, clearSliceRegistry } from "../store";
import { sketchSession } from "./sketchSession";
import { PANEL_TEXTS, SketchStatus } from "./SketchPanels";
import { sketchState, useSketchStore } from "./store";
import { segments } from "./testing";

const SKETCH = {
  id: "s1",
  entities: segments({ l1: [0, 0, 40, 0] }),
  constraints: [{ id: "c1", type: "horizontal", a: "l1" }],
  dimensions: [
    { id: "d1", type: "distance", name: "width", a: "l1", driving: true, expression: "40", value: 40 },
  ],
  solve: { state: "under_constrained", dof: 3, conflicting: [] },
};
const FEATURE = {
  id: "s1",
  name: "Sketch1",
  inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
};

let backend: ScriptedBackend;
let session: BackendSession;

beforeEach(async () => {
  resetMainStore();
  resetTabsStore();
  clearSliceRegistry();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.stubGlobal("localStorage", { getItem: () => null, setItem: () => {} });
  backend = new ScriptedBackend();
  const doc = backend.addDoc("A");
  doc.document = { ...doc.document, features: [FEATURE], sketches: [SKETCH] };
  session = new BackendSession({ transport: backend.transport() });
  await session.start();
});

afterEach(() => {
  sketchSession.exit(false);
  session.stop();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const sent = () => backend.calls.filter((c) => c.method === "op.apply").map((c) => c.params.op);

describe("a sketch shown read-only from the assistant's branch", () => {
  it("allows only selecting and Escape, sends nothing, and says so in the status panel", async () => {
    // The branch's sketch has one more line than the main document's.
    const branchDoc = {
      ...mainState().document,
      sketches: [{ ...SKETCH, entities: [...SKETCH.entities, ...segments({ l2: [0, 10, 40, 10] })] }],
    } as Document;
    sketchSession.enter("s1", { doc: branchDoc, branch: "assistant/1" });
    expect(sketchState()).toMatchObject({ sketchId: "s1", readOnly: { branch: "assistant/1" } });
    expect(sketchSession.liveSketch()?.entities?.map((e) => e.id)).toContain("l2");

    // Keys: tool letters, undo, Delete and "x" are not handled; Escape is.
    for (const key of [{ key: "l" }, { key: "z", ctrlKey: true }, { key: "Delete" }, { key: "x" }])
      expect(sketchSession.key(key)).toBe(false);
    expect(sketchSession.key({ key: "Escape" })).toBe(true);
    sketchSession.setTool("line");
    expect(sketchState().tool).toBe("select");

    // Selecting works: a press on the line's end, a press on a glyph.
    sketchSession.pointerDown([40, 0]);
    expect(sketchState().selection).toEqual(["l1.e"]);
    expect(sketchState().drag).toBeNull();
    sketchSession.pointerUp([40, 0]);
    sketchSession.selectItem("d1");
    expect(sketchState().selectedItems).toEqual(["d1"]);

    // Every edit is refused silently.
    expect(
      await sketchSession.runOps([{ op: "sketch.delete_dimension", sketch_id: "s1", dimension_id: "d1" }]),
    ).toBe(0);
    await sketchSession.deleteSelection();
    expect(await sketchSession.undo()).toBe(0);
    expect(sketchSession.contextMenu([20, 0], 1, 1)).toBe(false);
    sketchSession.dimensionMenu("d1", 1, 1);
    expect(sketchState().menu).toBeNull();
    expect(await sketchSession.varyDimension("d1")).toBeNull();
    sketchSession.editDimension("d1");
    expect(sketchState().dimInput).toBeNull();
    await sketchSession.idle();
    expect(sent()).toEqual([]);
    expect(backend.calls.filter((c) => c.method.startsWith("sketch."))).toEqual([]);
    expect(sketchState().selectedItems).toEqual(["d1"]);

    // Escape in the select tool clears the selection.
    sketchSession.key({ key: "Escape" });
    expect(sketchState()).toMatchObject({ selection: [], selectedItems: [] });

    expect(renderToString(<SketchStatus s={sketchState()} sketchId="s1" />)).toContain(PANEL_TEXTS.readOnly);
    expect(PANEL_TEXTS.readOnly).toBe("Read-only: drawn by the assistant on its branch");
  });
});

describe("the item menus of an editable sketch", () => {
  it("deletes a dimension and promotes one from its menu", async () => {
    sketchSession.enter("s1");
    sketchSession.dimensionMenu("d1", 30, 40);
    expect(sketchState()).toMatchObject({ selectedItems: ["d1"], menu: { x: 30, y: 40, dimension: "d1" } });
    expect(sketchSession.varyTarget()?.id).toBe("d1");
    sketchSession.menuAction("deleteDimension");
    expect(sketchState().menu).toBeNull();
    await sketchSession.idle();
    expect(sent()).toEqual([{ op: "sketch.delete_dimension", sketch_id: "s1", dimension_id: "d1" }]);

    sketchSession.dimensionMenu("d1", 30, 40);
    sketchSession.menuAction("vary");
    await sketchSession.idle();
    await vi.waitFor(() => expect(sent()).toHaveLength(2));
    expect(sent()[1]).toEqual({ op: "param.promote", name: "width_v", sketch_id: "s1", dimension_id: "d1" });
    // The scripted backend adds no parameter: the user is told why nothing was added to the study.
    await vi.waitFor(() =>
      expect(mainState().toasts.map((t) => t.text)).toContain(
        "Parameter width_v created; it is derived from other names: make it independent (Parameters) to vary it",
      ),
    );
  });

  it("sends an open value box when a label is pressed, before selecting anything", async () => {
    sketchSession.enter("s1");
    sketchSession.editDimension("d1");
    sketchSession.setDimText("45");
    sketchSession.selectItem("c1");
    await sketchSession.idle();
    expect(sent()).toEqual([
      { op: "sketch.set_dimension", sketch_id: "s1", dimension_id: "d1", expression: "45" },
    ]);
    expect(sketchState()).toMatchObject({ dimInput: null, selectedItems: ["d1"] });
  });

  it("opens the element menu on geometry and makes it reference geometry", async () => {
    sketchSession.enter("s1");
    expect(sketchSession.contextMenu([20, 0], 5, 6)).toBe(true);
    expect(sketchState()).toMatchObject({ selection: ["l1"], menu: { x: 5, y: 6 } });
    expect(sketchSession.openMenu()?.title).toBe("Sketch element");
    sketchSession.menuAction("reference");
    await sketchSession.idle();
    expect(sent()).toEqual([
      { op: "sketch.edit_entity", sketch_id: "s1", entity: { ...SKETCH.entities[2], construction: true } },
    ]);
    // Far from any geometry, with nothing selected, no menu applies: the click escapes instead.
    sketchState().set({ selection: [] });
    expect(sketchSession.contextMenu([500, 500], 5, 6)).toBe(false);
  });
});

describe("the editor's mode", () => {
  it("follows presses, tools and the value box, and every change reaches the store's subscribers", async () => {
    sketchSession.enter("s1");
    expect(sketchState().mode).toBe("select");

    // A press on geometry drags it until the release; a tool chosen meanwhile takes over then.
    sketchSession.pointerDown([40, 0]);
    expect(sketchState()).toMatchObject({ mode: "dragging", selection: ["l1.e"] });
    sketchSession.setTool("line");
    expect(sketchState()).toMatchObject({ mode: "dragging", tool: "line" });
    sketchSession.pointerUp([40, 0]);
    expect(sketchState().mode).toBe("creating");
    expect(sketchSession.creationTool()?.id).toBe("line");
    sketchSession.escape();
    expect(sketchState()).toMatchObject({ mode: "select", tool: "select", creation: null });

    // A press on empty space boxes until the release.
    sketchSession.setScreen({ toScreen: (p) => p, toSketch: (p) => p, items: [] });
    sketchSession.pointerDown([500, 500]);
    expect(sketchState().mode).toBe("boxing");
    sketchSession.pointerMove([520, 520]);
    sketchSession.pointerUp([520, 520]);
    expect(sketchState()).toMatchObject({ mode: "select", box: null });

    // The value box opens over the tool, and a press in the sketch sends it.
    sketchSession.setTool("dimension");
    sketchSession.editDimension("d1");
    expect(sketchState().mode).toBe("valueBox");
    sketchSession.setDimText("45");
    sketchSession.pointerDown([500, 500]);
    await sketchSession.idle();
    expect(sent()).toEqual([
      { op: "sketch.set_dimension", sketch_id: "s1", dimension_id: "d1", expression: "45" },
    ]);
    expect(sketchState().mode).toBe("dimensioning");

    // The cursor lives in the store: a move is a change its subscribers see.
    const seen: unknown[] = [];
    const stop = useSketchStore.subscribe((s) => seen.push(s.cursor));
    sketchSession.pointerMove([3, 4]);
    sketchSession.pointerLeave();
    stop();
    expect(seen).toEqual([[3, 4], null]);

    sketchSession.exit(false);
    expect(sketchState()).toMatchObject({ mode: "idle", cursor: null });
  });
});
