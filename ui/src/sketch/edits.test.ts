import { describe, expect, it } from "vitest";
import type { ApplyResult } from "../backend";
import type { Op } from "../session";
import {
  deleteSelection,
  EditPipeline,
  editMessage,
  escapeStep,
  keyAction,
  type EditBackend,
  type EscapeState,
} from "./edits";
import type { SketchEntity } from "./sketchRecord";
import { SketchView } from "./view";

const ok = (): ApplyResult => ({ ok: true, revision: 1 });
const no = (message: string): ApplyResult => ({ ok: false, revision: -1, errors: [{ code: "x", message }] });

/** A backend whose answers are scripted per call and which records the order of what it saw. */
function fakeBackend(answers: ((op: Op) => Promise<ApplyResult>) | null = null, steps: boolean[] = []) {
  const log: string[] = [];
  const toasts: string[] = [];
  const backend: EditBackend = {
    apply: async (op) => {
      log.push("apply " + op.op + (op.n ?? ""));
      return answers ? answers(op) : ok();
    },
    undo: async () => {
      log.push("undo");
      return steps.shift() === false ? no("nothing to undo") : ok();
    },
    redo: async () => {
      log.push("redo");
      return ok();
    },
    reload: async () => {
      log.push("reload");
    },
    toast: (kind, text) => toasts.push(kind + ": " + text),
    editable: () => true,
  };
  return { backend, log, toasts };
}

describe("edit pipeline", () => {
  it("sends a group in order, each op awaited, and makes it one undo step", async () => {
    let open = 0;
    const { backend, log } = fakeBackend(async () => {
      expect(open).toBe(0);
      open++;
      await new Promise((r) => setTimeout(r, 1));
      open--;
      return ok();
    });
    const p = new EditPipeline(backend);
    const a = p.runOps([
      { op: "sketch.add_entity", n: 1 },
      { op: "sketch.add_constraint", n: 2 },
    ]);
    const b = p.runOps([{ op: "sketch.add_entity", n: 3 }]);
    expect(await a).toBe(2);
    expect(await b).toBe(1);
    expect(log).toEqual([
      "apply sketch.add_entity1",
      "apply sketch.add_constraint2",
      "reload",
      "apply sketch.add_entity3",
      "reload",
    ]);
    expect(p.undoStack).toEqual([2, 1]);
  });

  it("counts a thrown error as a failed edit, toasts it and keeps the queue going", async () => {
    const { backend, toasts } = fakeBackend(async (op) => {
      if (op.n === 1) throw new Error("Method not found");
      if (op.n === 2) return no("bad entity");
      return ok();
    });
    const p = new EditPipeline(backend);
    expect(
      await p.runOps([
        { op: "a", n: 1 },
        { op: "b", n: 2 },
        { op: "c", n: 3 },
      ]),
    ).toBe(1);
    expect(toasts).toEqual(["error: Method not found"]);
    expect(await p.runOps([{ op: "d" }])).toBe(1);
    expect(p.undoStack).toEqual([1, 1]);
    expect(await p.applyEdit({ op: "sketch.trim", n: 1 }, "Trimmed")).toBe(false);
    expect(await p.applyEdit({ op: "sketch.trim" }, "Trimmed")).toBe(true);
  });

  it("undoes a whole group, stops at a failing step and makes only the steps done redoable", async () => {
    const { backend, log } = fakeBackend(null, [true, false]);
    const p = new EditPipeline(backend);
    p.pushUndoGroup(3);
    expect(await p.undo()).toBe(1);
    expect(log.filter((l) => l === "undo")).toHaveLength(2);
    expect(p.undoStack).toEqual([]);
    expect(p.redoStack).toEqual([1]);
    // An empty stack undoes one step.
    expect(await p.undo()).toBe(1);
    expect(await p.redo()).toBe(1);
    expect(p.redoStack).toEqual([1]);
  });

  it("a new group clears the redo stack; idle waits for tracked work", async () => {
    const { backend } = fakeBackend();
    const p = new EditPipeline(backend);
    p.redoStack = [2];
    await p.runOps([{ op: "a" }]);
    expect(p.redoStack).toEqual([]);
    let done = false;
    p.track(new Promise((r) => setTimeout(r, 5)).then(() => (done = true)));
    await p.idle();
    expect(done).toBe(true);
  });

  it.each([
    ["keeps the constraints the backend accepts", async () => [1], ["horizontal"]],
    [
      "keeps every constraint when the filter fails",
      async (): Promise<number[]> => {
        throw new Error("time-out");
      },
      ["coincident", "horizontal"],
    ],
  ] as const)("a committed plan %s, entities first, as one undo step", async (_, filter, kept) => {
    const sent: Op[] = [];
    const { backend } = fakeBackend(async (op) => {
      sent.push(op);
      return ok();
    });
    const p = new EditPipeline(backend);
    const plan = {
      entities: [
        { id: "p1", type: "point", x: 0, y: 0 },
        { id: "l1", type: "line", start: "p0", end: "p1" },
      ],
      constraints: [
        { id: "", type: "coincident", a: "p0", b: "p1" },
        { id: "", type: "horizontal", a: "l1" },
      ],
    };
    const warn = console.warn;
    console.warn = () => {};
    try {
      expect(await p.commitPlan("sk1", plan, filter)).toBe(2 + kept.length);
    } finally {
      console.warn = warn;
    }
    expect(sent.map((o) => o.op)).toEqual([
      "sketch.add_entity",
      "sketch.add_entity",
      ...kept.map(() => "sketch.add_constraint"),
    ]);
    expect(sent.slice(2).map((o) => (o.constraint as { type: string }).type)).toEqual(kept);
    expect(p.undoStack).toEqual([2 + kept.length]);
  });

  it("reports what an edit dropped", () => {
    expect(editMessage("Trimmed", [])).toBe("Trimmed");
    expect(
      editMessage("Trimmed", [
        { kind: "dimension", id: "dim1", name: "d1", reason: "operand removed" },
        { kind: "constraint", type: "point_on_curve", id: "k4", reason: "gone" },
        { kind: "entity", type: "point", id: "p2", reason: "unused" },
      ]),
    ).toBe("Trimmed; dropped: dimension d1 (operand removed), point on curve k4 (gone), point p2 (unused)");
  });
});

describe("two-phase delete", () => {
  it("deletes a line before its end points, and only the points that survived", async () => {
    const entities: SketchEntity[] = [
      { id: "p1", type: "point", x: 0, y: 0 },
      { id: "p2", type: "point", x: 1, y: 0 },
      { id: "l1", type: "line", start: "p1", end: "p2" },
    ];
    let current = new SketchView(entities);
    const sent: Op[] = [];
    const { backend } = fakeBackend(async (op) => {
      sent.push(op);
      // The cascade takes p2 with the line; p1 is shared with something else and stays.
      if (op.entity_id === "l1") current = new SketchView([entities[0]]);
      return ok();
    });
    const p = new EditPipeline(backend);
    await deleteSelection(
      p,
      "sk1",
      () => current,
      ["p1", "p2", "l1", "origin"],
      [{ id: "k1", kind: "constraint" }],
    );
    expect(sent.map((o) => o.op + " " + (o.entity_id ?? o.constraint_id))).toEqual([
      "sketch.delete_constraint k1",
      "sketch.delete_entity l1",
      "sketch.delete_entity p1",
    ]);
    expect(p.undoStack).toEqual([2, 1]);
  });
});

describe("keys", () => {
  it.each([
    [{ key: "z", ctrlKey: true }, false, { kind: "undo" }],
    [{ key: "Z", ctrlKey: true, shiftKey: true }, false, { kind: "redo" }],
    [{ key: "y", metaKey: true }, false, { kind: "redo" }],
    [{ key: "c", ctrlKey: true }, false, null],
    [{ key: "l", altKey: true }, false, null],
    [{ key: "Escape" }, false, { kind: "escape" }],
    [{ key: "Enter" }, false, { kind: "enter" }],
    [{ key: "Backspace" }, false, { kind: "delete" }],
    // Tool letters are the palette records' shortcuts, not the sketch's own keys.
    [{ key: "r" }, false, null],
    [{ key: "z", ctrlKey: true }, true, null],
    [{ key: "Escape" }, true, { kind: "escape" }],
    [{ key: "Escape", shiftKey: true }, true, null],
  ] as const)("%o (read-only %s) -> %o", (e, ro, want) => {
    expect(keyAction(e, ro)).toEqual(want);
  });

  const yes = (): boolean => true;
  const base: EscapeState = {
    box: false,
    dimInput: false,
    modifyConsumes: () => false,
    toolConsumes: () => false,
    picks: 0,
    tool: "line",
    selection: 2,
  };
  it.each([
    [{ box: true, dimInput: true }, "box"],
    [{ dimInput: true, modifyConsumes: yes }, "dimInput"],
    [{ modifyConsumes: yes, toolConsumes: yes }, "modify"],
    [{ toolConsumes: yes, picks: 2 }, "tool"],
    [{ picks: 2 }, "picks"],
    [{}, "select"],
    [{ tool: "select" }, "selection"],
    [{ tool: "select", selection: 0 }, null],
  ] as [Partial<EscapeState>, string | null][])("Escape with %o cancels %s", (over, want) => {
    expect(escapeStep({ ...base, ...over })).toBe(want);
  });
});
