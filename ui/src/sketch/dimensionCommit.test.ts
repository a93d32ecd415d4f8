// The value box's commits against the mock backend: through the sketch edit pipeline, as the
// session sends them.

import { afterEach, describe, expect, it } from "vitest";
import { BackendApi } from "../backend/api";
import { RpcClient } from "../backend/rpcClient";
import { MockServer } from "../mock";
import { DIMENSION_TEXTS } from "./dimensionTool";
import { commitOp } from "./dimensionInput";
import { EditPipeline } from "./edits";
import type { SketchRecord } from "./model";

const clients: RpcClient[] = [];
afterEach(() => clients.splice(0).forEach((c) => c.stop()));

/** A mock document with sketch s1 holding one free line 10 mm long, and a pipeline onto it. */
async function lineSketch() {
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

const length = (s: SketchRecord) => {
  const p = (id: string) => s.entities!.find((e) => e.id === id)!;
  return Math.hypot(Number(p("b").x) - Number(p("a").x), Number(p("b").y) - Number(p("a").y));
};

describe("committing dimensions to the mock backend", () => {
  it("adds a dimension from an expression as one undo step, and the line takes its value", async () => {
    const { sketch, pipeline, toasts } = await lineSketch();
    const input = {
      draft: { type: "distance", a: "l" },
      place: [5, 5] as [number, number],
      text: "20 mm + 5",
      driven: false,
    };
    expect(await pipeline.applyOne(commitOp("s1", await sketch(), input)!, DIMENSION_TEXTS.rejected)).toBe(
      true,
    );
    expect(pipeline.undoStack).toEqual([1]);
    expect(toasts).toEqual([]);
    const after = await sketch();
    expect(after.dimensions).toMatchObject([
      { type: "distance", a: "l", expression: "20 mm + 5", value: 25 },
    ]);
    expect(length(after)).toBeCloseTo(25, 6);
  });

  it("shows a rejection's messages and one the mock does not support, leaving the sketch as it was", async () => {
    const { sketch, pipeline, toasts } = await lineSketch();
    const before = await sketch();
    const bad = {
      draft: { type: "distance", a: "l" },
      place: [5, 5] as [number, number],
      text: "",
      driven: false,
    };
    expect(await pipeline.applyOne(commitOp("s1", before, bad)!, DIMENSION_TEXTS.rejected)).toBe(false);
    expect(
      await pipeline.applyOne(
        { op: "sketch.trim", sketch_id: "s1", entity_id: "l", pick: [5, 0] },
        DIMENSION_TEXTS.rejected,
      ),
    ).toBe(false);
    expect(toasts).toEqual([
      ["error", "a driving dimension needs an expression"],
      ["error", "sketch.trim is not supported by the mock server"],
    ]);
    expect(await sketch()).toEqual(before);
    expect(pipeline.undoStack).toEqual([]);
  });
});
