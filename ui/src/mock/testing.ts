// A test fixture: the page's mock backend holding sketch s1 with one free line "l" (points "a" at
// 0, 0 and "b" at 10, 0, so 10 mm long), and a sketch edit pipeline onto it that collects toasts.

import { onTestFinished } from "vitest";
import { BackendApi, RpcClient } from "../backend";
import { MockServer } from "./";
import { EditPipeline } from "../sketch/edits";
import type { SketchRecord } from "../sketch/sketchRecord";

export async function mockLineSketch() {
  const server = new MockServer({ latencyMs: 0, recomputeMs: 0, deterministicIds: true });
  const client = new RpcClient({ transport: server.transport("user:local"), reconnect: false });
  onTestFinished(() => client.stop());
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
      document: { sketches: SketchRecord[] };
    };
    return doc.document.sketches[0];
  };
  const toasts: [string, string][] = [];
  const pipeline = new EditPipeline({
    apply,
    undo: async () => null,
    redo: async () => null,
    reload: async () => undefined,
    toast: (kind, text) => toasts.push([kind, text]),
    editable: () => true,
  });
  return { sketch, pipeline, toasts };
}
