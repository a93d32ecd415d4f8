// The eighteen creation tools: clicks on the sketch plane, snapped, become a plan of new
// entities and the constraints those clicks imply.

import {
  add,
  cross,
  dist,
  dot,
  ellipseParam,
  ellipsePoint,
  inSweep,
  leftNormal,
  len,
  mid,
  polar,
  scale,
  shortAngle,
  sub,
  unit,
  ccwSweep,
  basis,
  clampedKnots,
  type Vec2,
} from "./geometry";
import { PlanBuilder, type ToolPlan } from "./plan";
import {
  curvesEndingAt,
  endTangent,
  inferRelation,
  snapPoint,
  snapWithDirection,
  type Click,
  type SnapResult,
} from "./snap";
import { CREATION_TOOL_LABELS } from "./palette";
import {
  angle,
  circleThrough,
  ClickTool,
  closedLoop,
  EPS,
  need,
  planGlyphs,
  pointsUsed,
  previewAlloc,
  type SketchTool,
  type ToolContext,
  type ToolPreview,
} from "./clickTool";
import { SketchView } from "./view";

export { isCreationTool } from "./palette";
export {
  circleThrough,
  planGlyphs,
  type Glyph,
  type SketchTool,
  type ToolContext,
  type ToolPreview,
} from "./clickTool";

class LineTool extends ClickTool {
  readonly id = "line";
  readonly label = CREATION_TOOL_LABELS.line;
  readonly needed = Infinity;
  protected readonly prompts = [
    "Pick the start point",
    "Pick the next point (Esc ends the line, click the start point to close)",
  ];
  /** The chain: its first click, its end, and the ids clicking which closes the outline. */
  private chain: { first: Click; lastId?: string; last: Vec2; closers: Set<string> } | null = null;
  private lastLine: string | undefined;

  override get active(): boolean {
    return this.chain !== null;
  }

  override get prompt(): string {
    return this.prompts[this.chain ? 1 : 0];
  }

  protected override snapClick(ctx: ToolContext, p: Vec2): Click {
    if (!this.chain) return { snap: snapPoint(ctx.view, p, { tol: ctx.tol, grid: ctx.grid }) };
    const exclude = new Set(this.chain.lastId ? [this.chain.lastId] : []);
    const click = snapWithDirection(ctx.view, this.chain.last, p, { tol: ctx.tol, grid: ctx.grid, exclude });
    if (click.snap.kind !== "free" && click.snap.kind !== "grid") return click;
    const startId = this.chain.lastId ?? this.chain.first.snap.pointId;
    const found = inferRelation(ctx.view, startId, this.chain.last, p, this.lastLine, exclude);
    if (!found) return click;
    if (found.rel.type === "tangent" || !click.dir) {
      return { snap: { p: found.p, raw: p, kind: "free" }, rel: found.rel };
    }
    return click;
  }

  /** One segment from the chain's end to `c`; the first segment also places its start. */
  protected build(_ctx: ToolContext, clicks: readonly Click[], b: PlanBuilder): void {
    const chain = this.chain;
    const c = clicks[clicks.length - 1];
    need(chain !== null && dist(chain.last, c.snap.p) >= EPS);
    const start = chain!.lastId ?? b.point(chain!.first.snap.p, chain!.first.snap);
    const end = b.point(c.snap.p, c.snap);
    const line = b.line(start, end);
    if (c.dir) b.constraint({ type: c.dir, a: line });
    if (c.rel) b.constraint({ type: c.rel.type, a: c.rel.ref, b: line });
  }

  override click(ctx: ToolContext, p: Vec2): ToolPlan | null {
    const c = this.snapClick(ctx, p);
    if (!this.chain) {
      const closers = new Set(c.snap.pointId ? [c.snap.pointId] : []);
      this.chain = { first: c, last: c.snap.p, closers };
      this.rememberLine(ctx, c);
      return null;
    }
    if (dist(this.chain.last, c.snap.p) < ctx.tol * 0.25) return null;
    const plan = this.plan(ctx, ctx.alloc, [c]);
    if (!plan) return null;
    const line = plan.entities[plan.entities.length - 1];
    if (this.chain.lastId === undefined) this.chain.closers.add(String(line.start));
    const closes = c.snap.pointId !== undefined && this.chain.closers.has(c.snap.pointId);
    this.rememberLine(ctx, c);
    if (closes) this.reset();
    else this.chain = { ...this.chain, lastId: String(line.end), last: c.snap.p };
    return plan;
  }

  private rememberLine(ctx: ToolContext, c: Click): void {
    const id = c.snap.curveId;
    if (id && ctx.view.entities.get(id)?.type === "line") this.lastLine = id;
  }

  private reset(): void {
    this.chain = null;
    this.lastLine = undefined;
  }

  override finish(): ToolPlan | null {
    this.reset();
    return null;
  }

  override escape(): boolean {
    const was = this.active;
    this.reset();
    return was;
  }

  override preview(ctx: ToolContext, cursor: Vec2): ToolPreview {
    const c = this.snapClick(ctx, cursor);
    if (!this.chain) return { plan: null, view: null, cursor: c, glyphs: [] };
    const plan = this.plan(ctx, previewAlloc(ctx.view), [c]);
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

class Rect2Tool extends ClickTool {
  readonly id = "rect2";
  readonly label = CREATION_TOOL_LABELS.rect2;
  readonly needed = 2;
  protected readonly prompts = ["Pick the first corner", "Pick the opposite corner"];
  protected build(_ctx: ToolContext, [a, c]: readonly Click[], b: PlanBuilder): void {
    const [x1, y1] = a.snap.p;
    const [x2, y2] = c.snap.p;
    need(Math.abs(x2 - x1) >= EPS && Math.abs(y2 - y1) >= EPS);
    const ids = [b.point([x1, y1], a.snap), b.point([x2, y1]), b.point([x2, y2], c.snap), b.point([x1, y2])];
    const [l1, l2, l3, l4] = closedLoop(b, ids);
    b.constraint({ type: "horizontal", a: l1 });
    b.constraint({ type: "vertical", a: l2 });
    b.constraint({ type: "horizontal", a: l3 });
    b.constraint({ type: "vertical", a: l4 });
  }
}

class Rect3Tool extends ClickTool {
  readonly id = "rect3";
  readonly label = CREATION_TOOL_LABELS.rect3;
  readonly needed = 3;
  protected readonly prompts = ["Pick the first corner", "Pick the end of the first edge", "Pick the width"];
  protected override snapClick(ctx: ToolContext, p: Vec2, index: number): Click {
    return index === 1 ? this.directed(ctx, p) : super.snapClick(ctx, p, index)!;
  }
  protected build(_ctx: ToolContext, clicks: readonly Click[], b: PlanBuilder): void {
    const [c1, c2, c3] = clicks;
    const p1 = c1.snap.p;
    const p2 = c2.snap.p;
    const e = sub(p2, p1);
    need(len(e) >= EPS);
    if (!c3) {
      const l = b.line(b.point(p1, c1.snap), b.point(p2, c2.snap));
      if (c2.dir) b.constraint({ type: c2.dir, a: l });
      return;
    }
    const n = leftNormal(unit(e));
    const w = dot(sub(c3.snap.p, p1), n);
    need(Math.abs(w) >= EPS);
    const ids = [
      b.point(p1, c1.snap),
      b.point(p2, c2.snap),
      b.point(add(p2, scale(n, w))),
      b.point(add(p1, scale(n, w))),
    ];
    const [l1, l2, l3, l4] = closedLoop(b, ids);
    if (c2.dir) b.constraint({ type: c2.dir, a: l1 });
    b.constraint({ type: "perpendicular", a: l1, b: l2 });
    b.constraint({ type: "parallel", a: l1, b: l3 });
    b.constraint({ type: "parallel", a: l2, b: l4 });
  }
}

class RectCenterTool extends ClickTool {
  readonly id = "rectc";
  readonly label = CREATION_TOOL_LABELS.rectc;
  readonly needed = 2;
  protected readonly prompts = ["Pick the center", "Pick a corner"];
  protected build(_ctx: ToolContext, [c1, c2]: readonly Click[], b: PlanBuilder): void {
    const c = c1.snap.p;
    const [dx, dy] = sub(c2.snap.p, c);
    need(Math.abs(dx) >= EPS && Math.abs(dy) >= EPS);
    const ids = [
      b.point([c[0] - dx, c[1] - dy]),
      b.point([c[0] + dx, c[1] - dy]),
      b.point([c[0] + dx, c[1] + dy], c2.snap),
      b.point([c[0] - dx, c[1] + dy]),
    ];
    const [l1, l2, l3, l4] = closedLoop(b, ids);
    b.constraint({ type: "horizontal", a: l1 });
    b.constraint({ type: "vertical", a: l2 });
    b.constraint({ type: "horizontal", a: l3 });
    b.constraint({ type: "vertical", a: l4 });
    const center = b.point(c, c1.snap);
    const diagonal = b.line(ids[0], ids[2], true);
    b.constraint({ type: "midpoint", point: center, line: diagonal });
  }
}

class CircleTool extends ClickTool {
  readonly id = "circle";
  readonly label = CREATION_TOOL_LABELS.circle;
  readonly needed = 2;
  protected readonly prompts = ["Pick the center", "Pick the radius"];
  protected build(_ctx: ToolContext, [c1, c2]: readonly Click[], b: PlanBuilder): void {
    const r = dist(c1.snap.p, c2.snap.p);
    need(r >= EPS);
    const circle = b.circle(b.point(c1.snap.p, c1.snap), r);
    b.onCurve(c2.snap, circle);
  }
}

function twoPointCircle(c1: Click, c2: Click, b: PlanBuilder): string {
  const r = dist(c1.snap.p, c2.snap.p) / 2;
  need(r >= EPS);
  const circle = b.circle(b.point(mid(c1.snap.p, c2.snap.p)), r);
  b.onCurve(c1.snap, circle);
  b.onCurve(c2.snap, circle);
  return circle;
}

class Circle2Tool extends ClickTool {
  readonly id = "circle2";
  readonly label = CREATION_TOOL_LABELS.circle2;
  readonly needed = 2;
  protected readonly prompts = ["Pick the first point on the circle", "Pick the opposite point"];
  protected build(_ctx: ToolContext, [c1, c2]: readonly Click[], b: PlanBuilder): void {
    twoPointCircle(c1, c2, b);
  }
}

class Circle3Tool extends ClickTool {
  readonly id = "circle3";
  readonly label = CREATION_TOOL_LABELS.circle3;
  readonly needed = 3;
  protected readonly prompts = ["Pick the first point", "Pick the second point", "Pick the third point"];
  protected build(_ctx: ToolContext, clicks: readonly Click[], b: PlanBuilder): void {
    if (clicks.length === 2) {
      twoPointCircle(clicks[0], clicks[1], b);
      return;
    }
    const found = circleThrough(clicks[0].snap.p, clicks[1].snap.p, clicks[2].snap.p);
    need(found !== null && found.r >= EPS);
    const circle = b.circle(b.point(found!.c), found!.r);
    for (const c of clicks) b.onCurve(c.snap, circle);
  }
}

class Arc3Tool extends ClickTool {
  readonly id = "arc3";
  readonly label = CREATION_TOOL_LABELS.arc3;
  readonly needed = 3;
  protected readonly prompts = ["Pick the start point", "Pick the end point", "Pick a point on the arc"];
  protected build(_ctx: ToolContext, clicks: readonly Click[], b: PlanBuilder): void {
    const [c1, c2, c3] = clicks;
    need(dist(c1.snap.p, c2.snap.p) >= EPS);
    if (!c3) {
      b.line(b.point(c1.snap.p), b.point(c2.snap.p), true);
      return;
    }
    const found = circleThrough(c1.snap.p, c2.snap.p, c3.snap.p);
    need(found !== null);
    const { c } = found!;
    const a1 = angle(c, c1.snap.p);
    const a2 = angle(c, c2.snap.p);
    const forward = inSweep(a1, ccwSweep(a1, a2), angle(c, c3.snap.p));
    const center = b.point(c);
    const s = b.point(c1.snap.p, c1.snap);
    const e = b.point(c2.snap.p, c2.snap);
    if (forward) b.arc(center, s, e);
    else b.arc(center, e, s);
  }
}

class ArcCenterTool extends ClickTool {
  readonly id = "arcc";
  readonly label = CREATION_TOOL_LABELS.arcc;
  readonly needed = 3;
  protected readonly prompts = ["Pick the center", "Pick the start point", "Pick the end angle"];
  protected build(_ctx: ToolContext, clicks: readonly Click[], b: PlanBuilder): void {
    const [c1, c2, c3] = clicks;
    const c = c1.snap.p;
    const r = dist(c, c2.snap.p);
    need(r >= EPS);
    if (!c3) {
      b.circle(b.point(c, c1.snap), r, true);
      return;
    }
    const a0 = angle(c, c2.snap.p);
    const endAt = c3.snap.pointId ? c3.snap.p : polar(c, r, angle(c, c3.snap.p));
    const d = shortAngle(angle(c, endAt) - a0);
    need(Math.abs(d) >= EPS);
    const center = b.point(c, c1.snap);
    const s = b.point(c2.snap.p, c2.snap);
    const e = c3.snap.pointId ?? b.point(endAt);
    if (d >= 0) b.arc(center, s, e);
    else b.arc(center, e, s);
  }
}

class ArcTangentTool extends ClickTool {
  readonly id = "arct";
  readonly label = CREATION_TOOL_LABELS.arct;
  readonly needed = 2;
  protected readonly prompts = ["Pick the end point of a line or arc", "Pick the end point"];
  private from: { curve: string; tangent: Vec2 } | null = null;

  protected override snapClick(ctx: ToolContext, p: Vec2, index: number): Click | null {
    const click = super.snapClick(ctx, p, index)!;
    if (index > 0) return click;
    const id = click.snap.pointId;
    if (!id) return null;
    for (const curve of curvesEndingAt(ctx.view, id)) {
      const tangent = endTangent(ctx.view, curve, id);
      if (tangent) {
        this.from = { curve, tangent };
        return click;
      }
    }
    return null;
  }

  protected build(_ctx: ToolContext, [c1, c2]: readonly Click[], b: PlanBuilder): void {
    need(this.from !== null && c1.snap.pointId !== undefined);
    const { curve, tangent } = this.from!;
    const s = c1.snap.p;
    const d = sub(c2.snap.p, s);
    const n = leftNormal(tangent);
    const k = 2 * dot(n, d);
    const d2 = dot(d, d);
    need(Math.abs(k) >= 1e-9 * Math.max(d2, 1e-12) && d2 >= EPS * EPS);
    const f = d2 / k;
    const center = b.point(add(s, scale(n, f)));
    const end = b.point(c2.snap.p, c2.snap);
    const arc = f > 0 ? b.arc(center, c1.snap.pointId!, end) : b.arc(center, end, c1.snap.pointId!);
    b.constraint({ type: "tangent", a: curve, b: arc });
  }
}

class PolygonTool extends ClickTool {
  readonly id = "polygon";
  readonly label = CREATION_TOOL_LABELS.polygon;
  readonly needed = 2;
  protected readonly prompts = ["Pick the center", "Pick a vertex"];
  protected build(ctx: ToolContext, [c1, c2]: readonly Click[], b: PlanBuilder): void {
    const sides = Math.min(64, Math.max(3, Math.round(ctx.polygonSides) || 6));
    const c = c1.snap.p;
    const r = dist(c, c2.snap.p);
    need(r >= EPS);
    const center = b.point(c, c1.snap);
    const circle = b.circle(center, r, true);
    const a0 = angle(c, c2.snap.p);
    const ids: string[] = [];
    for (let i = 0; i < sides; i++) {
      const id = i === 0 ? b.point(c2.snap.p, c2.snap) : b.point(polar(c, r, a0 + (2 * Math.PI * i) / sides));
      b.constraint({ type: "point_on_curve", point: id, curve: circle });
      ids.push(id);
    }
    const lines = closedLoop(b, ids);
    for (let i = 1; i < lines.length; i++) b.constraint({ type: "equal", a: lines[0], b: lines[i] });
  }
}

class SlotTool extends ClickTool {
  readonly id = "slot";
  readonly label = CREATION_TOOL_LABELS.slot;
  readonly needed = 3;
  protected readonly prompts = ["Pick the first center", "Pick the second center", "Pick the width"];
  protected override snapClick(ctx: ToolContext, p: Vec2, index: number): Click {
    return index === 1 ? this.directed(ctx, p) : super.snapClick(ctx, p, index)!;
  }
  protected build(_ctx: ToolContext, clicks: readonly Click[], b: PlanBuilder): void {
    const [k1, k2, k3] = clicks;
    const c1 = k1.snap.p;
    const c2 = k2.snap.p;
    const e = sub(c2, c1);
    need(len(e) >= EPS);
    if (!k3) {
      b.line(b.point(c1, k1.snap), b.point(c2, k2.snap), true);
      return;
    }
    const n = leftNormal(unit(e));
    const w = Math.abs(dot(sub(k3.snap.p, c1), n));
    need(w >= EPS);
    const p1 = b.point(c1, k1.snap);
    const p2 = b.point(c2, k2.snap);
    const a = b.point(add(c1, scale(n, w)));
    const bb = b.point(add(c2, scale(n, w)));
    const c = b.point(sub(c2, scale(n, w)));
    const d = b.point(sub(c1, scale(n, w)));
    const top = b.line(bb, a);
    const bottom = b.line(d, c);
    const arc2 = b.arc(p2, c, bb);
    const arc1 = b.arc(p1, a, d);
    for (const line of [top, bottom]) {
      for (const arc of [arc2, arc1]) b.constraint({ type: "tangent", a: line, b: arc });
    }
    b.constraint({ type: "equal", a: arc1, b: arc2 });
    if (k2.dir) b.constraint({ type: k2.dir, a: p1, b: p2 });
  }
}

/**
 * Control points of the clamped uniform B-spline of degree min(3, n - 1) through the fit
 * points at their Greville parameters, by Gauss-Jordan elimination with partial pivoting.
 */
export function interpolate(fit: readonly Vec2[]): Vec2[] {
  const n = fit.length;
  if (n <= 2) return fit.slice();
  const p = Math.min(3, n - 1);
  const knots = clampedKnots(n, p);
  const m = fit.map((_, i) => {
    let u = 0;
    for (let k = i + 1; k <= i + p; k++) u += knots[k];
    return [...basis(knots, p, n, u / p), fit[i][0], fit[i][1]];
  });
  for (let col = 0; col < n; col++) {
    let piv = col;
    for (let r = col + 1; r < n; r++) if (Math.abs(m[r][col]) > Math.abs(m[piv][col])) piv = r;
    if (Math.abs(m[piv][col]) < 1e-14) return fit.slice();
    [m[col], m[piv]] = [m[piv], m[col]];
    const d = m[col][col];
    for (let k = col; k < n + 2; k++) m[col][k] /= d;
    for (let r = 0; r < n; r++) {
      if (r === col || m[r][col] === 0) continue;
      const f = m[r][col];
      for (let k = col; k < n + 2; k++) m[r][k] -= f * m[col][k];
    }
  }
  return m.map((row) => [row[n], row[n + 1]] as Vec2);
}

abstract class SplineToolBase extends ClickTool {
  readonly needed = Infinity;
  protected abstract points(fit: readonly Vec2[]): Vec2[];
  protected build(_ctx: ToolContext, clicks: readonly Click[], b: PlanBuilder): void {
    need(clicks.length >= 2);
    const pts = this.points(clicks.map((c) => c.snap.p));
    const last = pts.length - 1;
    b.spline(
      pts.map((p, i) => b.point(p, i === 0 ? clicks[0].snap : i === last ? clicks[last].snap : undefined)),
    );
  }
  override finish(ctx: ToolContext): ToolPlan | null {
    if (this.clicks.length < 2) return null;
    const clicks = this.clicks;
    this.clicks = [];
    return this.plan(ctx, ctx.alloc, clicks);
  }
}

class SplineTool extends SplineToolBase {
  readonly id = "spline";
  readonly label = CREATION_TOOL_LABELS.spline;
  protected readonly prompts = [
    "Pick fit points",
    "Pick fit points",
    "Pick more fit points, Enter or double click to finish",
  ];
  protected points(fit: readonly Vec2[]): Vec2[] {
    return interpolate(fit);
  }
}

class ControlSplineTool extends SplineToolBase {
  readonly id = "cpspline";
  readonly label = CREATION_TOOL_LABELS.cpspline;
  protected readonly prompts = [
    "Pick control points",
    "Pick control points",
    "Pick more control points, Enter or double click to finish",
  ];
  protected points(fit: readonly Vec2[]): Vec2[] {
    return fit.slice();
  }
}

/** Major radius, rotation and minor radius of an ellipse from its centre, axis end and a point on it. */
function ellipseShape(c: Vec2, axisEnd: Vec2, on?: Vec2): { a: number; rot: number; b: number } {
  const a = dist(c, axisEnd);
  need(a >= EPS);
  const rot = angle(c, axisEnd);
  if (!on) return { a, rot, b: a / 2 };
  const d = sub(on, c);
  const u = d[0] * Math.cos(rot) + d[1] * Math.sin(rot);
  const v = -d[0] * Math.sin(rot) + d[1] * Math.cos(rot);
  const arg = 1 - (u / a) ** 2;
  const b = arg > 1e-9 ? Math.abs(v) / Math.sqrt(arg) : Math.abs(v);
  need(b >= EPS);
  return { a, rot, b };
}

class EllipseTool extends ClickTool {
  readonly id = "ellipse";
  readonly label = CREATION_TOOL_LABELS.ellipse;
  readonly needed = 3;
  protected readonly prompts = [
    "Pick the center",
    "Pick the end of the major axis",
    "Pick a point on the ellipse",
  ];
  protected build(_ctx: ToolContext, [c1, c2, c3]: readonly Click[], b: PlanBuilder): void {
    const { a, rot, b: minor } = ellipseShape(c1.snap.p, c2.snap.p, c3?.snap.p);
    const e = b.ellipse(b.point(c1.snap.p, c1.snap), a, minor, rot);
    if (c3) b.onCurve(c3.snap, e);
  }
}

class EllipticalArcTool extends ClickTool {
  readonly id = "ellarc";
  readonly label = CREATION_TOOL_LABELS.ellarc;
  readonly needed = 4;
  protected readonly prompts = [
    "Pick the center",
    "Pick the end of the major axis",
    "Pick the start point",
    "Pick the end point",
  ];
  protected build(_ctx: ToolContext, [c1, c2, c3, c4]: readonly Click[], b: PlanBuilder): void {
    const c = c1.snap.p;
    const { a, rot, b: minor } = ellipseShape(c, c2.snap.p, c3?.snap.p);
    const center = b.point(c, c1.snap);
    if (!c4) {
      b.ellipse(center, a, minor, rot, true);
      return;
    }
    const t0 = ellipseParam(c, a, minor, rot, c3.snap.p);
    const t1 = ellipseParam(c, a, minor, rot, c4.snap.p);
    const d = shortAngle(t1 - t0);
    need(Math.abs(d) >= EPS);
    const existing = (k: Click): SnapResult | undefined => (k.snap.pointId ? k.snap : undefined);
    const s = b.point(ellipsePoint(c, a, minor, rot, t0), existing(c3));
    const e = b.point(ellipsePoint(c, a, minor, rot, t1), existing(c4));
    if (d >= 0) b.ellipticalArc(center, s, e, a, minor, rot);
    else b.ellipticalArc(center, e, s, a, minor, rot);
  }
}

class ConicTool extends ClickTool {
  readonly id = "conic";
  readonly label = CREATION_TOOL_LABELS.conic;
  readonly needed = 3;
  protected readonly prompts = [
    "Pick the start point",
    "Pick the end point",
    "Pick the apex (where the end tangents meet)",
  ];
  protected build(ctx: ToolContext, [c1, c2, c3]: readonly Click[], b: PlanBuilder): void {
    const p0 = c1.snap.p;
    const p2 = c2.snap.p;
    need(dist(p0, p2) >= EPS);
    if (!c3) {
      b.line(b.point(p0), b.point(p2), true);
      return;
    }
    const apex = c3.snap.p;
    need(Math.abs(cross(sub(p2, p0), sub(apex, p0))) >= 1e-9);
    const rho = Math.min(0.99, Math.max(0.01, ctx.conicRho || 0.5));
    const s = b.point(p0, c1.snap);
    const e = b.point(p2, c2.snap);
    const conic = b.conic(s, b.point(apex), e, rho);
    for (const [click, at] of [
      [c1, p0],
      [c2, p2],
    ] as const) {
      const id = click.snap.pointId;
      if (!id) continue;
      const towards = unit(sub(apex, at));
      const curve = curvesEndingAt(ctx.view, id).find((cv) => {
        const t = endTangent(ctx.view, cv, id);
        return t !== null && Math.abs(cross(t, towards)) < 0.001;
      });
      if (curve) b.constraint({ type: "tangent", a: curve, b: conic });
    }
  }
}

class PointTool extends ClickTool {
  readonly id = "point";
  readonly label = CREATION_TOOL_LABELS.point;
  readonly needed = 1;
  protected readonly prompts = ["Pick a point"];
  protected build(_ctx: ToolContext, [c]: readonly Click[], b: PlanBuilder): void {
    b.point(c.snap.p, c.snap);
  }
}

const TOOLS: Record<string, () => SketchTool> = {
  line: () => new LineTool(),
  rect2: () => new Rect2Tool(),
  rect3: () => new Rect3Tool(),
  rectc: () => new RectCenterTool(),
  circle: () => new CircleTool(),
  circle2: () => new Circle2Tool(),
  circle3: () => new Circle3Tool(),
  arc3: () => new Arc3Tool(),
  arcc: () => new ArcCenterTool(),
  arct: () => new ArcTangentTool(),
  polygon: () => new PolygonTool(),
  slot: () => new SlotTool(),
  spline: () => new SplineTool(),
  cpspline: () => new ControlSplineTool(),
  ellipse: () => new EllipseTool(),
  ellarc: () => new EllipticalArcTool(),
  conic: () => new ConicTool(),
  point: () => new PointTool(),
};

export const CREATION_TOOLS: readonly string[] = Object.keys(TOOLS);

/** A fresh instance of a creation tool, or null for any other id. */
export function createTool(id: string): SketchTool | null {
  return TOOLS[id]?.() ?? null;
}
