// The test hook's handles that reach the mock server, and the feature picks; run against a
// real MockServer through a connection of its own.
import { beforeEach, describe, expect, it } from "vitest";
import { type BackendSession, HOOK_TEXTS, mockHandles } from "../session";
import {
  featurePick,
  PICK_TEXTS,
  selectionHandles,
  selectionState,
  useSelectionStore,
  initialSelection,
} from "../selection";
import { mainState, resetMainStore } from "../store";
import type { Document } from "../schema";
import { MockServer } from ".";

const sketchOp = (id: string, name: string) => ({
  op: "feature.create",
  feature_id: id,
  name,
  inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
});

function served() {
  const server = new MockServer({ latencyMs: 0, recomputeMs: 0, deterministicIds: true });
  const notes: { method: string; params: Record<string, unknown> }[] = [];
  let closed: string | null = null;
  const connection = server.connect("user:local", {
    deliver: (text) => {
      const message = JSON.parse(text);
      if (message.method) notes.push(message);
    },
    closed: (reason) => (closed = reason),
  });
  const ask = (method: string, params: Record<string, unknown> = {}) =>
    (
      server.handleText(connection, JSON.stringify({ jsonrpc: "2.0", id: 1, method, params })) as {
        result: Record<string, unknown>;
      }
    ).result;
  const docId = ask("doc.create", { name: "Part" }).doc_id as string;
  ask("doc.subscribe", { doc_id: docId });
  const session = { mock: true, server } as unknown as BackendSession;
  return { server, ask, docId, session, notes, closed: () => closed };
}

beforeEach(() => {
  resetMainStore();
  useSelectionStore.setState(initialSelection());
});

describe("the test hook's mock handles", () => {
  it("opens an agent's change set on the shown document, on a branch named after the agent", () => {
    const { ask, docId, session } = served();
    mainState().set({ docId });
    const hooks = mockHandles(() => session);
    expect(hooks.injectAgentChangeSet("a1", [sketchOp("s1", "Sketch A")])).toBe("agent/a1");
    expect(hooks.injectAgentChangeSet("a1", [])).toBe("agent/a1-2");
    const rows = ask("branch.change_set", { doc_id: docId, branch: "agent/a1" }) as unknown as {
      actor: unknown;
    }[];
    expect(rows.map((r) => r.actor)).toEqual([{ kind: "agent", id: "a1" }]);
    expect(ask("doc.get", { doc_id: docId }).document).toMatchObject({ features: [] });
  });

  it("applies an agent's ops on main, announced with the agent as actor", async () => {
    const { ask, docId, session, notes } = served();
    const hooks = mockHandles(() => session);
    const answers = hooks.applyAsAgent("a2", [sketchOp("s1", "One"), sketchOp("s2", "Two")], docId);
    expect(answers).toMatchObject([{ ok: true }, { ok: true }]);
    expect((ask("doc.get", { doc_id: docId }).document as Document).features?.map((f) => f.name)).toEqual([
      "One",
      "Two",
    ]);
    await expect.poll(() => notes.filter((n) => n.method === "doc.changed").length).toBe(2);
    expect(notes.find((n) => n.method === "doc.changed")?.params).toMatchObject({
      branch: "main",
      actor: { kind: "agent", id: "a2" },
    });
  });

  it("drops the connections, which learn of it with the mock's reason", async () => {
    const { session, closed } = served();
    mockHandles(() => session).disconnect();
    await expect.poll(closed).toBe("mock disconnect");
  });

  it.each([
    ["no session", () => null, HOOK_TEXTS.notMock],
    [
      "a real backend",
      () => ({ mock: false, server: null }) as unknown as BackendSession,
      HOOK_TEXTS.notMock,
    ],
  ])("refuses without the mock server (%s)", (_, session, text) => {
    const hooks = mockHandles(session);
    expect(() => hooks.disconnect()).toThrow(text);
    expect(() => hooks.applyAsAgent("a", [])).toThrow(text);
    expect(() => hooks.injectAgentChangeSet("a", [])).toThrow(text);
  });

  it("refuses to act on no document", () => {
    const { session } = served();
    const hooks = mockHandles(() => session);
    expect(() => hooks.applyAsAgent("a", [])).toThrow(HOOK_TEXTS.noDocument);
    expect(() => hooks.injectAgentChangeSet("a", [])).toThrow(HOOK_TEXTS.noDocument);
  });
});

describe("feature picks", () => {
  const doc = {
    schema_version: 1,
    id: "d",
    features: [
      { id: "f1", name: "Extrude 1", inputs: { type: "extrude" } },
      { id: "f2", name: "Extrude 2", inputs: { type: "extrude" } },
    ],
  } as unknown as Document;

  it.each([
    [
      "by name, no mesh",
      {},
      "Extrude 2",
      "face",
      "f2/side[0]",
      { bodyId: "f2/body[0]", kind: "face", name: "f2/side[0]" },
    ],
    ["by id", {}, "f1", "edge", "f1/e[1]", { bodyId: "f1/body[0]", kind: "edge", name: "f1/e[1]" }],
    [
      "its first body",
      { b9: "f1", b7: "f2" },
      "Extrude 2",
      "face",
      "x",
      { bodyId: "b7", kind: "face", name: "x" },
    ],
    ["a whole body", { b9: "f1" }, "Extrude 1", "body", "", { bodyId: "b9", kind: "body", name: "b9" }],
  ] as const)("%s", (_, bodies, name, kind, entity, pick) => {
    expect(featurePick(doc, bodies, name, kind, entity)).toEqual(pick);
  });

  it("takes the body of the feature that holds the entity", () => {
    const owner = (_: string, name: string) => (name === "f1/top" ? "b2" : undefined);
    expect(featurePick(doc, { b1: "f1", b2: "f1" }, "Extrude 1", "face", "f1/top", owner).bodyId).toBe("b2");
    expect(featurePick(doc, { b1: "f1" }, "Extrude 1", "face", "f1/top", owner).bodyId).toBe("b1");
  });

  it.each([
    [null, "Extrude 1", PICK_TEXTS.noDocument],
    [doc, "Fillet 3", "no feature Fillet 3"],
  ])("refuses %#", (document, name, text) => {
    expect(() => featurePick(document, {}, name, "face", "x")).toThrow(text);
  });

  it("sets the viewport selection", () => {
    mainState().set({ document: doc, docId: "d" });
    selectionState().setSelection([{ bodyId: "old", kind: "face", name: "old" }]);
    const pick = selectionHandles.pickFeature("Extrude 1", "face", "f1/top");
    expect(selectionState().selection).toEqual([pick]);
    selectionHandles.select([pick, { ...pick, name: "f1/bottom" }]);
    expect(selectionState().selection).toHaveLength(2);
    expect(() => selectionHandles.pickFeature("Nope", "face", "x")).toThrow("no feature Nope");
  });
});
