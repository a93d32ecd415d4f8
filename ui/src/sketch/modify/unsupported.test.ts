import { afterEach, describe, expect, it } from "vitest";
import { BackendApi } from "../../backend/api";
import { RpcClient } from "../../backend/rpcClient";
import { MockServer } from "../../mock";
import { EditPipeline } from "../edits";
import { breakOp, extendOp, includeOp, mirrorOp, offsetOp, textOp, trimOp } from "./ops";
import { fixedScope } from "../../expr/testing";

const clients: RpcClient[] = [];
afterEach(() => clients.splice(0).forEach((c) => c.stop()));

async function mockSketch() {
  const server = new MockServer({ latencyMs: 0, recomputeMs: 0, deterministicIds: true });
  const client = new RpcClient({ transport: server.transport("user:local"), reconnect: false });
  clients.push(client);
  client.start();
  const api = new BackendApi(client);
  await client.request("doc.create", {});
  const apply = (op: object) => api.applyOp("doc-1", op);
  await apply({
    op: "feature.create",
    feature_id: "s1",
    inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
  });
  for (const entity of [
    { id: "a", type: "point", x: 0, y: 0 },
    { id: "b", type: "point", x: 10, y: 0 },
    { id: "l", type: "line", start: "a", end: "b" },
  ])
    await apply({ op: "sketch.add_entity", sketch_id: "s1", entity });
  const sketch = async () => {
    const doc = (await client.request("doc.get", { doc_id: "doc-1" })) as {
      document: { sketches: object[] };
    };
    return doc.document.sketches[0];
  };
  return { api, sketch };
}

describe("modify ops the mock backend does not support", () => {
  it("end in the backend's error toast and leave the sketch as it was", async () => {
    const { api, sketch } = await mockSketch();
    const toasts: [string, string][] = [];
    const pipeline = new EditPipeline({
      apply: (op) => api.applyOp("doc-1", op),
      undo: async () => null,
      redo: async () => null,
      reload: async () => undefined,
      toast: (kind, text) => toasts.push([kind, text]),
      editable: () => true,
    });
    const before = await sketch();
    const commits = [
      trimOp("s1", "l", [5, 0]),
      extendOp("s1", "l", [9, 0]),
      breakOp("s1", { kind: "at", curve: "l", at: [5, 0] }),
      offsetOp("s1", ["l"], "2 mm", [5, 1], false, fixedScope()),
      mirrorOp("s1", ["a"], "l"),
      includeOp("s1", "s0", ["x"]),
      textOp("s1", { at: [0, 0], text: "Hi", size: "5 mm", angle: "" }, false),
    ];
    for (const commit of commits) {
      if (!("op" in commit)) throw new Error("expected an op");
      expect(await pipeline.applyEdit(commit.op, commit.verb)).toBe(false);
    }
    expect(toasts).toEqual(
      commits.map((c) => ["error", ("op" in c ? c.op.op : "") + " is not supported by the mock server"]),
    );
    expect(await sketch()).toEqual(before);
    expect(pipeline.undoStack).toEqual([]);
  });
});
