import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoryStorage } from "../base/testing";
import type { Document } from "../schema";
import { mainState, resetMainStore, clearSliceRegistry, registerSlice, setParticipant } from "../store";
import { ScriptedBackend } from "./scriptedBackend";
import { BackendSession } from "./backendSession";
import {
  QUESTION_TEXTS,
  readTabList,
  resetTabsStore,
  startList,
  TAB_LIST_KEY,
  tabTitle,
  useTabsStore,
} from "./tabs";

let backend: ScriptedBackend;
let session: BackendSession;
let storage: Map<string, string>;

beforeEach(async () => {
  resetMainStore();
  resetTabsStore();
  clearSliceRegistry();
  vi.spyOn(console, "warn").mockImplementation(() => {});
  const local = memoryStorage();
  storage = local.map;
  vi.stubGlobal("localStorage", local);
  backend = new ScriptedBackend();
  session = new BackendSession({ transport: backend.transport() });
  await session.start();
});

afterEach(() => {
  session.stop();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const store = () => useTabsStore.getState();
const ids = () => store().tabs.map((t) => t.docId);
const savedList = () => JSON.parse(storage.get(TAB_LIST_KEY) ?? "null");

/** A document on the backend, opened as a tab. */
async function open(name: string, background = false) {
  const doc = backend.addDoc(name);
  await store().openTab(doc.doc_id, doc.document as unknown as Document, { background });
  return doc.doc_id;
}

describe("start list and saved list", () => {
  it.each<[string, Parameters<typeof startList>, ReturnType<typeof startList>]>([
    ["nothing saved, nothing there", [null, null, []], { docs: [], active: null }],
    [
      "saved ids the backend lost are dropped, repeats kept once",
      [{ docs: ["a", "x", "b", "a"], active: "b" }, null, ["a", "b"]],
      { docs: ["a", "b"], active: "b" },
    ],
    [
      "the address's document is appended and shown",
      [{ docs: ["a"], active: "a" }, "c", ["a", "c"]],
      { docs: ["a", "c"], active: "c" },
    ],
    [
      "an address document that does not exist is ignored",
      [{ docs: ["a", "b"], active: "x" }, "zz", ["a", "b"]],
      { docs: ["a", "b"], active: "a" },
    ],
    ["no saved list and an address id", [null, "b", ["a", "b"]], { docs: ["b"], active: "b" }],
  ])("%s", (_name, args, expected) => {
    expect(startList(...args)).toEqual(expected);
  });

  it.each<[string, string | null, ReturnType<typeof readTabList>]>([
    ["absent", null, null],
    ["not JSON", "{docs:", null],
    ["an array", "[]", null],
    ["docs not a list", '{"docs":"a","active":null}', null],
    ["active a number", '{"docs":["a"],"active":3}', null],
    ["active missing", '{"docs":["a"]}', null],
    [
      "texts kept, others dropped",
      '{"docs":["a",2,null,"b"],"active":"b"}',
      { docs: ["a", "b"], active: "b" },
    ],
    ["active null", '{"docs":[],"active":null}', { docs: [], active: null }],
  ])("reading a saved list: %s", (_name, text, expected) => {
    expect(readTabList({ getItem: () => text })).toEqual(expected);
  });

  it("saves the tabs that are not placeholders with the shown one", async () => {
    const a = await open("A");
    await open("B", true);
    expect(savedList()).toEqual({ docs: [a, "doc-3"], active: a });
  });
});

describe("dirty rules", () => {
  const change = (docId: string, extra: object = {}) =>
    store().noteDocChanged({
      doc_id: docId,
      branch: "main",
      revision: 1,
      actor: { kind: "user", id: "u" },
      op_name: "feature.create",
      ...extra,
    });

  it.each<[string, object, boolean]>([
    ["a user edit", {}, true],
    ["an assistant edit", { actor: { kind: "agent", id: "a" } }, true],
    ["a system change", { actor: { kind: "system", id: "s" } }, false],
    ["a status report", { op_name: "feature.set_status" }, false],
    ["a solved sketch", { op_name: "sketch.set_solved" }, false],
    ["a change on a branch", { branch: "b1" }, false],
  ])("%s on the shown tab", (_name, extra, dirties) => {
    change("doc-1", extra);
    expect(store().tabs[0]).toMatchObject({ dirty: dirties, edits: dirties ? 1 : 0, placeholder: !dirties });
  });

  it.each<[string, object, object]>([
    [
      "an assistant edit",
      { actor: { kind: "agent", id: "a" } },
      { dirty: true, agentEdited: true, stale: true },
    ],
    ["a status report", { op_name: "feature.set_status" }, { dirty: false, agentEdited: false, stale: true }],
    [
      "a branch change",
      { branch: "b1", actor: { kind: "agent" } },
      { dirty: false, agentEdited: false, stale: true },
    ],
  ])("%s on a background tab", async (_name, extra, expected) => {
    const back = await open("Back", true);
    change(back, extra);
    expect(store().findTab(back)).toMatchObject(expected);
  });

  it("a placeholder that gets its first edit is saved in the list", () => {
    expect(savedList()).toEqual({ docs: [], active: null });
    change("doc-1");
    expect(savedList()).toEqual({ docs: ["doc-1"], active: "doc-1" });
  });

  it.each<[string, number | undefined, boolean]>([
    ["no edit count: clean", undefined, false],
    ["the count the save started at: clean", 6, false],
    ["an older count, an edit came in while saving: dirty", 5, true],
  ])("markSaved with %s", (_name, count, dirty) => {
    for (let i = 0; i < 6; i++) store().markEdited("doc-1");
    store().markSaved("doc-1", "/home/u/part.talvo", count);
    expect(store().tabs[0]).toMatchObject({ dirty, placeholder: false, filePath: "/home/u/part.talvo" });
    expect(tabTitle(store().tabs[0])).toBe("part.talvo");
  });
});

describe("opening, switching and closing", () => {
  it("a document opened over the untouched start-up placeholder replaces it", async () => {
    const a = await open("A");
    expect(ids()).toEqual([a]);
    expect(backend.calls.filter((c) => c.method === "doc.unsubscribe").map((c) => c.params.doc_id)).toEqual([
      "doc-1",
    ]);
    expect(mainState().document?.name).toBe("A");
  });

  it("a change made between reading a document and subscribing to it is read", async () => {
    const doc = backend.addDoc("A");
    const read = doc.document;
    // Changed while no one was subscribed to hear of it.
    doc.document = { ...read, name: "A changed", revision: 1 };
    await store().openTab(doc.doc_id, read as unknown as Document);
    await vi.waitFor(() =>
      expect(mainState()).toMatchObject({ revision: 1, document: { name: "A changed" } }),
    );
  });

  it("a new tab goes right after the shown one", async () => {
    const a = await open("A");
    const b = await open("B");
    await store().switchTab(a);
    const c = await open("C");
    expect(ids()).toEqual([a, c, b]);
    store().moveTab(a, 99);
    expect(ids()).toEqual([c, b, a]);
  });

  it("two switches in one tick end on the second, both parks done in order", async () => {
    const parked: string[] = [];
    registerSlice({
      name: "probe",
      park: () => {
        parked.push(mainState().docId!);
        return { docId: mainState().docId };
      },
      restore: () => {},
    });
    const a = await open("A");
    const b = await open("B");
    const c = await open("C");
    parked.length = 0;
    const first = store().switchTab(a);
    const second = store().switchTab(b);
    await Promise.all([first, second]);
    expect(mainState().docId).toBe(b);
    expect(parked).toEqual([c, a]);
    expect(store().findTab(a)?.parked?.slices.probe).toEqual({ docId: a });
    expect(
      store()
        .tabs.filter((t) => t.parked === null)
        .map((t) => t.docId),
    ).toEqual([b]);
  });

  it("switching restores the parked state and re-reads a stale tab", async () => {
    let camera: unknown = null;
    setParticipant("camera", { get: () => camera as never, set: (c) => (camera = c) });
    const a = await open("A");
    camera = { eye: [1, 2, 3] };
    mainState().set({ workspace: "Assembly", hidden: { f1: true } });
    const b = await open("B");
    expect(camera).toBeNull();
    backend.change(a, "feature.create");
    await vi.waitFor(() => expect(store().findTab(a)?.stale).toBe(true));
    const gets = backend.count("doc.get");
    await store().switchTab(a);
    expect(mainState()).toMatchObject({ docId: a, workspace: "Assembly", hidden: { f1: true }, revision: 1 });
    expect(camera).toEqual({ eye: [1, 2, 3] });
    expect(store().findTab(a)).toMatchObject({ stale: false, agentEdited: false, parked: null });
    expect(backend.count("doc.get")).toBe(gets + 1);
    expect(store().findTab(b)?.parked).not.toBeNull();
  });

  it("a Sketch workspace with no sketch state parks as Solid", async () => {
    const a = await open("A");
    mainState().setWorkspace("Sketch");
    await open("B");
    expect(store().findTab(a)?.parked?.doc.workspace).toBe("Solid");
  });

  it("closing the last tab leaves a new placeholder Untitled", async () => {
    const a = await open("A");
    expect(await store().closeTab(a)).toBe(true);
    expect(store().tabs).toMatchObject([{ placeholder: true }]);
    expect(tabTitle(store().tabs[0])).toBe("Untitled");
    expect(ids()).not.toContain(a);
  });

  it("closing a dirty tab asks, and Cancel keeps it", async () => {
    const a = await open("A");
    await open("B");
    store().markEdited(a);
    const closing = store().closeTab(a);
    await vi.waitFor(() => expect(store().question).not.toBeNull());
    expect(QUESTION_TEXTS.heading(store().question!.title)).toBe("Save changes to A?");
    store().question!.answer("cancel");
    expect(await closing).toBe(false);
    expect(ids()).toContain(a);
  });

  it("confirmCloseAll asks each dirty tab and clears the discarded ones", async () => {
    const a = await open("A");
    const b = await open("B");
    store().markEdited(a);
    store().markEdited(b);
    const closing = store().confirmCloseAll();
    for (let i = 0; i < 2; i++) {
      await vi.waitFor(() => expect(store().question).not.toBeNull());
      store().question!.answer("discard");
    }
    expect(await closing).toBe(true);
    expect(store().anyDirty()).toBe(false);
  });

  it("a new question cancels the open one", async () => {
    const first = store().ask("A");
    const second = store().ask(null);
    expect(await first).toBe("cancel");
    expect(QUESTION_TEXTS.heading(store().question!.title)).toBe("Save changes to the document?");
    store().question!.answer("save");
    expect(await second).toBe("save");
    expect(store().question).toBeNull();
  });
});
