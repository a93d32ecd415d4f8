// Versions, restores and merges against a scripted backend.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { type JsonRecord, RPC_CODES } from "../backend";
import { BackendSession, setBranchView, resetTabsStore } from "../session";
import { RpcFailure, ScriptedBackend } from "../session/scriptedBackend";
import { mainState, resetMainStore, clearSliceRegistry } from "../store";
import { assistantState, resetAssistantStore } from "../assistant/assistantStore";
import { installBranchView, viewBranch } from "../assistant/branchView";
import { sessions, type SessionSync } from "../assistant/sessions";
import {
  decideElsewhere,
  initialVersionsState,
  installVersionsSync,
  loadQueue,
  loadVersions,
  openMerge,
  restore,
  runMerge,
  saveVersion,
  setChoice,
  useVersionsStore,
} from "./versionsService";

const settle = async (rounds = 10) => {
  for (let i = 0; i < rounds; i++) await new Promise((r) => setTimeout(r, 0));
};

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
  useVersionsStore.setState(initialVersionsState());
  vi.spyOn(console, "warn").mockImplementation(() => {});
  vi.stubGlobal("localStorage", { getItem: () => null, setItem: () => {}, removeItem: () => {} });
  backend = new ScriptedBackend();
  docId = backend.addDoc("Part").doc_id;
  backend.handlers.set("session.list", () => ({ sessions: [] }));
  backend.capabilities = { recompute: true };
  uninstall = installBranchView();
  session = new BackendSession({ transport: backend.transport() });
  await session.start();
  sync = sessions.startSessionSync(session.client);
  await settle();
});

afterEach(() => {
  sync.stop();
  uninstall();
  session.stop();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

const toasts = () => mainState().toasts.map((t) => t.text);

describe("versions", () => {
  it("saves under the first free name when none is typed, and reloads", async () => {
    backend.handlers.set("version.list", () => ({
      versions: [
        { name: "v1", branch: "main", revision: 2 },
        { name: "v3", branch: "main", revision: 5 },
      ],
    }));
    backend.handlers.set("version.history", () => ({ entries: [] }));
    backend.handlers.set("version.create", (p) => ({ name: p.name, revision: 7 }));
    await loadVersions();
    expect(await saveVersion("  ", "before the fillets")).toBe(true);
    expect(backend.calls.find((c) => c.method === "version.create")?.params).toEqual({
      doc_id: docId,
      name: "v2",
      branch: "main",
      note: "before the fillets",
    });
    expect(toasts()).toEqual(["Saved version v2 (rev 7)"]);
    await settle();
    expect(backend.calls.filter((c) => c.method === "version.list")).toHaveLength(2);
  });

  it("reloads on versions.changed of the shown document only", async () => {
    let reloads = 0;
    const stop = installVersionsSync(() => reloads++);
    sync.stop();
    sync = sessions.startSessionSync(session.client);
    backend.notify("versions.changed", { doc_id: "doc-other" });
    backend.notify("versions.changed", { doc_id: docId });
    await settle();
    expect(reloads).toBe(1);
    stop();
  });

  it("restores revision 12 of main after leaving the branch view", async () => {
    let viewWhenAsked: unknown = "unset";
    backend.handlers.set("version.restore", () => {
      viewWhenAsked = assistantState().branchView;
      return { restored: { revision: 12 } };
    });
    viewBranch("agent/a");
    expect(assistantState().branchView).not.toBeNull();
    expect(await restore({ revision: 12 })).toBe(true);
    expect(viewWhenAsked).toBeNull();
    expect(backend.calls.find((c) => c.method === "version.restore")?.params).toEqual({
      doc_id: docId,
      branch: "main",
      revision: 12,
    });
    expect(toasts()).toContain("Restored rev 12 (undo brings the previous state back)");
  });

  it("drops an answer for a document no longer shown", async () => {
    let answer!: (value: JsonRecord) => void;
    backend.handlers.set("version.list", () => new Promise((r) => (answer = r)));
    backend.handlers.set("version.history", () => ({ entries: [] }));
    const load = loadVersions();
    await settle();
    mainState().set({ docId: "doc-other" });
    answer({ versions: [{ name: "v1", branch: "main", revision: 1 }] });
    await load;
    expect(useVersionsStore.getState().versions).toEqual([]);
  });

  it("shows a failing list's message", async () => {
    backend.handlers.set("version.history", () => ({ entries: [] }));
    await loadVersions();
    expect(useVersionsStore.getState().error).toBe("method not found: version.list");
  });
});

describe("merging", () => {
  const conflict = (key: string[]) => ({
    kind: "edit_edit",
    message: "m",
    key,
    values: {},
    resolvable: ["custom"],
  });

  it("replaces the conflicts with those of a refused merge and keeps the dialog open", async () => {
    backend.handlers.set("branch.conflicts", () => ({
      target: "main",
      conflicts: [conflict(["parameter", "w"])],
    }));
    backend.handlers.set("branch.list", () => [{ name: "main", status: "open", head_rev: 3 }]);
    backend.handlers.set("branch.accept", () => {
      throw new RpcFailure({
        code: RPC_CODES.conflict,
        message: "main moved",
        data: { conflicts: [conflict(["parameter", "h"]), conflict(["parameter", "t"])] },
      });
    });
    await openMerge("agent/a");
    setChoice("parameter/w", { take: "custom", expression: "7 mm" });
    expect(await runMerge()).toBe(false);
    const merge = useVersionsStore.getState().merge!;
    expect(merge.error).toBe("main moved");
    expect(merge.conflicts.map((c) => (c.key ?? []).join("/"))).toEqual(["parameter/h", "parameter/t"]);
    expect(backend.calls.find((c) => c.method === "branch.accept")?.params.resolutions).toEqual([
      { key: ["parameter", "w"], take: "custom", value: { expression: "7 mm" } },
    ]);
  });

  it("merges, says how many were resolved, and shows the target as a diff against its earlier head", async () => {
    backend.handlers.set("branch.conflicts", () => ({ target: "main", conflicts: [] }));
    backend.handlers.set("branch.list", () => [{ name: "main", status: "open", head_rev: 3 }]);
    backend.handlers.set("branch.accept", () => ({
      ok: true,
      target: "main",
      resolved: [["parameter", "w"]],
    }));
    await openMerge("agent/a");
    expect(await runMerge()).toBe(true);
    expect(useVersionsStore.getState().merge).toBeNull();
    expect(toasts()).toContain("Merged agent/a into main (1 resolved)");
    expect(assistantState().branchView).toMatchObject({
      branch: "main",
      base: { branch: "main", revision: 3 },
      label: "merge of agent/a",
    });
  });
});

describe("the review queue", () => {
  it("stops asking, silently, a backend without the queue", async () => {
    await loadQueue();
    await loadQueue();
    expect(backend.calls.filter((c) => c.method === "review.queue")).toHaveLength(1);
    expect(useVersionsStore.getState()).toMatchObject({ queueSupported: false, queue: [] });
    expect(console.warn).not.toHaveBeenCalled();
  });

  it("accepts a branch waiting in another document there, and refreshes the queue", async () => {
    const other = backend.addDoc("Bracket").doc_id;
    backend.handlers.set("review.queue", () => ({
      items: [{ doc_id: other, doc_name: "Bracket", branch: "agent/b", op_count: 2, actors: ["agent:b"] }],
    }));
    backend.handlers.set("branch.accept", () => ({ ok: true, target: "main" }));
    await loadQueue();
    const [item] = useVersionsStore.getState().queue;
    await decideElsewhere(item, "accept");
    expect(mainState().docId).toBe(other);
    expect(backend.calls.find((c) => c.method === "branch.accept")?.params).toEqual({
      doc_id: other,
      branch: "agent/b",
      force: false,
    });
    expect(toasts()).toContain("Accepted agent/b");
    await settle();
    expect(backend.calls.filter((c) => c.method === "review.queue")).toHaveLength(2);
  });
});
