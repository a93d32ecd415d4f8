// Drag responsiveness in mock mode on a sketch of about 100 entities: the time from a pointer
// move to the view the overlay redraws from, through the drag controller, the in-page mock
// server's `sketch.drag` (a full solve) and the rebuilt sketch view. Animation frames run at
// once here; in the page a move can wait up to one frame more. Aim: p95 under 16 ms.
// Run with: npx vitest bench --run bench/drag.bench.ts
import { afterAll, bench, describe } from "vitest";
import { RpcClient } from "../src/backend/rpcClient";
import { MockServer } from "../src/mock";
import { DragController, percentile, type DragHost } from "../src/sketch/drag";
import type { SketchEntity } from "../src/sketch/sketchRecord";
import { SketchView, type DragAnswer } from "../src/sketch/view";

const server = new MockServer({ latencyMs: 0, recomputeMs: 0, deterministicIds: true });
const client = new RpcClient({ transport: server.transport("user:local"), reconnect: false });
client.start();

/** Twelve loosely drawn rectangles with horizontal and vertical sides, and four free points. */
function entities(): { entities: SketchEntity[]; constraints: object[] } {
  const out: SketchEntity[] = [];
  const constraints: object[] = [];
  for (let r = 0; r < 12; r++) {
    const x0 = (r % 4) * 60;
    const y0 = Math.floor(r / 4) * 40;
    const corners = [
      [x0, y0],
      [x0 + 40, y0],
      [x0 + 40, y0 + 20],
      [x0, y0 + 20],
    ];
    corners.forEach(([x, y], i) => out.push({ id: `r${r}p${i}`, type: "point", x, y }));
    for (let i = 0; i < 4; i++) {
      out.push({ id: `r${r}l${i}`, type: "line", start: `r${r}p${i}`, end: `r${r}p${(i + 1) % 4}` });
      constraints.push({ id: `r${r}c${i}`, type: i % 2 === 0 ? "horizontal" : "vertical", a: `r${r}l${i}` });
    }
  }
  for (let i = 0; i < 4; i++) out.push({ id: `free${i}`, type: "point", x: 300 + i * 5, y: -20 });
  return { entities: out, constraints };
}

const sketch = entities();
const samples: number[] = [];
let view: SketchView | null = null;
let controller: DragController | null = null;
let answered: (() => void) | null = null;

async function setup(): Promise<void> {
  await client.request("doc.create", {});
  const apply = (op: object) => client.request("op.apply", { doc_id: "doc-1", op });
  await apply({
    op: "feature.create",
    feature_id: "s1",
    inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
  });
  for (const entity of sketch.entities) await apply({ op: "sketch.add_entity", sketch_id: "s1", entity });
  for (const constraint of sketch.constraints)
    await apply({ op: "sketch.add_constraint", sketch_id: "s1", constraint });
  view = new SketchView(sketch.entities);
  const host: DragHost = {
    drag: (params) => client.request("sketch.drag", params) as Promise<DragAnswer>,
    dragEnd: async () => ({ edits: 0 }),
    reload: async () => undefined,
    view: () => view!,
    constraints: () => [],
    ids: () => [],
    conflicting: () => [],
    filter: async () => [],
    runOps: async () => 0,
    pushUndoGroup: () => undefined,
    showDrag: (answer) => {
      // What the overlay redraws from: the sketch view with the solved positions.
      if (answer) new SketchView(sketch.entities, answer);
      answered?.();
    },
    toast: () => undefined,
    requestFrame: (callback) => {
      queueMicrotask(callback);
      return 1;
    },
    cancelFrame: () => undefined,
    now: () => performance.now(),
  };
  controller = new DragController(host);
  controller.start({ docId: "doc-1", sketchId: "s1", entityId: "r0p2", at: [40, 20], tol: 1 });
}

let step = 0;
let teardowns = 0;

describe("drag in mock mode, about 100 entities", () => {
  afterAll(() => client.stop());

  bench(
    "pointer move -> sketch.drag -> view",
    async () => {
      step++;
      const done = new Promise<void>((resolve) => (answered = resolve));
      const began = performance.now();
      // Ctrl: no snapping, so every move is a new target.
      controller!.move([40 + 5 * Math.sin(step / 7), 20 + 5 + step * 1e-3], { ctrl: true });
      await done;
      samples.push(performance.now() - began);
    },
    {
      setup: async () => (controller ? undefined : setup()),
      // The runner's own table has no p50 or p95; these cover the measured moves only.
      teardown: () => {
        // The first call follows the warm-up: its moves are not counted.
        const measured = samples.splice(0);
        if (++teardowns === 1) return;
        const f = (q: number) => percentile(measured, q).toFixed(2);
        process.stderr.write(
          `pointer move to redrawn view: ${measured.length} moves, p50 ${f(0.5)} ms, p95 ${f(0.95)} ms\n`,
        );
      },
      iterations: 300,
    },
  );
});
