import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { initialDocFields, mainState, type MainState, resetMainStore, useMainStore } from "./mainStore";

beforeEach(() => {
  vi.useFakeTimers();
  resetMainStore();
});

afterEach(() => {
  vi.useRealTimers();
});

const texts = () => mainState().toasts.map((t) => t.text);

describe("toasts", () => {
  it("keep at most four, a new one pushing out the oldest", () => {
    for (const text of ["a", "b", "c", "d", "e"]) mainState().toast("error", text);
    expect(texts()).toEqual(["b", "c", "d", "e"]);
    const ids = mainState().toasts.map((t) => t.id);
    expect(new Set(ids).size).toBe(4);
  });

  it("go after 4 s for info and 8 s for the other kinds", () => {
    mainState().toast("info", "saved");
    mainState().toast("error", "broken");
    mainState().toast("notice", "heads up");
    vi.advanceTimersByTime(3_999);
    expect(texts()).toEqual(["saved", "broken", "heads up"]);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual(["broken", "heads up"]);
    vi.advanceTimersByTime(3_999);
    expect(texts()).toEqual(["broken", "heads up"]);
    vi.advanceTimersByTime(1);
    expect(texts()).toEqual([]);
  });

  it("can be dismissed before their time", () => {
    mainState().toast("error", "x");
    mainState().dismissToast(mainState().toasts[0].id);
    expect(texts()).toEqual([]);
    vi.advanceTimersByTime(8_000);
    expect(texts()).toEqual([]);
  });
});

describe("actions", () => {
  it("toggle hidden entries and the theme", () => {
    mainState().toggleHidden("XY");
    mainState().toggleHidden("f1");
    mainState().toggleHidden("XY");
    expect(mainState().hidden).toEqual({ XY: false, f1: true });
    mainState().toggleTheme();
    expect(mainState().theme).toBe("light");
    mainState().toggleTheme();
    expect(mainState().theme).toBe("dark");
  });

  it("merge a function's result shallowly", () => {
    mainState().set({ revision: 3, docId: "d1" });
    mainState().set((s) => ({ revision: s.revision + 1 }));
    expect(mainState()).toMatchObject({ revision: 4, docId: "d1" });
  });
});

describe("named actions", () => {
  const doc = { id: "d1" } as unknown as NonNullable<MainState["document"]>;
  it.each<[string, () => void, Partial<MainState>]>([
    ["startRenamingDoc", () => mainState().startRenamingDoc(), { renamingDoc: true }],
    ["stopRenamingDoc", () => mainState().stopRenamingDoc(), { renamingDoc: false }],
    ["startRenamingFeature", () => mainState().startRenamingFeature("f1"), { renamingId: "f1" }],
    ["stopRenamingFeature", () => mainState().stopRenamingFeature(), { renamingId: null }],
    ["startRenamingBody", () => mainState().startRenamingBody("b1"), { renamingBodyId: "b1" }],
    ["stopRenamingBody", () => mainState().stopRenamingBody(), { renamingBodyId: null }],
    ["startRenamingPath", () => mainState().startRenamingPath("a/b"), { renamingPath: "a/b" }],
    ["stopRenamingPath", () => mainState().stopRenamingPath(), { renamingPath: null }],
    [
      "openFeatureMenu",
      () => mainState().openFeatureMenu(1, 2, "f1"),
      { menu: { x: 1, y: 2, featureId: "f1" } },
    ],
    ["openBodyMenu", () => mainState().openBodyMenu(3, 4, "b1"), { bodyMenu: { x: 3, y: 4, bodyId: "b1" } }],
    [
      "openTreeMenu",
      () => mainState().openTreeMenu(5, 6, null, null),
      { treeMenu: { x: 5, y: 6, component: null, path: null } },
    ],
    ["closeMenus", () => mainState().closeMenus(), { menu: null, bodyMenu: null, treeMenu: null }],
    ["openReview", () => mainState().openReview("b"), { reviewOpen: true, reviewFocus: "b" }],
    ["closeReview", () => mainState().closeReview(), { reviewOpen: false, reviewFocus: null }],
    ["revealSketches", () => mainState().revealSketches(["s1"]), { revealedSketches: ["s1"] }],
    ["beginSession", () => mainState().beginSession(true, null), { mock: true, schema: null }],
    ["viewBranchDocument", () => mainState().viewBranchDocument(doc), { branchDocument: doc }],
  ])("%s writes its fields", (_name, act, fields) => {
    mainState().set({ menu: { x: 0, y: 0 }, bodyMenu: { x: 0, y: 0 }, treeMenu: { x: 0, y: 0 } });
    act();
    expect(mainState()).toMatchObject(fields);
  });

  it("toggle the review panel", () => {
    mainState().toggleReview();
    expect(mainState().reviewOpen).toBe(true);
    mainState().toggleReview();
    expect(mainState().reviewOpen).toBe(false);
  });

  it("leave the store untouched when the viewed branch document is already shown", () => {
    mainState().viewBranchDocument(doc);
    const listener = vi.fn();
    const stop = useMainStore.subscribe(listener);
    mainState().viewBranchDocument(doc);
    stop();
    expect(listener).not.toHaveBeenCalled();
  });

  it("show a document's fields with the transient ones reset", () => {
    mainState().set({ renamingId: "f1", menu: { x: 1, y: 1 }, dialog: { kind: "feature" } });
    mainState().showDocFields({ ...initialDocFields("d2"), revision: 7 });
    expect(mainState()).toMatchObject({
      docId: "d2",
      revision: 7,
      renamingId: null,
      menu: null,
      dialog: null,
    });
  });
});
