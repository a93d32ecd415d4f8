import { describe, expect, it } from "vitest";
import type { Op } from "../session";
import {
  DragController,
  dragExclusions,
  dragStatsText,
  hasConstraint,
  percentile,
  snapConstraints,
  type DragHost,
  type DragParams,
  type DragReply,
} from "./drag";
import type { Vec2 } from "./geometry";
import type { SketchConstraint } from "./sketchRecord";
import { pt, segments, viewOf } from "./testing";
import type { DragAnswer } from "./view";

type Deferred<T> = { promise: Promise<T>; resolve: (v: T) => void; reject: (e: unknown) => void };
function deferred<T>(): Deferred<T> {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const flushMicrotasks = () => new Promise<void>((r) => setTimeout(r, 0));

/** A host whose animation frames run when the test says, and whose drag answers wait for the test. */
function fakeHost(constraints: SketchConstraint[] = []) {
  const view = viewOf([
    pt("p", -10, -10),
    pt("q", 10, 0),
    pt("r", 50, 50),
    ...segments({ l: [0, 20, 10, 20] }),
  ]);
  const frames = new Map<number, () => void>();
  let nextFrame = 1;
  const drags: { params: DragParams; reply: Deferred<DragReply> }[] = [];
  const ends: DragParams[] = [];
  const ops: Op[] = [];
  const toasts: string[] = [];
  const groups: number[] = [];
  const shown: (DragAnswer | null)[] = [];
  const state = {
    edits: 1,
    conflicting: [] as string[],
    accept: null as number[] | null,
    endError: null as Error | null,
  };
  const host: DragHost = {
    drag: (params) => {
      const reply = deferred<DragReply>();
      drags.push({ params, reply });
      return reply.promise;
    },
    dragEnd: async (params) => {
      ends.push(params);
      if (state.endError) throw state.endError;
      return { edits: state.edits };
    },
    reload: async () => undefined,
    view: () => view,
    constraints: () => constraints,
    ids: () => [...view.entities.keys(), ...constraints.map((c) => c.id)],
    conflicting: () => state.conflicting,
    filter: async (cs) => state.accept ?? cs.map((_, i) => i),
    runOps: async (list) => {
      ops.push(...list);
      return list.length;
    },
    pushUndoGroup: (n) => groups.push(n),
    showDrag: (a) => shown.push(a),
    toast: (_, text) => toasts.push(text),
    requestFrame: (cb) => {
      frames.set(nextFrame, cb);
      return nextFrame++;
    },
    cancelFrame: (h) => frames.delete(h),
    now: () => 0,
  };
  const runFrames = () => {
    const due = [...frames.values()];
    frames.clear();
    due.forEach((cb) => cb());
  };
  return { host, view, frames, drags, ends, ops, toasts, groups, shown, state, runFrames };
}

const startAt = (c: DragController, entityId: string, at: Vec2) =>
  c.start({ docId: "doc", sketchId: "s1", entityId, at, tol: 1 });

describe("drag controller", () => {
  it("keeps one request in flight and sends the latest target once per frame", async () => {
    const h = fakeHost();
    const c = new DragController(h.host);
    expect(startAt(c, "l", [5, 20])).toBe(true);
    c.move([5, 25]);
    c.move([5, 26]);
    expect(h.frames.size).toBe(1);
    h.runFrames();
    expect(h.drags.map((d) => d.params.target)).toEqual([[5, 26]]);
    expect(h.drags[0].params).toEqual({
      doc_id: "doc",
      sketch_id: "s1",
      entity_id: "l",
      target: [5, 26],
      anchor: [5, 20],
    });
    c.move([5, 27]);
    h.runFrames();
    c.move([5, 28]);
    h.runFrames();
    expect(h.drags).toHaveLength(1);
    h.drags[0].reply.resolve({ points: { "l.s": [0, 26] }, time_ms: 2 });
    await flushMicrotasks();
    expect(h.shown.at(-1)).toEqual({ points: { "l.s": [0, 26] }, scalars: undefined });
    h.runFrames();
    expect(h.drags.map((d) => d.params.target)).toEqual([
      [5, 26],
      [5, 28],
    ]);
    expect(c.solverTimes).toEqual([2]);
  });

  it("sends nothing for a click without movement", async () => {
    const h = fakeHost();
    const c = new DragController(h.host);
    startAt(c, "l", [5, 20]);
    c.move([5, 20.3]);
    h.runFrames();
    await c.end([5, 20.3]);
    expect(h.drags).toHaveLength(0);
    expect(h.ends).toHaveLength(0);
    expect(h.groups).toEqual([]);
    expect(c.dragging()).toBe(false);
  });

  it("waits for the request in flight before drag_end, and groups every step as one undo", async () => {
    const h = fakeHost();
    const c = new DragController(h.host);
    startAt(c, "r", [50, 50]);
    c.move([30, 30]);
    h.runFrames();
    const ending = c.end([-9.8, -9.7]);
    await flushMicrotasks();
    expect(h.ends).toHaveLength(0);
    h.drags[0].reply.resolve({ points: {} });
    await ending;
    // Snapped onto p: the end target is p itself, and a coincident joins them.
    expect(h.ends).toEqual([{ doc_id: "doc", sketch_id: "s1", entity_id: "r", target: [-10, -10] }]);
    expect(h.ops).toEqual([
      {
        op: "sketch.add_constraint",
        sketch_id: "s1",
        constraint: { id: "c1", type: "coincident", a: "p", b: "r" },
      },
    ]);
    expect(h.groups).toEqual([2]);
    expect(h.shown.at(-1)).toBeNull();
    expect(h.drags).toHaveLength(1);
  });

  it("skips a snap constraint already present, with its operands either way round", async () => {
    const h = fakeHost([{ id: "c7", type: "coincident", a: "r", b: "p" }]);
    const c = new DragController(h.host);
    startAt(c, "r", [50, 50]);
    c.move([-9.9, -9.9]);
    h.runFrames();
    h.drags[0].reply.resolve({});
    await c.end();
    expect(h.ops).toEqual([]);
    expect(h.groups).toEqual([1]);
  });

  it("removes a snap constraint the backend then reports conflicting, and says so", async () => {
    const h = fakeHost();
    h.state.conflicting = ["c1"];
    const c = new DragController(h.host);
    startAt(c, "r", [50, 50]);
    c.move([10.1, 0]);
    await c.end();
    expect(h.ops.map((o) => o.op)).toEqual(["sketch.add_constraint", "sketch.delete_constraint"]);
    expect(h.toasts).toEqual([
      "Snap constraint coincident not added: it conflicts with existing constraints (the move is kept)",
    ]);
    expect(h.groups).toEqual([3]);
  });

  it("does not add a snap constraint that would over-constrain", async () => {
    const h = fakeHost();
    h.state.accept = [];
    const c = new DragController(h.host);
    startAt(c, "r", [50, 50]);
    c.move([5, 20.2]);
    await c.end();
    expect(h.ops).toEqual([]);
    expect(h.toasts).toEqual([
      "Snap constraint midpoint not added: it would over-constrain the sketch (the move is kept)",
    ]);
  });

  it("does not snap while Ctrl is held", async () => {
    const h = fakeHost();
    const c = new DragController(h.host);
    startAt(c, "r", [50, 50]);
    c.move([-9.8, -9.8], { ctrl: true });
    await c.end([-9.8, -9.8], { ctrl: true });
    expect(h.ends[0].target).toEqual([-9.8, -9.8]);
    expect(h.ops).toEqual([]);
  });

  it("never moves geometry a fix constraint holds, nor the sketch's frame", () => {
    const h = fakeHost([
      { id: "f1", type: "fix", entity: "p" },
      { id: "f2", type: "fix", entity: "l" },
    ]);
    const c = new DragController(h.host);
    for (const id of ["p", "l", "l.s", "origin", "x_axis"]) expect(startAt(c, id, [0, 0])).toBe(false);
    expect(c.dragging()).toBe(false);
    expect(startAt(c, "q", [10, 0])).toBe(true);
  });

  it("reports a failed drag_end, reloads, and clears the drag", async () => {
    const h = fakeHost();
    h.state.endError = new Error("solver gave up");
    const c = new DragController(h.host);
    startAt(c, "r", [50, 50]);
    c.move([40, 40]);
    await c.end();
    expect(h.toasts).toEqual(["Drag failed: solver gave up"]);
    expect(c.dragging()).toBe(false);
    expect(h.shown.at(-1)).toBeNull();
  });

  it("drops the drag without sending when the sketch is left", () => {
    const h = fakeHost();
    const c = new DragController(h.host);
    startAt(c, "r", [50, 50]);
    c.move([40, 40]);
    c.abandon();
    h.runFrames();
    expect(h.drags).toHaveLength(0);
    expect(h.frames.size).toBe(0);
  });
});

describe("drag helpers", () => {
  it("excludes the points coincident with the dragged one, transitively, and their users", () => {
    const view = viewOf([
      pt("a", 0, 0),
      pt("b", 0, 0),
      pt("c", 0, 0),
      pt("d", 1, 1),
      ...segments({ l: [0, 0, 1, 0] }),
    ]);
    const cs: SketchConstraint[] = [
      { id: "1", type: "coincident", a: "b", b: "a" },
      { id: "2", type: "coincident", a: "l.s", b: "b" },
    ];
    expect([...dragExclusions(view, cs, "a")].sort()).toEqual(["a", "b", "l", "l.s"]);
  });

  it("turns an alignment snap into vertical and horizontal constraints", () => {
    const snap = {
      p: [1, 2] as Vec2,
      raw: [1, 2] as Vec2,
      kind: "free" as const,
      alignX: { pointId: "x", p: [1, 0] as Vec2 },
    };
    expect(snapConstraints(snap, "p")).toEqual([{ id: "", type: "vertical", a: "x", b: "p" }]);
    expect(
      hasConstraint([{ id: "h", type: "horizontal", a: "p", b: "x" }], {
        id: "",
        type: "horizontal",
        a: "x",
        b: "p",
      }),
    ).toBe(true);
    expect(
      hasConstraint([{ id: "m", type: "midpoint", point: "p", line: "l" }], {
        id: "",
        type: "midpoint",
        point: "l",
        line: "p",
      }),
    ).toBe(false);
  });

  it("writes p50 and p95 with one decimal", () => {
    const samples = Array.from({ length: 20 }, (_, i) => i + 1);
    expect(percentile(samples, 0.5)).toBe(11);
    expect(percentile(samples, 0.95)).toBe(20);
    expect(dragStatsText([3, 1, 2])).toBe("drag 3x: p50 2.0 ms, p95 3.0 ms");
    expect(dragStatsText([])).toBe("");
  });
});
