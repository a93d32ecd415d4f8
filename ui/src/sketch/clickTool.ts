// What every creation tool shares: the context a tool reads, the preview it shows, and the click
// tool that snaps clicks, drops a repeated one and turns them into a plan or, for a degenerate
// shape, into nothing.

import { dist, mid, type Vec2 } from "./geometry";
import { IdAllocator, PlanBuilder, type ToolPlan } from "./plan";
import { snapPoint, snapWithDirection, type Click } from "./snap";
import { SketchView } from "./view";

export type ToolContext = {
  view: SketchView;
  alloc: IdAllocator;
  construction: boolean;
  tol: number;
  grid: number | null;
  polygonSides: number;
  conicRho: number;
};

export type Glyph = { at: Vec2; type: string };
export type ToolPreview = { plan: ToolPlan | null; view: SketchView | null; cursor: Click; glyphs: Glyph[] };

export interface SketchTool {
  readonly id: string;
  readonly label: string;
  readonly needed: number;
  readonly active: boolean;
  readonly prompt: string;
  click(ctx: ToolContext, p: Vec2): ToolPlan | null;
  finish(ctx: ToolContext): ToolPlan | null;
  escape(): boolean;
  preview(ctx: ToolContext, cursor: Vec2): ToolPreview;
}

/** A build that meets a zero length, radius or width, or collinear points. */
export class Degenerate extends Error {}
export const EPS = 1e-9;
export function need(ok: boolean): void {
  if (!ok) throw new Degenerate();
}

/** Fresh ids for a preview, so previews never take ids a committed plan will want. */
export function previewAlloc(view: SketchView): IdAllocator {
  return new IdAllocator([...view.entities.keys(), "~"]);
}

/** Where a plan's constraint shows its glyph: at `b`, or the point it places. */
export function planGlyphs(plan: ToolPlan, view: SketchView): Glyph[] {
  const at = (id: unknown): Vec2 | null => {
    if (typeof id !== "string") return null;
    const p = view.points.get(id);
    if (p) return p;
    const c = view.curveById.get(id);
    if (!c) return null;
    if (c.geom.kind === "line") return mid(c.geom.a, c.geom.b);
    return c.pts[Math.floor(c.pts.length / 2)] ?? null;
  };
  const glyphs: Glyph[] = [];
  for (const c of plan.constraints) {
    let p: Vec2 | null;
    if (c.type === "midpoint" || c.type === "point_on_curve") p = at(c.point);
    else if (c.type === "horizontal" || c.type === "vertical") p = at(c.b ?? c.a);
    else p = at(c.b);
    if (p) glyphs.push({ at: p, type: c.type });
  }
  return glyphs;
}

export abstract class ClickTool implements SketchTool {
  abstract readonly id: string;
  abstract readonly label: string;
  abstract readonly needed: number;
  protected abstract readonly prompts: readonly string[];
  protected clicks: Click[] = [];

  get active(): boolean {
    return this.clicks.length > 0;
  }

  get prompt(): string {
    return this.prompts[Math.min(this.clicks.length, this.prompts.length - 1)];
  }

  /** Builds the plan of `clicks` (possibly fewer than needed, for previews) into `b`. */
  protected abstract build(ctx: ToolContext, clicks: readonly Click[], b: PlanBuilder): void;

  /** The snapped click at position `index`, or null when such a click does not count. */
  protected snapClick(ctx: ToolContext, p: Vec2, _index: number): Click | null {
    return { snap: snapPoint(ctx.view, p, { tol: ctx.tol, grid: ctx.grid }) };
  }

  protected directed(ctx: ToolContext, p: Vec2): Click {
    return snapWithDirection(ctx.view, this.clicks[0].snap.p, p, { tol: ctx.tol, grid: ctx.grid });
  }

  protected plan(ctx: ToolContext, alloc: IdAllocator, clicks: readonly Click[]): ToolPlan | null {
    const b = new PlanBuilder(alloc, ctx.construction);
    try {
      this.build(ctx, clicks, b);
    } catch (e) {
      if (e instanceof Degenerate) return null;
      throw e;
    }
    return b.plan();
  }

  /** The click counts unless it lands within a quarter tolerance of the previous one. */
  protected accept(ctx: ToolContext, p: Vec2): Click | null {
    const c = this.snapClick(ctx, p, this.clicks.length);
    if (!c) return null;
    const prev = this.clicks[this.clicks.length - 1];
    if (prev && dist(prev.snap.p, c.snap.p) < ctx.tol * 0.25) return null;
    return c;
  }

  click(ctx: ToolContext, p: Vec2): ToolPlan | null {
    const c = this.accept(ctx, p);
    if (!c) return null;
    this.clicks.push(c);
    if (this.clicks.length < this.needed) return null;
    const clicks = this.clicks;
    this.clicks = [];
    return this.plan(ctx, ctx.alloc, clicks);
  }

  finish(_ctx: ToolContext): ToolPlan | null {
    return null;
  }

  escape(): boolean {
    const was = this.active;
    this.clicks = [];
    return was;
  }

  preview(ctx: ToolContext, cursor: Vec2): ToolPreview {
    const c = this.snapClick(ctx, cursor, this.clicks.length) ?? {
      snap: { p: cursor, raw: cursor, kind: "free" },
    };
    if (this.clicks.length === 0) return { plan: null, view: null, cursor: c, glyphs: [] };
    const plan = this.plan(ctx, previewAlloc(ctx.view), [...this.clicks, c]);
    if (!plan) return { plan: null, view: null, cursor: c, glyphs: [] };
    const whole = new SketchView([...ctx.view.entities.values(), ...plan.entities], null, false);
    return {
      plan,
      view: new SketchView(plan.entities.concat(pointsUsed(plan, ctx.view)), null, false),
      cursor: c,
      glyphs: planGlyphs(plan, whole),
    };
  }
}

/** Existing points a plan's curves use, so the plan's own view can draw them. */
export function pointsUsed(plan: ToolPlan, view: SketchView) {
  const own = new Set(plan.entities.map((e) => e.id));
  const out = [];
  for (const id of new Set(plan.entities.flatMap((e) => Object.values(e).flat()))) {
    if (typeof id !== "string" || own.has(id)) continue;
    const e = view.entities.get(id);
    const p = view.points.get(id);
    if (e?.type === "point" && p) out.push({ ...e, x: p[0], y: p[1] });
  }
  return out;
}

/** The circle through three points, or null when they are (nearly) collinear. */
export function circleThrough(a: Vec2, b: Vec2, c: Vec2): { c: Vec2; r: number } | null {
  const d = 2 * (a[0] * (b[1] - c[1]) + b[0] * (c[1] - a[1]) + c[0] * (a[1] - b[1]));
  if (Math.abs(d) < 1e-12) return null;
  const a2 = a[0] * a[0] + a[1] * a[1];
  const b2 = b[0] * b[0] + b[1] * b[1];
  const c2 = c[0] * c[0] + c[1] * c[1];
  const center: Vec2 = [
    (a2 * (b[1] - c[1]) + b2 * (c[1] - a[1]) + c2 * (a[1] - b[1])) / d,
    (a2 * (c[0] - b[0]) + b2 * (a[0] - c[0]) + c2 * (b[0] - a[0])) / d,
  ];
  return { c: center, r: dist(center, a) };
}

export const angle = (c: Vec2, p: Vec2) => Math.atan2(p[1] - c[1], p[0] - c[0]);

export function closedLoop(b: PlanBuilder, ids: string[]): string[] {
  return ids.map((id, i) => b.line(id, ids[(i + 1) % ids.length]));
}
