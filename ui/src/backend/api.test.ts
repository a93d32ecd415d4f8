import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BackendApi, resultErrorText } from "./api";
import { RPC_CODES } from "./errors";
import { FakeTransports } from "./fakeTransport";
import { RpcClient } from "./rpcClient";

let transports: FakeTransports;
let api: BackendApi;

beforeEach(() => {
  vi.useFakeTimers();
  transports = new FakeTransports();
  const client = new RpcClient({ transport: transports.factory });
  client.start();
  transports.last.open();
  api = new BackendApi(client);
});

afterEach(() => {
  vi.useRealTimers();
});

function lastRequest() {
  const all = transports.last.requests();
  return all[all.length - 1];
}

function answer(member: { result: unknown } | { error: unknown }) {
  transports.last.receive({ jsonrpc: "2.0", id: lastRequest().id, ...member });
}

describe("BackendApi requests", () => {
  it.each([
    ["hello", () => api.hello(), "session.hello", {}],
    ["getDoc without revision", () => api.getDoc("d1"), "doc.get", { doc_id: "d1" }],
    ["getDoc at a revision", () => api.getDoc("d1", 4), "doc.get", { doc_id: "d1", revision: 4 }],
    ["saveDoc", () => api.saveDoc("d1"), "doc.save", { doc_id: "d1" }],
    ["undo on main", () => api.undo("d1", ""), "doc.undo", { doc_id: "d1" }],
    ["redo on a branch", () => api.redo("d1", "b1"), "doc.redo", { doc_id: "d1", branch: "b1" }],
    [
      "acceptBranch",
      () => api.acceptBranch("d1", "b1"),
      "branch.accept",
      { doc_id: "d1", branch: "b1", force: false },
    ],
    [
      "freeformStatus",
      () => api.freeformStatus("d1", "f1"),
      "freeform.status",
      { doc_id: "d1", feature_id: "f1", deviation: true },
    ],
    [
      "formStatus",
      () => api.formStatus("d1", "f1"),
      "form.status",
      { doc_id: "d1", feature_id: "f1", include_cage: false },
    ],
    [
      "previewForm",
      () => api.previewForm("d1", { op: "x" }, undefined, "f1"),
      "form.preview",
      { doc_id: "d1", op: { op: "x" }, feature_id: "f1" },
    ],
    [
      "sketchDrag",
      () => api.sketchDrag({ doc_id: "d1", target: [1, 2] }),
      "sketch.drag",
      { doc_id: "d1", target: [1, 2] },
    ],
  ])("%s", (_name, call, method, params) => {
    void call().catch(() => {});
    expect(lastRequest()).toMatchObject({ method, params });
    expect(lastRequest().params).toEqual(params);
  });

  it("subscribes under the document's key and forgets it before unsubscribing", () => {
    void api.subscribe("d1");
    expect(api.client.subscriptionKeys()).toEqual(["doc:d1"]);
    void api.unsubscribe("d1");
    expect(api.client.subscriptionKeys()).toEqual([]);
    expect(transports.last.requests().map((r) => r.method)).toEqual(["doc.subscribe", "doc.unsubscribe"]);
  });
});

describe("document-edit failures", () => {
  const typed = [
    { code: "bad_ref", message: "unknown sketch", path: ["sketch"], target: null, details: null },
  ];
  it.each([
    ["-32010 with typed errors", RPC_CODES.opRejected, { errors: typed }, typed],
    [
      "-32010 without errors",
      RPC_CODES.opRejected,
      undefined,
      [{ code: "invalid_input", message: "refused" }],
    ],
    ["-32602", RPC_CODES.invalidParams, undefined, [{ code: "invalid_input", message: "refused" }]],
    ["-32011", RPC_CODES.conflict, { errors: typed }, typed],
    ["-32004", RPC_CODES.notFound, { errors: [] }, [{ code: "invalid_input", message: "refused" }]],
  ])("%s becomes a failed result", async (_name, code, data, errors) => {
    const result = api.applyOp("d1", { type: "feature.create" });
    answer({ error: { code, message: "refused", data } });
    expect(await result).toEqual({ ok: false, revision: -1, errors });
  });

  it("passes other failures on", async () => {
    const other = api.undo("d1");
    answer({ error: { code: RPC_CODES.permissionDenied, message: "no" } });
    await expect(other).rejects.toMatchObject({ code: RPC_CODES.permissionDenied });
    const late = api.redo("d1");
    vi.advanceTimersByTime(15_000);
    await expect(late).rejects.toMatchObject({ code: RPC_CODES.timeout, message: "doc.redo: timed out" });
  });

  it("passes a successful result through", async () => {
    const result = api.applyOp("d1", {}, "b1");
    expect(lastRequest().params).toEqual({ doc_id: "d1", op: {}, branch: "b1" });
    answer({ result: { ok: true, revision: 7, errors: [] } });
    expect(await result).toEqual({ ok: true, revision: 7, errors: [] });
  });
});

describe("resultErrorText", () => {
  it("joins the messages by line breaks, or says the operation failed", () => {
    expect(resultErrorText({ errors: [{ message: "a" }, { message: "b" }] })).toBe("a\nb");
    expect(resultErrorText({ errors: [] })).toBe("Operation failed");
    expect(resultErrorText({})).toBe("Operation failed");
  });
});
