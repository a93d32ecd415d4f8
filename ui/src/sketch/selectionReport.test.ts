import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ScriptedBackend } from "../session/scriptedBackend";
import { BackendSession, resetTabsStore } from "../session";
import { closedSketchState, sketchState } from "./store";
import { mainState, resetMainStore, clearSliceRegistry } from "../store";
import { installViewportLinks, selectionSync } from "../viewport";
import { reportSketchSelection } from "./selectionReport";
import { sketcher } from "./sketcher";

// A sketch is open only once the sketcher's chunk came.
await sketcher.load();

let session: BackendSession;
let backend: ScriptedBackend;

/** The items of every `selection.set` the backend received, oldest first. */
const sent = () =>
  backend.calls.filter((c) => c.method === "selection.set").map((c) => c.params.items as unknown[]);

beforeEach(async () => {
  resetMainStore();
  resetTabsStore();
  clearSliceRegistry();
  sketchState().set(closedSketchState());
  vi.spyOn(console, "warn").mockImplementation(() => {});
  backend = new ScriptedBackend();
  backend.handlers.set("selection.set", () => ({}));
  const doc = backend.addDoc("Part");
  doc.document = {
    ...doc.document,
    features: [{ id: "s1", inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } } }],
    sketches: [
      {
        id: "s1",
        entities: [
          { id: "p1", type: "point", x: 0, y: 0 },
          { id: "p2", type: "point", x: 10, y: 0 },
          { id: "l1", type: "line", start: "p1", end: "p2" },
        ],
        constraints: [{ id: "c1", type: "horizontal", a: "l1" }],
        dimensions: [{ id: "d1", type: "distance", a: "l1", expression: "10 mm", driving: true }],
      },
    ],
  };
  installViewportLinks();
  reportSketchSelection();
  session = new BackendSession({ transport: backend.transport() });
  await session.start();
  await vi.waitFor(() => expect(mainState().document?.sketches).toHaveLength(1));
});

afterEach(() => {
  session.stop();
  sketchState().set(closedSketchState());
  vi.restoreAllMocks();
});

describe("the selection sync while a sketch is open", () => {
  it("sends the sketch's entities and items, telling dimensions from constraints, and drops them when it closes", async () => {
    sketchState().set({ sketchId: "s1", selection: ["l1", "p2"], selectedItems: ["d1", "c1"] });
    // The debounced sync, started by the sketch store's change alone.
    await vi.waitFor(() => expect(sent().at(-1)).toHaveLength(4), { timeout: 5000 });
    expect(sent().at(-1)).toEqual([
      { kind: "sketch_entity", feature_id: "s1", role: "entity:l1", source: "sketch" },
      { kind: "sketch_entity", feature_id: "s1", role: "entity:p2", source: "sketch" },
      { kind: "sketch_dimension", sketch_id: "s1", item_id: "d1", source: "sketch" },
      { kind: "sketch_constraint", sketch_id: "s1", item_id: "c1", source: "sketch" },
    ]);

    // The sketch's own feature, selected in the browser, comes after its elements.
    mainState().selectFeature("s1");
    sketchState().set({ selection: [], selectedItems: ["c1"] });
    await selectionSync()!.flush();
    expect(sent().at(-1)).toEqual([
      { kind: "sketch_constraint", sketch_id: "s1", item_id: "c1", source: "sketch" },
      { kind: "feature", feature_id: "s1", source: "browser" },
    ]);

    // An unchanged selection is not sent again.
    const count = sent().length;
    sketchState().set({ selectedItems: ["c1"] });
    await selectionSync()!.flush();
    expect(sent()).toHaveLength(count);

    sketchState().set(closedSketchState());
    await selectionSync()!.flush();
    expect(sent().at(-1)).toEqual([{ kind: "feature", feature_id: "s1", source: "browser" }]);
  });
});
