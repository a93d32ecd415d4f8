import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PreviewAnswer } from "../backend";
import { memoryStorage } from "../base/testing";
import type { QovrMesh } from "../mesh/qovr";
import { mainState, resetMainStore, useMainStore, clearSliceRegistry } from "../store";
import { ScriptedBackend } from "./scriptedBackend";
import { setBranchView } from "./services";
import { BackendSession, SESSION_TEXTS } from "./backendSession";
import { resetTabsStore, TAB_LIST_KEY, useTabsStore } from "./tabs";

/** A promise with its resolve at hand, to hold a backend answer. */
function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((r) => (resolve = r));
  return { promise, resolve };
}

const mesh = (id: string): QovrMesh => ({
  version: 1,
  bodies: [{ meta: { id, feature_id: null } } as never],
});

let backend: ScriptedBackend;
let session: BackendSession;
let storage: Map<string, string>;

beforeEach(() => {
  resetMainStore();
  resetTabsStore();
  clearSliceRegistry();
  setBranchView(null);
  vi.spyOn(console, "warn").mockImplementation(() => {});
  const local = memoryStorage();
  storage = local.map;
  vi.stubGlobal("localStorage", local);
  backend = new ScriptedBackend();
});

afterEach(() => {
  session?.stop();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function started(options: { recompute?: boolean } = {}) {
  backend.capabilities = { recompute: options.recompute ?? false };
  session = new BackendSession({ transport: backend.transport() });
  await session.start();
  return session;
}

const tabs = () => useTabsStore.getState().tabs;
const toasts = () => mainState().toasts.map((t) => [t.kind, t.text]);

describe("start-up", () => {
  it("asks in order and shows a new placeholder Untitled when the backend has no document", async () => {
    await started();
    expect(backend.calls.map((c) => c.method)).toEqual([
      "session.hello",
      "doc.list",
      "doc.create",
      "doc.subscribe",
      "branch.list",
      "component.activate",
    ]);
    expect(mainState()).toMatchObject({
      connection: "open",
      serverVersion: "scripted-1",
      permission: "write",
    });
    expect(mainState().document?.name).toBe("Untitled");
    expect(tabs()).toMatchObject([{ docId: "doc-1", placeholder: true, parked: null }]);
  });

  // The dialogs, forms and studies read the schema, a chunk of its own, once a document is shown.
  it("puts the embedded schema in the store before it shows the first document", async () => {
    const seen: [boolean, boolean][] = [];
    const stop = useMainStore.subscribe((s) => seen.push([s.document !== null, s.schema !== null]));
    await started();
    stop();
    expect(mainState().schema?.$defs).toHaveProperty("FeaStudy");
    expect(seen.some(([doc]) => doc)).toBe(true);
    expect(seen.filter(([doc, schema]) => doc && !schema)).toEqual([]);
  });

  it("opens the saved tabs that still exist, in their order, with the saved active one shown", async () => {
    for (const name of ["A", "B", "C"]) backend.addDoc(name);
    storage.set(TAB_LIST_KEY, JSON.stringify({ docs: ["doc-2", "gone", "doc-1"], active: "doc-1" }));
    await started();
    expect(tabs().map((t) => [t.docId, t.placeholder, t.parked ? "parked" : "shown"])).toEqual([
      ["doc-2", false, "parked"],
      ["doc-1", false, "shown"],
    ]);
    expect(mainState().document?.name).toBe("A");
    expect(backend.count("doc.create")).toBe(0);
  });

  it("shows the backend's first document as a placeholder when nothing was saved", async () => {
    backend.addDoc("Existing");
    await started();
    expect(tabs()).toMatchObject([{ docId: "doc-1", placeholder: true }]);
  });

  it("runs again at the next open when the connection went during start-up", async () => {
    let drops = 1;
    const list = backend.handlers.get("doc.list")!;
    backend.handlers.set("doc.list", (params, b) => {
      if (drops-- > 0) {
        b.dropAll("backend restarting");
        return new Promise(() => {});
      }
      return list(params, b);
    });
    session = new BackendSession({ transport: backend.transport() });
    await expect(session.start()).rejects.toThrow("connection lost: backend restarting");
    await vi.waitFor(() => expect(tabs()).toHaveLength(1), { timeout: 5_000 });
    expect(backend.count("session.hello")).toBe(2);
    expect(mainState().document?.name).toBe("Untitled");
  });
});

describe("notifications", () => {
  it("coalesces refreshes: three changes during one doc.get cost one more doc.get", async () => {
    await started();
    const held = deferred();
    const get = backend.handlers.get("doc.get")!;
    backend.handlers.set("doc.get", async (params, b) => {
      await held.promise;
      return get(params, b);
    });
    const before = backend.count("doc.get");
    const first = session.refreshDoc();
    for (let i = 0; i < 3; i++) backend.change("doc-1", "feature.create");
    await vi.waitFor(() => expect(mainState().revision).toBe(0));
    held.resolve(undefined);
    await first;
    await vi.waitFor(() => expect(mainState().revision).toBe(3));
    expect(backend.count("doc.get") - before).toBe(2);
  });

  it("puts a change of a background tab into its snapshot without reading the document", async () => {
    backend.addDoc("Back");
    backend.addDoc("Front");
    storage.set(TAB_LIST_KEY, JSON.stringify({ docs: ["doc-1", "doc-2"], active: "doc-2" }));
    await started();
    const gets = backend.count("doc.get");
    backend.notify("doc.changed", {
      doc_id: "doc-1",
      branch: "main",
      revision: 1,
      actor: { kind: "agent", id: "a1" },
      op_name: "feature.create",
      dirty_feature_ids: ["f1"],
      name: "Renamed",
    });
    await vi.waitFor(() => expect(tabs()[0].stale).toBe(true));
    expect(tabs()[0]).toMatchObject({ dirty: true, agentEdited: true, edits: 1 });
    expect(tabs()[0].parked?.doc.document?.name).toBe("Renamed");
    expect(tabs()[0].parked?.doc.featureStatuses).toEqual({ f1: { state: "pending" } });
    expect(mainState().document?.name).toBe("Front");
    await new Promise((r) => setTimeout(r, 10));
    expect(backend.count("doc.get")).toBe(gets);
  });

  it("drops notifications that name no document or revision", async () => {
    await started();
    const before = mainState();
    for (const params of [null, [], { doc_id: "doc-1" }, { revision: 3 }]) {
      backend.notify("doc.changed", params);
      backend.notify("recompute.done", params);
    }
    backend.notify("recompute.progress", {
      doc_id: "doc-1",
      revision: 0,
      feature_id: "f1",
      state: "running",
    });
    await vi.waitFor(() => expect(mainState().recompute.current).toBe("f1"));
    expect(mainState().featureStatuses).toBe(before.featureStatuses);
    expect(tabs()[0].edits).toBe(0);
  });

  it.each([
    [true, 1],
    [false, 0],
  ])("after a reconnection re-reads and, with recompute %s, asks for the mesh", async (recompute, meshes) => {
    backend.addDoc("Back");
    backend.addDoc("Front");
    storage.set(TAB_LIST_KEY, JSON.stringify({ docs: ["doc-1", "doc-2"], active: "doc-2" }));
    await started({ recompute });
    const gets = backend.count("doc.get");
    const before = backend.count("mesh.get");
    backend.dropAll();
    await vi.waitFor(() => expect(backend.count("doc.get")).toBe(gets + 1), { timeout: 5_000 });
    await vi.waitFor(() => expect(backend.count("mesh.get") - before).toBe(meshes));
    expect(tabs()[0].stale).toBe(true);
    expect(backend.count("doc.subscribe")).toBe(4);
  });
});

describe("refresh routing", () => {
  it.each([
    ["an edit on main re-reads the document", "main", "feature.create", 1, 0],
    ["a change on a branch re-reads the branches", "b1", "feature.create", 0, 1],
    ["a branch operation on main re-reads both", "main", "branch.accept", 1, 1],
  ])("%s", async (_name, branch, op_name, gets, lists) => {
    await started();
    const before = [backend.count("doc.get"), backend.count("branch.list")];
    backend.notify("doc.changed", { doc_id: "doc-1", branch, revision: 1, actor: { kind: "user" }, op_name });
    await vi.waitFor(() =>
      expect([backend.count("doc.get") - before[0], backend.count("branch.list") - before[1]]).toEqual([
        gets,
        lists,
      ]),
    );
  });
});

describe("operations", () => {
  it("apply sends the component being edited with feature.create and waits for the refresh", async () => {
    await started();
    mainState().set({ activeComponent: "c1" });
    const result = await session.apply({ op: "feature.create", name: "x" });
    expect(result).toMatchObject({ ok: true, revision: 1 });
    expect(backend.calls.find((c) => c.method === "op.apply")?.params.op).toEqual({
      op: "feature.create",
      name: "x",
      component: "c1",
    });
    expect(mainState().revision).toBe(1);
  });

  it("apply sends nothing while the panels show a branch", async () => {
    await started();
    setBranchView({ leave: () => "b1" });
    const result = await session.apply({ op: "feature.delete", id: "f1" });
    expect(result).toEqual({
      ok: false,
      revision: -1,
      errors: [{ code: "branch", message: SESSION_TEXTS.branchShown("b1") }],
    });
    expect(backend.count("op.apply")).toBe(0);
  });

  it("run toasts the errors of a refused operation", async () => {
    await started();
    backend.handlers.set("op.apply", () => ({
      ok: false,
      revision: -1,
      errors: [{ message: "a" }, { message: "b" }],
    }));
    expect(await session.run({ op: "feature.delete" })).toBe(false);
    expect(toasts()).toEqual([["error", "a\nb"]]);
  });

  it.each([
    ["nothing_to_undo", "info"],
    ["conflict", "error"],
  ])("an undo refused with %s toasts as %s", async (code, kind) => {
    await started();
    backend.handlers.set("doc.undo", () => ({ ok: false, revision: -1, errors: [{ code, message: "no" }] }));
    await session.undo();
    expect(toasts()).toEqual([[kind, "no"]]);
  });

  it("save keeps the tab dirty when an edit came in while it ran", async () => {
    await started();
    backend.change("doc-1", "feature.create");
    await vi.waitFor(() => expect(tabs()[0].edits).toBe(1));
    const held = deferred();
    backend.handlers.set("doc.save", async () => {
      await held.promise;
      return { path: "/p/a.talvo" };
    });
    const saving = session.save();
    backend.change("doc-1", "feature.create");
    await vi.waitFor(() => expect(tabs()[0].edits).toBe(2));
    held.resolve(undefined);
    expect(await saving).toBe(true);
    expect(tabs()[0].dirty).toBe(true);
    expect(toasts()).toEqual([["info", "Saved to /p/a.talvo"]]);
    expect(await session.save()).toBe(true);
    expect(tabs()[0].dirty).toBe(false);
  });

  it("accept toasts the conflicts of a refused accept", async () => {
    await started();
    backend.handlers.set("branch.accept", () => ({
      ok: false,
      conflicts: [{ message: "c1" }, { message: "c2" }],
    }));
    expect(await session.accept("b1")).toBe(false);
    expect(toasts()).toEqual([["error", "c1\nc2"]]);
  });

  it("accept toasts, then re-reads document and branches", async () => {
    await started();
    backend.handlers.set("branch.accept", () => ({ ok: true }));
    const before = [backend.count("doc.get"), backend.count("branch.list")];
    expect(await session.accept("b1")).toBe(true);
    expect(toasts()).toEqual([["info", "Accepted b1"]]);
    expect([backend.count("doc.get") - before[0], backend.count("branch.list") - before[1]]).toEqual([1, 1]);
  });

  it("activate edits a component in context and tells the backend its path", async () => {
    await started();
    mainState().set({ selectedFeatureId: "f1" });
    session.activate("c1", "o1/o2");
    expect(mainState()).toMatchObject({
      activeComponent: "c1",
      activePath: "o1/o2",
      selectedFeatureId: null,
    });
    await vi.waitFor(() =>
      expect(backend.calls.at(-1)).toEqual({
        method: "component.activate",
        params: { doc_id: "doc-1", component: "o1/o2" },
      }),
    );
    session.activate(null, "ignored");
    expect(mainState().activePath).toBeNull();
  });

  it("rename trims, refuses an empty name and reports a failure", async () => {
    await started();
    expect(await session.rename("   ")).toBe(false);
    expect(await session.rename("  Bracket ")).toBe(true);
    expect(mainState().document?.name).toBe("Bracket");
    backend.handlers.set("doc.rename", () => {
      throw new Error("read only");
    });
    expect(await session.rename("X")).toBe(false);
    expect(toasts()).toEqual([["error", expect.stringMatching(/^Rename failed: /)]]);
  });
});

describe("previews", () => {
  it("ignore the answer of an older preview even when it arrives last", async () => {
    await started({ recompute: true });
    const answers = [deferred<PreviewAnswer>(), deferred<PreviewAnswer>()];
    let n = 0;
    backend.handlers.set("feature.preview", () => answers[n++].promise);
    const first = session.preview({ op: "feature.create", name: "one" });
    const second = session.preview({ op: "feature.create", name: "two" });
    await vi.waitFor(() => expect(backend.count("feature.preview")).toBe(2));
    answers[1].resolve({ revision: 0, sent: false, feature_id: "f2" });
    expect(await second).toMatchObject({ feature_id: "f2" });
    answers[0].resolve({ revision: 0, sent: false, feature_id: "f1" });
    expect(await first).toBeNull();
    expect(mainState().preview).toMatchObject({ featureId: "f2", pending: false });
  });

  it("are switched off for the session when the backend lacks them", async () => {
    await started({ recompute: true });
    backend.handlers.delete("feature.preview");
    expect(await session.preview({ op: "feature.create" })).toBeNull();
    expect(session.canPreview).toBe(false);
    expect(mainState().preview.pending).toBe(false);
  });

  it("are not offered without recompute", async () => {
    await started({ recompute: false });
    expect(session.canPreview).toBe(false);
    expect(await session.preview({ op: "feature.create" })).toBeNull();
    expect(backend.count("feature.preview")).toBe(0);
  });

  it("take the preview mesh the backend sent under the answer's id", async () => {
    await started({ recompute: true });
    const shown = mesh("shown");
    session.receiveFrame({ type: "mesh", doc_id: "doc-1", revision: 0 }, shown);
    backend.handlers.set("feature.preview", () => {
      session.receiveFrame({ type: "preview", doc_id: "doc-1", revision: 0, preview_id: 4 }, mesh("p4"));
      return { preview_id: 4, revision: 0, sent: true };
    });
    await session.preview({ op: "feature.create" });
    expect(mainState().preview.mesh?.bodies[0].meta.id).toBe("p4");
    expect(mainState().heldQovr).toBe(shown);
  });
});

describe("commit hold", () => {
  async function previewShown() {
    vi.useFakeTimers();
    session = new BackendSession({ transport: backend.transport() });
    mainState().set({ docId: "doc-1", meshRevision: 11, qovr: mesh("r11"), heldQovr: mesh("held") });
  }

  it("keeps the preview until the committed mesh arrives", async () => {
    await previewShown();
    session.commitPreview(12);
    expect(mainState().preview.commitRevision).toBe(12);
    vi.advanceTimersByTime(1_000);
    session.receiveFrame({ type: "mesh", doc_id: "doc-1", revision: 12 }, mesh("r12"));
    expect(mainState()).toMatchObject({ heldQovr: null, preview: { commitRevision: null } });
  });

  it("gives up the hold after 5 s", async () => {
    await previewShown();
    session.commitPreview(12);
    vi.advanceTimersByTime(4_999);
    expect(mainState().heldQovr).not.toBeNull();
    vi.advanceTimersByTime(1);
    expect(mainState().heldQovr).toBeNull();
  });

  it("clears at once when the mesh is already of that revision", async () => {
    await previewShown();
    session.commitPreview(11);
    expect(mainState().heldQovr).toBeNull();
  });
});
