// The assistant's sync, the branch view and document activation against a
// scripted backend that answers, holds, fails and pushes notifications and
// mesh frames.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type JsonRecord, RPC_CODES } from "../backend";
import { installFakeShell, type FakeShell } from "../desktop/testing";
import { encodeMeshFrame, encodeQovr } from "../mesh/qovr";
import { BackendSession, setBranchView, resetTabsStore } from "../session";
import { RpcFailure, ScriptedBackend } from "../session/scriptedBackend";
import { mainState, resetMainStore, clearSliceRegistry } from "../store";
import { installViewportLinks, useSceneLayerStore } from "../viewport";
import { assistantState, resetAssistantStore } from "./assistantStore";
import { installBranchView, viewBranch } from "./branchView";
import { startDocActivation, useActivationStore } from "./docActivation";
import { imageDataUrl, sessions, type SessionSync } from "./sessions";

function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((r, j) => {
    resolve = r;
    reject = j;
  });
  return { promise, resolve, reject };
}

/** Lets the scripted transport's queued messages and answers run. */
const settle = async (rounds = 10) => {
  for (let i = 0; i < rounds; i++) await new Promise((r) => setTimeout(r, 0));
};

const review = (seq: number) => ({ type: "review", seq, ts: seq, summary: null });

// The assistant's context goes through the viewport's capture, started with each session.
installViewportLinks();

let backend: ScriptedBackend;
let session: BackendSession;
let sync: SessionSync;
let uninstall: () => void;
let docId: string;

beforeEach(async () => {
  resetMainStore();
  resetTabsStore();
  resetAssistantStore();
  clearSliceRegistry();
  setBranchView(null);
  useSceneLayerStore.getState().setBranch(null);
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.stubGlobal("localStorage", { getItem: () => null, setItem: () => {}, removeItem: () => {} });
  backend = new ScriptedBackend();
  docId = backend.addDoc("Part").doc_id;
  backend.addDoc("Bracket");
  backend.handlers.set("session.list", () => ({ sessions: [] }));
  uninstall = installBranchView();
});

afterEach(() => {
  sync?.stop();
  uninstall();
  session?.stop();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

async function started(recompute = true) {
  backend.capabilities = { recompute };
  session = new BackendSession({ transport: backend.transport() });
  await session.start();
  sync = sessions.startSessionSync(session.client);
  await settle();
}

const calls = (method: string) => backend.calls.filter((c) => c.method === method).map((c) => c.params);
const toasts = () => mainState().toasts.map((t) => t.text);

describe("the session sync", () => {
  it("lists the active document's sessions and stops asking once the backend has no assistant", async () => {
    backend.handlers.delete("session.list");
    await started();
    expect(calls("session.list")).toEqual([{ doc_id: docId }]);
    expect(assistantState().supported).toBe(false);
    await sync.refresh();
    expect(calls("session.list")).toHaveLength(1);
    expect(await sessions.createSession({ prompt: "Fillet the edges" })).toBeNull();
    expect(await sessions.sendMessage("s1", "Go on")).toBe(false);
    expect(backend.calls.filter((c) => c.method.startsWith("session.")).map((c) => c.method)).toEqual([
      "session.hello",
      "session.list",
    ]);
  });

  it("loads 12,000 events in three pages of 5000 from after_seq 0", async () => {
    backend.handlers.set("session.get", (p) => {
      const after = Number(p.after_seq);
      const n = Math.min(Number(p.limit), 12_000 - after);
      return { id: "s1", doc_id: docId, events: Array.from({ length: n }, (_, i) => review(after + i + 1)) };
    });
    await started();
    await sessions.fetchTranscript("s1");
    expect(calls("session.get").map((p) => [p.after_seq, p.limit])).toEqual([
      [0, 5000],
      [5000, 5000],
      [10000, 5000],
    ]);
    expect(assistantState().transcripts.s1.entries).toHaveLength(12_000);
  });

  it("folds events that came during a load once, after the loaded ones, and pages on past a full buffer", async () => {
    const held = deferred<JsonRecord>();
    let asked = 0;
    backend.handlers.set("session.get", (p) => {
      asked++;
      if (asked === 1) return held.promise;
      return { id: "s1", doc_id: docId, events: [review(Number(p.after_seq) + 1)] };
    });
    backend.handlers.set("session.list", () => ({ sessions: [{ id: "s1", doc_id: docId, updated_at: 1 }] }));
    await started();
    const load = sessions.fetchTranscript("s1");
    for (let seq = 2; seq <= 5_002; seq++)
      backend.notify("session.event", { session_id: "s1", event: review(seq) });
    await settle();
    held.resolve({ id: "s1", doc_id: docId, events: [review(1), review(2)] });
    await load;
    const t = assistantState().transcripts.s1;
    // 5000 buffered (up to seq 5001), then a page from there brings 5002.
    expect(calls("session.get").map((p) => p.after_seq)).toEqual([0, 5001]);
    expect(t.entries.map((e) => e.key).slice(0, 3)).toEqual(["s1", "s2", "s3"]);
    expect(t.entries).toHaveLength(5_002);
    expect(t.lastSeq).toBe(5_002);
    backend.notify("session.event", { session_id: "s1", event: review(5_003) });
    await settle();
    expect(assistantState().transcripts.s1.entries).toHaveLength(5_003);
  });

  it("lets only the newer of two overlapping loads change the transcript", async () => {
    const first = deferred<JsonRecord>();
    const second = deferred<JsonRecord>();
    const answers = [first, second];
    backend.handlers.set("session.get", () => answers.shift()!.promise);
    await started();
    const a = sessions.fetchTranscript("s1");
    const b = sessions.fetchTranscript("s1");
    await settle();
    second.resolve({ events: [review(1), review(2)] });
    await b;
    first.resolve({ events: [review(1)] });
    await a;
    expect(assistantState().transcripts.s1.entries).toHaveLength(2);
  });

  it("upserts by updated_at and announces status changes except for the process", async () => {
    backend.handlers.set("session.list", () => ({
      sessions: [{ id: "s1", doc_id: docId, title: "T", status: "running", updated_at: 5 }],
    }));
    await started();
    const status = (fields: Record<string, unknown>, reason = "status") =>
      backend.notify("session.status", {
        session_id: "s1",
        reason,
        session: { id: "s1", doc_id: docId, title: "T", ...fields },
      });
    status({ status: "review", updated_at: 4 });
    await settle();
    expect(assistantState().sessions.s1.status).toBe("running");
    status({ status: "review", updated_at: 6 }, "process");
    await settle();
    expect(assistantState().sessions.s1.status).toBe("review");
    expect(toasts()).toEqual([]);
    status({ status: "failed", updated_at: 7 });
    status({ status: "running", updated_at: 8 });
    status({ status: "review", updated_at: 9 });
    await settle();
    expect(toasts()).toEqual(["“T” failed: unknown error", "“T” is ready for review"]);
    expect(mainState().toasts[0].kind).toBe("error");
    // Another document's session is not this page's business.
    backend.notify("session.status", {
      session_id: "x",
      session: { id: "x", doc_id: "other", status: "review" },
    });
    await settle();
    expect(assistantState().sessions.x).toBeUndefined();
  });
});

describe("reviews and notices", () => {
  const proposal = {
    id: "s1",
    doc_id: "doc-2",
    title: "T",
    status: "review",
    branch: "agent/s1",
    summary: { branch: "agent/s1-final", doc_id: "doc-2", doc_name: "Bracket" },
  };

  it("settles a review on the document the proposal belongs to", async () => {
    backend.handlers.set("branch.accept", () => ({ ok: true, target: "main" }));
    await started();
    expect(await sessions.reviewDecision(proposal, true)).toBe(true);
    expect(mainState().docId).toBe("doc-2");
    expect(calls("branch.accept")).toEqual([{ doc_id: "doc-2", branch: "agent/s1-final", force: false }]);
    expect(toasts()).toContain("Accepted agent/s1-final");
  });

  it("settles nothing when the proposal's document cannot be opened", async () => {
    await started();
    const lost = { ...proposal, summary: { ...proposal.summary, doc_id: "gone", doc_name: "Lost" } };
    expect(await sessions.reviewDecision(lost, false)).toBe(false);
    expect(mainState().docId).toBe(docId);
    expect(calls("branch.reject")).toEqual([]);
    expect(toasts()).toEqual(["Could not open Lost: no document gone"]);
  });

  it("opens the change-set review on the proposal's branch, in its own document", async () => {
    await started();
    expect(await sessions.openChangeSet(proposal)).toBe(true);
    expect(mainState()).toMatchObject({ docId: "doc-2", reviewOpen: true, reviewFocus: "agent/s1-final" });
    mainState().set({ reviewOpen: false, reviewFocus: null });
    const lost = { ...proposal, summary: { ...proposal.summary, doc_id: "gone", doc_name: "Lost" } };
    expect(await sessions.openChangeSet(lost)).toBe(false);
    expect(mainState().reviewOpen).toBe(false);
  });

  it("tells a hidden page's user through the system, and a click opens the chat", async () => {
    const shown: { title: string; options: NotificationOptions; onclick: (() => void) | null }[] = [];
    class FakeNotification {
      static permission = "granted";
      onclick: (() => void) | null = null;
      constructor(title: string, options: NotificationOptions) {
        shown.push(this as never);
        Object.assign(this, { title, options });
      }
    }
    const focus = vi.fn();
    vi.stubGlobal("Notification", FakeNotification);
    vi.stubGlobal("document", { visibilityState: "hidden" });
    vi.stubGlobal("window", { focus });
    backend.handlers.set("session.list", () => ({
      sessions: [{ id: "s1", doc_id: docId, title: "T", status: "running", updated_at: 1 }],
    }));
    backend.handlers.set("session.get", () => ({ events: [] }));
    await started();
    await sessions.enableOsNotifications(true);
    expect(assistantState().osNotify).toBe(true);
    backend.notify("session.status", {
      session_id: "s1",
      session: { id: "s1", doc_id: docId, title: "T", status: "needs_you", updated_at: 2 },
    });
    await settle();
    expect(shown).toMatchObject([
      {
        title: "Talvo Assistant: needs you",
        options: { body: "“T” is waiting for your reply", tag: "kelda-session-s1" },
      },
    ]);
    expect(toasts()).toEqual(["“T” is waiting for your reply"]);
    shown[0].onclick!();
    expect(focus).toHaveBeenCalled();
    expect(assistantState()).toMatchObject({ open: true, view: "chat", activeId: "s1" });
  });
});

describe("new sessions", () => {
  const created = { id: "s9", doc_id: "", title: "T", status: "starting", updated_at: 1 };
  beforeEach(() => {
    backend.handlers.set("session.create", (p) => ({ ...created, doc_id: p.doc_id }));
    backend.handlers.set("session.get", () => ({ events: [] }));
  });

  it.each([
    [
      "a draft context without the selection or a picture",
      { attach: false, screenshot: false },
      { selection: { items: [] } },
      true,
    ],
    ["a draft context with the selection", { attach: true, screenshot: false }, {}, true],
    ["a context given as it is", { anchors: ["a"] }, null, false],
  ])("captures %s first", async (_name, context, capture, captured) => {
    backend.handlers.set("context.capture", (p) => ({ version: 1, doc_id: p.doc_id, text: "ctx" }));
    await started();
    const record = await sessions.createSession({ prompt: "  Thicker wall ", context });
    expect(record?.id).toBe("s9");
    expect(calls("context.capture")).toEqual(captured ? [{ doc_id: docId, ...capture }] : []);
    const params = calls("session.create")[0];
    expect(params).toMatchObject({ doc_id: docId, prompt: "Thicker wall" });
    expect(params.context).toEqual(captured ? { version: 1, doc_id: docId, text: "ctx" } : context);
    expect(assistantState()).toMatchObject({ view: "chat", activeId: "s9", open: true });
  });

  it("goes on without a context the capture could not give", async () => {
    backend.handlers.set("context.capture", () => {
      throw new RpcFailure({ code: RPC_CODES.internal, message: "no renderer" });
    });
    await started();
    await sessions.createSession({ prompt: "Thicker wall", context: { attach: true } });
    expect(toasts()).toEqual(["Context not attached: no renderer"]);
    expect(calls("session.create")[0]).not.toHaveProperty("context");
  });
});

describe("the API key", () => {
  let shell: FakeShell | null = null;
  afterEach(() => {
    shell?.remove();
    shell = null;
  });

  const SECRET = "sk-ant-secret-123";
  const logged = () =>
    [console.warn, console.log, console.error, console.info]
      .flatMap((f) => (vi.isMockFunction(f) ? f.mock.calls : []))
      .some((args) => JSON.stringify(args).includes(SECRET));

  it.each([
    ["the keychain takes it", true, { key: SECRET, persist: "memory", source: "keychain" }, null],
    [
      "the keychain fails",
      new Error("no secret service"),
      { key: SECRET, persist: "memory" },
      "No OS keychain available (no secret service): the key is kept for this run only.",
    ],
    [
      "a plain browser",
      undefined,
      { key: SECRET, persist: "memory" },
      "No OS keychain available (not running in the desktop app): the key is kept for this run only.",
    ],
  ])("is never written to a file when %s", async (_name, answer, params, info) => {
    vi.spyOn(console, "log").mockImplementation(() => {});
    vi.spyOn(console, "error").mockImplementation(() => {});
    if (answer !== undefined) shell = installFakeShell({ assistant_key_store: answer });
    backend.handlers.set("session.set_key", () => ({ set: true, hint: "…123", source: "memory" }));
    backend.handlers.set("session.provider", () => ({ provider: "claude-api", available: true }));
    await started();
    await sessions.setKey(SECRET);
    expect(calls("session.set_key")).toEqual([params]);
    if (shell) expect(shell.argsOf("assistant_key_store")).toEqual([{ key: SECRET }]);
    expect(toasts().filter((t) => t.startsWith("No OS keychain"))).toEqual(info ? [info] : []);
    expect(assistantState().settings).toMatchObject({ claude_api: { key: { set: true, hint: "…123" } } });
    expect(JSON.stringify(assistantState())).not.toContain(SECRET);
    expect(logged()).toBe(false);
    expect(calls("session.provider")).toEqual([{ refresh: true, provider: "claude-api" }]);
  });
});

const frame = (branch: string, revision: number, type = "mesh") =>
  encodeMeshFrame({ type, doc_id: docId, branch, revision }, encodeQovr([])).buffer;

describe("the branch view", () => {
  it("needs the recompute engine", async () => {
    await started(false);
    expect(viewBranch("agent/a")).toBe(false);
    expect(toasts()).toEqual(["Viewing a branch needs the recompute engine."]);
    expect(calls("mesh.get")).toEqual([]);
  });

  it("asks for the branch's meshes and document and takes only its newer frames", async () => {
    backend.handlers.set("mesh.get", () => ({ sent: true }));
    await started();
    viewBranch("agent/a", { sessionId: "s1" });
    await settle();
    expect(calls("mesh.get").at(-1)).toEqual({ doc_id: docId, branch: "agent/a" });
    expect(calls("doc.get").at(-1)).toEqual({ doc_id: docId, branch: "agent/a" });
    backend.frame(frame("agent/a", 4));
    await settle();
    expect(assistantState().branchView).toMatchObject({ revision: 4 });
    expect(useSceneLayerStore.getState().branch?.revision).toBe(4);
    backend.frame(frame("agent/a", 3));
    backend.frame(frame("agent/b", 9));
    backend.frame(frame("agent/a", 9, "version"));
    await settle();
    expect(assistantState().branchView?.revision).toBe(4);
    // The panels show the branch's document while the view holds it.
    expect(mainState().branchDocument?.name).toBe("Part");
    sessions.closeBranchView();
    expect(mainState().branchDocument).toBeNull();
    expect(sessions.viewBranch("agent/a")).toBe(true);
    // Main's frames still go to the document.
    backend.frame(frame("main", 2));
    await settle();
    expect(mainState().meshRevision).toBe(2);
  });

  it("compares the branch once at a time and again when its meshes move on", async () => {
    const answers: ((value: JsonRecord) => void)[] = [];
    backend.handlers.set("diff.geometry", () => new Promise((r) => answers.push(r)));
    await started();
    viewBranch("agent/a", { diff: true });
    await settle();
    expect(calls("diff.geometry")).toEqual([{ doc_id: docId, b: { branch: "agent/a" } }]);
    expect(assistantState().branchView?.diff).toMatchObject({ loading: true, result: null });
    // Meshes of a newer revision arrive while the diff runs: one more diff after it.
    backend.frame(frame("agent/a", 6));
    backend.frame(frame("agent/a", 7));
    await settle();
    expect(calls("diff.geometry")).toHaveLength(1);
    answers.shift()!({ added_volume: 1234.5, faces: { changed: 2, added: 1, removed: 0 } });
    await settle();
    expect(calls("diff.geometry")).toHaveLength(2);
    answers.shift()!({ added_volume: 10 });
    await settle();
    expect(assistantState().branchView?.diff).toMatchObject({
      loading: false,
      revision: 7,
      result: { added_volume: 10 },
    });
    expect(calls("diff.geometry")).toHaveLength(2);
  });

  it("refreshes once 250 ms after the last of three quick changes", async () => {
    await started();
    viewBranch("agent/a");
    await settle();
    vi.useFakeTimers();
    const before = [calls("mesh.get").length, calls("doc.get").length];
    for (let i = 0; i < 3; i++) {
      backend.notify("doc.changed", {
        doc_id: docId,
        branch: "agent/a",
        revision: 10 + i,
        op_name: "param.set",
      });
      await vi.advanceTimersByTimeAsync(100);
    }
    expect([calls("mesh.get").length, calls("doc.get").length]).toEqual(before);
    await vi.advanceTimersByTimeAsync(250);
    expect([calls("mesh.get").length, calls("doc.get").length]).toEqual([before[0] + 1, before[1] + 1]);
  });
});

describe("documents the assistant asks to show", () => {
  it("asks first while the user types, else opens it with the way back", async () => {
    await started();
    let busy = true;
    const stop = startDocActivation(session.client, () => busy);
    backend.notify("doc.activate", { doc_id: "doc-2", name: "Bracket", session_id: "s1" });
    await settle();
    expect(useActivationStore.getState().current).toMatchObject({ pending: true, name: "Bracket" });
    expect(mainState().docId).toBe(docId);
    busy = false;
    useActivationStore.setState({ current: null });
    backend.notify("doc.activate", { doc_id: "doc-2", name: "Bracket", session_id: "s1" });
    await settle(30);
    expect(mainState().docId).toBe("doc-2");
    expect(useActivationStore.getState().current).toMatchObject({
      pending: false,
      previous: { docId, name: "Part" },
    });
    stop();
  });

  it("reports a document that cannot be opened", async () => {
    await started();
    const stop = startDocActivation(session.client, () => false);
    backend.handlers.set("doc.get", (p) => {
      if (p.doc_id === "gone")
        throw new RpcFailure({ code: RPC_CODES.notFound, message: "no such document" });
      return backend.doc(p.doc_id);
    });
    backend.notify("doc.activate", { doc_id: "gone", name: "Lost" });
    await settle(30);
    expect(toasts()).toEqual(["Could not open Lost: no such document"]);
    stop();
  });
});

describe("images of a session", () => {
  it.each([
    ["image/png", "iVBORw0KGgo=", "data:image/png;base64,iVBORw0KGgo="],
    ["IMAGE/JPEG", "AAAA", "data:image/jpeg;base64,AAAA"],
    ["image/gif", "R0lG", "data:image/gif;base64,R0lG"],
    ["image/webp", "UklG", "data:image/webp;base64,UklG"],
    ["image/svg+xml", "PHN2Zz4=", null],
    ["text/html", "PGI+", null],
    ["image/png", "not base64!", null],
  ])("makes a data URL of %s only for the four raster types", (mime, data, want) =>
    expect(imageDataUrl(mime, data)).toBe(want),
  );
});
