// The sketch edit pipeline: one queue for every sketch edit, undo groups that make one tool
// action one undo step, the key table and the order in which Escape cancels things.

import { errorText } from "../base/errors";
import { type ApplyResult, RPC_CODES, RpcError } from "../backend";
import type { Op } from "../session";
import { isReserved } from "./sketchRecord";
import type { ToolPlan } from "./plan";
import type { SketchView } from "./view";

export const EDIT_TEXTS = {
  rejected: "Sketch edit rejected",
  opRejected: (op: string) => op + " rejected",
  failed: "Operation failed",
} as const;

export interface EditBackend {
  /** Applies one op; may throw (permission, unknown method, time-out). */
  apply(op: Op): Promise<ApplyResult>;
  undo(): Promise<ApplyResult | null>;
  redo(): Promise<ApplyResult | null>;
  reload(): Promise<void>;
  toast(kind: "error" | "info", text: string): void;
  /** False in read-only mode or without a document: edits then resolve to 0 unsent. */
  editable(): boolean;
}

function messages(result: ApplyResult): string {
  return (result.errors ?? []).map((e) => e.message).join("; ");
}

type Dropped = { kind?: string; type?: string; id?: string; name?: string; reason?: string };

/** The info text after a single-op edit: the verb, and what the backend had to drop. */
export function editMessage(verb: string, dropped: readonly Dropped[] | undefined): string {
  if (!dropped || dropped.length === 0) return verb;
  const items = dropped.map((d) => {
    const reason = " (" + (d.reason ?? "") + ")";
    if (d.kind === "dimension") return "dimension " + (d.name || d.id || "") + reason;
    if (d.kind === "constraint") return (d.type ?? "").replace(/_/g, " ") + " " + (d.id ?? "") + reason;
    return (d.type ?? d.kind ?? "") + " " + (d.id ?? "") + reason;
  });
  return verb + "; dropped: " + items.join(", ");
}

export class EditPipeline {
  undoStack: number[] = [];
  redoStack: number[] = [];
  lastEdit: { op: string; text: string; report: unknown } | null = null;
  private tail: Promise<unknown> = Promise.resolve();
  private readonly tracked = new Set<Promise<unknown>>();

  constructor(private readonly backend: EditBackend) {}

  /** Runs `task` after every edit queued before it; a failure never blocks the queue. */
  private enqueue<T>(task: () => Promise<T>): Promise<T> {
    const run = this.tail.then(task, task);
    this.tail = run.catch(() => undefined);
    return run;
  }

  /** Runs a caller's own edit in the queue, after every edit queued before it. */
  queued<T>(task: () => Promise<T>): Promise<T> {
    return this.enqueue(task);
  }

  /** Keeps `idle` waiting for work outside the queue (drag ends, dimension commits). */
  track<T>(p: Promise<T>): Promise<T> {
    this.tracked.add(p);
    const done = () => this.tracked.delete(p);
    p.then(done, done);
    return p;
  }

  pushUndoGroup(count: number): void {
    if (count <= 0) return;
    this.undoStack.push(count);
    this.redoStack = [];
  }

  reset(stacks?: { undo: number[]; redo: number[] }): void {
    this.undoStack = stacks ? [...stacks.undo] : [];
    this.redoStack = stacks ? [...stacks.redo] : [];
  }

  /**
   * Sends ops one after another, each awaited before the next, so later ops may name entities
   * earlier ones added; answers the number that succeeded, grouped as one undo step.
   */
  runOps(ops: readonly Op[], group = true): Promise<number> {
    if (ops.length === 0 || !this.backend.editable()) return Promise.resolve(0);
    return this.enqueue(() => this.send(ops, group));
  }

  /**
   * Commits a tool's plan: in the queue, the backend first drops the constraints that would
   * over-constrain the sketch (all are kept when it cannot say), then the entities and the kept
   * constraints go as one undo group.
   */
  commitPlan(
    sketchId: string,
    plan: ToolPlan,
    filter: (plan: ToolPlan) => Promise<number[]>,
  ): Promise<number> {
    if (plan.entities.length + plan.constraints.length === 0 || !this.backend.editable()) {
      return Promise.resolve(0);
    }
    return this.enqueue(async () => {
      let kept = plan.constraints;
      if (kept.length > 0) {
        try {
          const accepted = new Set(await filter(plan));
          kept = kept.filter((_, i) => accepted.has(i));
        } catch (error) {
          if (!(error instanceof RpcError && error.code === RPC_CODES.unavailable)) {
            console.warn("sketch.filter_constraints failed", error);
          }
        }
      }
      return this.send(
        [
          ...plan.entities.map((entity) => ({ op: "sketch.add_entity", sketch_id: sketchId, entity })),
          ...kept.map((constraint) => ({ op: "sketch.add_constraint", sketch_id: sketchId, constraint })),
        ],
        true,
      );
    });
  }

  private async send(ops: readonly Op[], group: boolean): Promise<number> {
    let done = 0;
    let firstError: string | null = null;
    for (const op of ops) {
      try {
        const result = await this.backend.apply(op);
        if (result.ok) done++;
        else firstError ??= messages(result) || EDIT_TEXTS.rejected;
      } catch (error) {
        firstError ??= errorText(error) || EDIT_TEXTS.rejected;
      }
    }
    if (firstError !== null) this.backend.toast("error", firstError);
    if (group) this.pushUndoGroup(done);
    await this.backend.reload();
    return done;
  }

  applyGroup(ops: readonly Op[]): Promise<number> {
    return this.runOps(ops, true);
  }

  /** One op with the backend's report of what it dropped; true when it was applied. */
  applyEdit(op: Op, verb: string): Promise<boolean> {
    if (!this.backend.editable()) return Promise.resolve(false);
    return this.enqueue(async () => {
      let result: ApplyResult;
      try {
        result = await this.backend.apply(op);
      } catch (error) {
        this.backend.toast("error", errorText(error));
        return false;
      }
      if (!result.ok) {
        this.backend.toast("error", messages(result) || EDIT_TEXTS.opRejected(op.op));
        await this.backend.reload();
        return false;
      }
      this.pushUndoGroup(1);
      const report = (result.report ?? null) as { dropped?: Dropped[] } | null;
      const text = editMessage(verb, report?.dropped);
      await this.backend.reload();
      this.lastEdit = { op: op.op, text, report };
      this.backend.toast("info", text);
      return true;
    });
  }

  /**
   * One op as one undo step, a rejection shown as the backend's messages (or `rejected`); true
   * when it was applied. The document is reloaded either way, so the page shows the backend's truth.
   */
  applyOne(op: Op, rejected: string): Promise<boolean> {
    if (!this.backend.editable()) return Promise.resolve(false);
    return this.enqueue(async () => {
      let ok = false;
      try {
        const result = await this.backend.apply(op);
        ok = result.ok;
        if (!ok) this.backend.toast("error", messages(result) || rejected);
      } catch (error) {
        this.backend.toast("error", errorText(error) || rejected);
      }
      if (ok) this.pushUndoGroup(1);
      await this.backend.reload();
      return ok;
    });
  }

  /** Undoes the last group step by step, stopping at the first step that fails. */
  undo(): Promise<number> {
    return this.enqueue(() => this.step(this.undoStack, this.redoStack, () => this.backend.undo()));
  }

  redo(): Promise<number> {
    return this.enqueue(() => this.step(this.redoStack, this.undoStack, () => this.backend.redo()));
  }

  private async step(from: number[], to: number[], one: () => Promise<ApplyResult | null>): Promise<number> {
    const size = from.pop() ?? 1;
    let done = 0;
    while (done < size) {
      let result: ApplyResult | null;
      try {
        result = await one();
      } catch {
        result = null;
      }
      if (!result?.ok) break;
      done++;
    }
    if (done > 0) to.push(done);
    return done;
  }

  /** Resolves when the queue and every tracked promise have settled, and nothing new came. */
  async idle(): Promise<void> {
    for (;;) {
      const tail = this.tail;
      await Promise.allSettled([tail, ...this.tracked]);
      if (tail === this.tail && this.tracked.size === 0) return;
    }
  }
}

/** The ops of the first delete phase, and the points left for the second. */
export function deletePhases(
  sketchId: string,
  view: SketchView,
  selection: readonly string[],
  items: readonly { id: string; kind: "constraint" | "dimension" }[],
): { first: Op[]; points: string[] } {
  const first: Op[] = items.map((it) =>
    it.kind === "constraint"
      ? { op: "sketch.delete_constraint", sketch_id: sketchId, constraint_id: it.id }
      : { op: "sketch.delete_dimension", sketch_id: sketchId, dimension_id: it.id },
  );
  const points: string[] = [];
  for (const id of selection) {
    const e = view.entities.get(id);
    if (!e || isReserved(id)) continue;
    if (e.type === "point") points.push(id);
    else first.push({ op: "sketch.delete_entity", sketch_id: sketchId, entity_id: id, cascade: true });
  }
  return { first, points };
}

/**
 * Deletes the selection in two groups: curves, constraints and dimensions first, then the
 * selected points the first group's cascade left standing.
 */
export async function deleteSelection(
  pipeline: EditPipeline,
  sketchId: string,
  view: () => SketchView,
  selection: readonly string[],
  items: readonly { id: string; kind: "constraint" | "dimension" }[],
): Promise<void> {
  const { first, points } = deletePhases(sketchId, view(), selection, items);
  await pipeline.applyGroup(first);
  const after = view();
  const survivors = points.filter((id) => after.entities.has(id));
  await pipeline.applyGroup(
    survivors.map((id) => ({
      op: "sketch.delete_entity",
      sketch_id: sketchId,
      entity_id: id,
      cascade: true,
    })),
  );
}

export type KeyAction =
  { kind: "undo" } | { kind: "redo" } | { kind: "escape" } | { kind: "enter" } | { kind: "delete" };

export type KeyInput = {
  key: string;
  ctrlKey?: boolean;
  metaKey?: boolean;
  altKey?: boolean;
  shiftKey?: boolean;
};

/**
 * What a key does inside an open sketch, or null when the sketch itself does not handle it;
 * the palette's single-letter shortcuts live on their command records.
 */
export function keyAction(e: KeyInput, readOnly: boolean): KeyAction | null {
  const mod = e.ctrlKey || e.metaKey;
  const plain = !mod && !e.altKey && !e.shiftKey;
  if (readOnly) return e.key === "Escape" && plain ? { kind: "escape" } : null;
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  if (mod && !e.altKey) {
    if (key === "z") return e.shiftKey ? { kind: "redo" } : { kind: "undo" };
    if (key === "y") return { kind: "redo" };
    return null;
  }
  if (mod || e.altKey) return null;
  if (key === "Escape") return { kind: "escape" };
  if (key === "Enter") return { kind: "enter" };
  if (key === "Delete" || key === "Backspace") return { kind: "delete" };
  return null;
}

export type EscapeState = {
  box: boolean;
  dimInput: boolean;
  /** The modify tool takes the Escape (it had picks). */
  modifyConsumes: () => boolean;
  /** The creation tool takes the Escape (it had clicks or a chain). */
  toolConsumes: () => boolean;
  picks: number;
  tool: string;
  selection: number;
};

export type EscapeStep = "box" | "dimInput" | "modify" | "tool" | "picks" | "selection" | "select" | null;

/** The first thing Escape cancels; it never leaves the sketch. */
export function escapeStep(s: EscapeState): EscapeStep {
  if (s.box) return "box";
  if (s.dimInput) return "dimInput";
  if (s.modifyConsumes()) return "modify";
  if (s.toolConsumes()) return "tool";
  if (s.picks > 0) return "picks";
  if (s.tool === "select") return s.selection > 0 ? "selection" : null;
  return "select";
}
