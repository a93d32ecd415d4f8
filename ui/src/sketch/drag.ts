// Dragging sketch geometry while the backend solves: one `sketch.drag` in flight at a time, the
// latest pointer target sent once per animation frame, and on release `sketch.drag_end` plus the
// constraints a snap at the end implies, all undone as one step.

import { errorText } from "../base/errors";
import { RPC_CODES, RpcError } from "../backend";
import type { Op } from "../session";
import type { Vec2 } from "./geometry";
import { definingPoints, isReserved, type SketchConstraint } from "./sketchRecord";
import { snapPoint, type SnapResult } from "./snap";
import type { DragAnswer, SketchView } from "./view";

export const DRAG_TEXTS = {
  failed: (error: string) => "Drag failed: " + error,
  overConstrains: (type: string) =>
    "Snap constraint " +
    type.replace(/_/g, " ") +
    " not added: it would over-constrain the sketch (the move is kept)",
  conflicts: (type: string) =>
    "Snap constraint " +
    type.replace(/_/g, " ") +
    " not added: it conflicts with existing constraints (the move is kept)",
} as const;

/** How many round-trip and solver times are kept for the status line. */
export const DRAG_SAMPLES = 1000;

export type DragParams = {
  doc_id: string;
  sketch_id: string;
  entity_id: string;
  target: Vec2;
  anchor?: Vec2;
};

export type DragReply = DragAnswer & { time_ms?: number };

/** What the drag controller needs from the session around it. */
export interface DragHost {
  drag(params: DragParams): Promise<DragReply>;
  dragEnd(params: DragParams): Promise<{ edits?: number }>;
  reload(): Promise<void>;
  /** The open sketch as last loaded (the drag answers are not in it). */
  view(): SketchView;
  constraints(): readonly SketchConstraint[];
  /** Every id in use by the sketch's entities, constraints and dimensions. */
  ids(): Iterable<string>;
  /** The conflicting item ids after the last reload. */
  conflicting(): readonly string[];
  /** The indices of the constraints the backend would keep. */
  filter(constraints: SketchConstraint[]): Promise<number[]>;
  /** Sends ops through the edit queue without grouping them; answers how many succeeded. */
  runOps(ops: Op[]): Promise<number>;
  pushUndoGroup(count: number): void;
  /** Shows a drag answer's solved positions, or none. */
  showDrag(answer: DragAnswer | null): void;
  toast(kind: "error" | "info", text: string): void;
  requestFrame(callback: () => void): number;
  cancelFrame(handle: number): void;
  now(): number;
}

type DragState = {
  entityId: string;
  start: Vec2;
  target: Vec2;
  sent: Vec2 | null;
  inFlight: Promise<unknown> | null;
  moved: boolean;
  frame: number | null;
  ending: boolean;
  snapPoint: string | null;
  anchor: Vec2 | null;
  snap: SnapResult | null;
  ids: { docId: string; sketchId: string };
  tol: number;
};

/** Whether a fix constraint holds the entity, directly or through a fixed entity built on the point. */
export function heldByFix(
  view: SketchView,
  constraints: readonly SketchConstraint[],
  entityId: string,
): boolean {
  for (const c of constraints) {
    if (c.type !== "fix" || typeof c.entity !== "string") continue;
    if (c.entity === entityId) return true;
    const fixed = view.entities.get(c.entity);
    if (fixed && definingPoints(fixed).includes(entityId)) return true;
  }
  return false;
}

/** The dragged point, the points coincident with it (transitively) and every entity using them. */
export function dragExclusions(
  view: SketchView,
  constraints: readonly SketchConstraint[],
  pointId: string,
): Set<string> {
  const points = new Set([pointId]);
  for (let grew = true; grew;) {
    grew = false;
    for (const c of constraints) {
      if (c.type !== "coincident" || typeof c.a !== "string" || typeof c.b !== "string") continue;
      if (points.has(c.a) !== points.has(c.b)) {
        points.add(c.a);
        points.add(c.b);
        grew = true;
      }
    }
  }
  const out = new Set(points);
  for (const p of points) for (const user of view.pointUsers.get(p) ?? []) out.add(user);
  return out;
}

/** The constraints a snap at the end of a point drag implies. */
export function snapConstraints(snap: SnapResult | null, pointId: string): SketchConstraint[] {
  if (!snap) return [];
  if (snap.pointId) return [{ id: "", type: "coincident", a: snap.pointId, b: pointId }];
  if (snap.kind === "midpoint" && snap.curveId)
    return [{ id: "", type: "midpoint", point: pointId, line: snap.curveId }];
  if (snap.kind === "on_curve" && snap.curveId) {
    return [{ id: "", type: "point_on_curve", point: pointId, curve: snap.curveId }];
  }
  const out: SketchConstraint[] = [];
  if (snap.alignX) out.push({ id: "", type: "vertical", a: snap.alignX.pointId, b: pointId });
  if (snap.alignY) out.push({ id: "", type: "horizontal", a: snap.alignY.pointId, b: pointId });
  return out;
}

const UNORDERED = new Set(["coincident", "horizontal", "vertical"]);
const OPERANDS = ["a", "b", "point", "line", "curve", "axis", "entity", "at"] as const;

function operandKey(c: SketchConstraint): string {
  const values = OPERANDS.map((f) => (typeof c[f] === "string" ? (c[f] as string) : ""));
  if (UNORDERED.has(c.type)) {
    const [a, b] = [values[0], values[1]].sort();
    values[0] = a;
    values[1] = b;
  }
  return c.type + "\u0000" + values.join("\u0000");
}

/** Whether the sketch already has this constraint (operands unordered for coincident, horizontal, vertical). */
export function hasConstraint(existing: readonly SketchConstraint[], c: SketchConstraint): boolean {
  const key = operandKey(c);
  return existing.some((e) => operandKey(e) === key);
}

/** The first "c" + number id nothing in the sketch uses. */
export function freeConstraintId(used: Iterable<string>, reserved: ReadonlySet<string> = new Set()): string {
  const taken = new Set(used);
  let n = 1;
  while (taken.has("c" + n) || reserved.has("c" + n)) n++;
  return "c" + n;
}

/** Percentile q of samples: the sorted sample at min(n - 1, floor(q n)). */
export function percentile(samples: readonly number[], q: number): number {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

/** The status line's drag timing, or "" before any drag answered. */
export function dragStatsText(samples: readonly number[]): string {
  if (samples.length === 0) return "";
  const f = (q: number) => percentile(samples, q).toFixed(1);
  return "drag " + samples.length + "x: p50 " + f(0.5) + " ms, p95 " + f(0.95) + " ms";
}

const same = (a: Vec2 | null, b: Vec2) => a !== null && a[0] === b[0] && a[1] === b[1];

export type DragStart = {
  docId: string;
  sketchId: string;
  entityId: string;
  /** The sketch point pressed. */
  at: Vec2;
  /** The pick tolerance in sketch millimetres. */
  tol: number;
};

export class DragController {
  /** Round-trip times of `sketch.drag` (ms), the last 1,000. */
  readonly roundTrips: number[] = [];
  /** The solver times the answers reported (ms), the last 1,000. */
  readonly solverTimes: number[] = [];
  private state: DragState | null = null;

  constructor(private readonly host: DragHost) {}

  dragging(): boolean {
    return this.state !== null;
  }

  /** The snap of the point being dragged, for the overlay. */
  dragSnap(): SnapResult | null {
    return this.state?.snap ?? null;
  }

  /**
   * Starts a drag of an entity pressed in the select tool; false for geometry that cannot move:
   * the sketch's own frame, projected geometry, and geometry a fix constraint holds.
   */
  start(s: DragStart): boolean {
    const view = this.host.view();
    const entity = view.entities.get(s.entityId);
    if (!entity || isReserved(s.entityId) || entity.projected_from) return false;
    if (heldByFix(view, this.host.constraints(), s.entityId)) return false;
    const isPoint = entity.type === "point";
    this.state = {
      entityId: s.entityId,
      start: s.at,
      target: s.at,
      sent: null,
      inFlight: null,
      moved: false,
      frame: null,
      ending: false,
      snapPoint: isPoint ? s.entityId : null,
      // Whole curves (and texts) move by the grab point; a circle's drag sets its radius.
      anchor: isPoint || entity.type === "circle" ? null : s.at,
      snap: null,
      ids: { docId: s.docId, sketchId: s.sketchId },
      tol: s.tol,
    };
    return true;
  }

  /** A pointer move: the new target (snapped for points unless Ctrl is held), sent on the next frame. */
  move(raw: Vec2, mods: { ctrl?: boolean } = {}): void {
    const s = this.state;
    if (!s || s.ending) return;
    this.setTarget(s, raw, mods.ctrl === true);
    if (!s.moved && Math.hypot(raw[0] - s.start[0], raw[1] - s.start[1]) > s.tol / 2) s.moved = true;
    if (s.moved) this.schedule(s);
  }

  private setTarget(s: DragState, raw: Vec2, ctrl: boolean): void {
    s.snap = null;
    s.target = raw;
    if (!s.snapPoint || ctrl) return;
    const view = this.host.view();
    const exclude = dragExclusions(view, this.host.constraints(), s.snapPoint);
    const snap = snapPoint(view, raw, { tol: s.tol, grid: null, exclude });
    if (snap.kind === "free" && !snap.alignX && !snap.alignY) return;
    s.target = snap.p;
    s.snap = snap;
  }

  // Chromium hands pointer moves to the page at the start of a frame, just before its animation
  // frame callbacks, so the frame a move asks for is the one it arrived in: sending each target at
  // once instead measured no faster from move to paint.
  private schedule(s: DragState): void {
    if (s.frame !== null || this.state !== s) return;
    s.frame = this.host.requestFrame(() => {
      s.frame = null;
      this.pump(s);
    });
  }

  private params(s: DragState, target: Vec2): DragParams {
    const p: DragParams = {
      doc_id: s.ids.docId,
      sketch_id: s.ids.sketchId,
      entity_id: s.entityId,
      target,
    };
    if (s.anchor) p.anchor = s.anchor;
    return p;
  }

  private pump(s: DragState): void {
    if (s.inFlight || s.ending || this.state !== s || same(s.sent, s.target)) return;
    const target = s.target;
    s.sent = target;
    const began = this.host.now();
    const request = this.host.drag(this.params(s, target)).then(
      (reply) => {
        keep(this.roundTrips, this.host.now() - began);
        if (typeof reply.time_ms === "number") keep(this.solverTimes, reply.time_ms);
        if (this.state === s) this.host.showDrag({ points: reply.points, scalars: reply.scalars });
      },
      (error) => {
        if (!(error instanceof RpcError && error.code === RPC_CODES.unavailable)) {
          console.warn("sketch.drag failed", error);
        }
      },
    );
    s.inFlight = request;
    void request.then(() => {
      s.inFlight = null;
      this.schedule(s);
    });
  }

  /**
   * The pointer was released: a drag that never moved was a click and sends nothing; otherwise
   * the move is made permanent. Resolves when everything is done.
   */
  end(raw?: Vec2, mods: { ctrl?: boolean } = {}): Promise<void> {
    const s = this.state;
    if (!s || s.ending) return Promise.resolve();
    if (!s.moved) {
      this.drop(s);
      return Promise.resolve();
    }
    if (raw) this.setTarget(s, raw, mods.ctrl === true);
    s.ending = true;
    return this.finish(s);
  }

  /** Pointer cancel: ends like a release at the last target. */
  cancel(): Promise<void> {
    return this.end();
  }

  /** Leaving the sketch: the drag is dropped at once and nothing is sent. */
  abandon(): void {
    if (this.state) this.drop(this.state);
  }

  private drop(s: DragState): void {
    if (s.frame !== null) this.host.cancelFrame(s.frame);
    s.frame = null;
    if (this.state === s) this.state = null;
    this.host.showDrag(null);
  }

  private async finish(s: DragState): Promise<void> {
    const host = this.host;
    if (s.frame !== null) host.cancelFrame(s.frame);
    s.frame = null;
    let steps = 0;
    try {
      while (s.inFlight) await s.inFlight;
      try {
        const answer = await host.dragEnd(this.params(s, s.target));
        steps += typeof answer?.edits === "number" ? answer.edits : 0;
      } finally {
        await host.reload();
      }
      if (s.snapPoint && s.snap) steps += await this.addSnapConstraints(s.ids.sketchId, s.snapPoint, s.snap);
    } catch (error) {
      host.toast("error", DRAG_TEXTS.failed(errorText(error)));
    } finally {
      host.pushUndoGroup(steps);
      if (this.state === s) this.state = null;
      host.showDrag(null);
    }
  }

  /** Adds what the end snap implies, skipping present, over-constraining and conflicting ones; answers the steps made. */
  private async addSnapConstraints(sketchId: string, pointId: string, snap: SnapResult): Promise<number> {
    const host = this.host;
    const wanted = snapConstraints(snap, pointId).filter((c) => !hasConstraint(host.constraints(), c));
    if (wanted.length === 0) return 0;
    const reserved = new Set<string>();
    for (const c of wanted) {
      c.id = freeConstraintId(host.ids(), reserved);
      reserved.add(c.id);
    }
    let accepted: Set<number>;
    try {
      accepted = new Set(await host.filter(wanted));
    } catch (error) {
      if (!(error instanceof RpcError && error.code === RPC_CODES.unavailable)) {
        console.warn("sketch.filter_constraints failed", error);
      }
      accepted = new Set(wanted.map((_, i) => i));
    }
    let steps = 0;
    for (const [i, c] of wanted.entries()) {
      if (!accepted.has(i)) {
        host.toast("info", DRAG_TEXTS.overConstrains(c.type));
        continue;
      }
      const added = await host.runOps([{ op: "sketch.add_constraint", sketch_id: sketchId, constraint: c }]);
      steps += added;
      if (added === 0 || !host.conflicting().includes(c.id)) continue;
      steps += await host.runOps([
        { op: "sketch.delete_constraint", sketch_id: sketchId, constraint_id: c.id },
      ]);
      host.toast("info", DRAG_TEXTS.conflicts(c.type));
    }
    return steps;
  }
}

function keep(list: number[], value: number): void {
  list.push(value);
  if (list.length > DRAG_SAMPLES) list.splice(0, list.length - DRAG_SAMPLES);
}
