// Snapping of picked points: existing points, line midpoints, curves, alignment and grid;
// directions from a start point and the relations a new line implies.

import {
  add,
  cross,
  dist,
  dot,
  leftNormal,
  len,
  mid,
  nearestOnCurve,
  scale,
  sub,
  unit,
  type Vec2,
} from "./geometry";
import type { SketchView } from "./view";

export type SnapKind = "endpoint" | "point" | "center" | "midpoint" | "on_curve" | "grid" | "free";
export type Align = { pointId: string; p: Vec2 };

export type SnapResult = {
  p: Vec2;
  raw: Vec2;
  kind: SnapKind;
  pointId?: string;
  curveId?: string;
  alignX?: Align;
  alignY?: Align;
};

export type Dir = "horizontal" | "vertical";
export type Relation = { type: "tangent" | "parallel" | "perpendicular"; ref: string };
export type Click = { snap: SnapResult; dir?: Dir; rel?: Relation };

export type SnapOptions = {
  tol: number;
  grid?: number | null;
  exclude?: ReadonlySet<string>;
  align?: boolean;
};

/** Pixels the grid's finest step spans at least. */
export const GRID_MIN_PX = 14;

/** The smallest 1, 2, 5 or 10 times a power of ten covering 14 pixels. */
export function gridStep(mmPerPx: number): number {
  const want = GRID_MIN_PX * mmPerPx;
  if (!(want > 0) || !isFinite(want)) return 1;
  let p = Math.pow(10, Math.floor(Math.log10(want)));
  for (;;) {
    for (const m of [1, 2, 5]) if (m * p >= want * (1 - 1e-12)) return m * p;
    p *= 10;
  }
}

const CENTER_OF = new Set(["circle", "ellipse", "arc", "elliptical_arc"]);

/** Whether a point only shapes a curve: a conic's apex or a spline's interior control point. */
function controlUse(view: SketchView, pointId: string, userId: string): boolean {
  const e = view.entities.get(userId);
  if (!e) return false;
  if (e.type === "conic") return e.apex === pointId && e.start !== pointId && e.end !== pointId;
  if (e.type === "spline" && Array.isArray(e.control_points)) {
    const cps = e.control_points;
    return (
      cps.indexOf(pointId) > 0 &&
      cps.lastIndexOf(pointId) < cps.length - 1 &&
      cps[0] !== pointId &&
      cps[cps.length - 1] !== pointId
    );
  }
  return false;
}

export function isControlOnly(view: SketchView, pointId: string): boolean {
  const users = view.pointUsers.get(pointId) ?? [];
  return users.length > 0 && users.every((u) => controlUse(view, pointId, u));
}

function pointKind(view: SketchView, pointId: string): SnapKind {
  const users = view.pointUsers.get(pointId) ?? [];
  if (
    users.some(
      (u) => CENTER_OF.has(view.entities.get(u)?.type ?? "") && view.entities.get(u)?.center === pointId,
    )
  ) {
    return "center";
  }
  return users.some((u) => !controlUse(view, pointId, u)) ? "endpoint" : "point";
}

export function snapPoint(view: SketchView, raw: Vec2, opts: SnapOptions): SnapResult {
  const { tol } = opts;
  const exclude = opts.exclude ?? new Set<string>();
  let best: { id: string; p: Vec2; d: number } | null = null;
  for (const [id, p] of view.points) {
    if (exclude.has(id) || isControlOnly(view, id)) continue;
    const d = dist(raw, p);
    if (d <= tol && (!best || d < best.d)) best = { id, p, d };
  }
  if (best) return { p: best.p, raw, kind: pointKind(view, best.id), pointId: best.id };

  let mp: { id: string; p: Vec2; d: number } | null = null;
  for (const c of view.curves) {
    if (c.geom.kind !== "line" || c.reference || exclude.has(c.id)) continue;
    const m = mid(c.geom.a, c.geom.b);
    const d = dist(raw, m);
    if (d <= tol && (!mp || d < mp.d)) mp = { id: c.id, p: m, d };
  }
  if (mp) return { p: mp.p, raw, kind: "midpoint", curveId: mp.id };

  let on: { id: string; p: Vec2; d: number } | null = null;
  for (const c of view.curves) {
    if (exclude.has(c.id)) continue;
    const q = nearestOnCurve(c.geom, c.pts, raw);
    const d = dist(raw, q);
    if (d <= tol && (!on || d < on.d)) on = { id: c.id, p: q, d };
  }
  if (on) return { p: on.p, raw, kind: "on_curve", curveId: on.id };

  const grid = opts.grid ?? null;
  const p: Vec2 = grid
    ? [Math.round(raw[0] / grid) * grid, Math.round(raw[1] / grid) * grid]
    : [raw[0], raw[1]];
  const result: SnapResult = { p, raw, kind: "free" };
  if (opts.align !== false) {
    let bx: { id: string; p: Vec2; d: number } | null = null;
    let by: { id: string; p: Vec2; d: number } | null = null;
    for (const [id, q] of view.points) {
      if (exclude.has(id) || isControlOnly(view, id)) continue;
      const dx = Math.abs(q[0] - raw[0]);
      const dy = Math.abs(q[1] - raw[1]);
      if (dx <= tol && (!bx || dx < bx.d)) bx = { id, p: q, d: dx };
      if (dy <= tol && (!by || dy < by.d)) by = { id, p: q, d: dy };
    }
    if (bx) {
      result.alignX = { pointId: bx.id, p: bx.p };
      p[0] = bx.p[0];
    }
    if (by) {
      result.alignY = { pointId: by.id, p: by.p };
      p[1] = by.p[1];
    }
  }
  const aligned = result.alignX !== undefined || result.alignY !== undefined;
  if (grid && (!aligned || p[0] !== raw[0] || p[1] !== raw[1])) result.kind = "grid";
  return result;
}

/** "horizontal" or "vertical" when the point lies along that axis from the start within t. */
export function direction(start: Vec2, p: Vec2, t: number): Dir | undefined {
  const dx = Math.abs(p[0] - start[0]);
  const dy = Math.abs(p[1] - start[1]);
  if (dy <= t && dx > 2 * t) return "horizontal";
  if (dx <= t && dy > 2 * t) return "vertical";
  return undefined;
}

/** Snap a point drawn from `start`, taking a horizontal or vertical direction where it lies. */
export function snapWithDirection(view: SketchView, start: Vec2, raw: Vec2, opts: SnapOptions): Click {
  const snap = snapPoint(view, raw, opts);
  if (snap.kind !== "free" && snap.kind !== "grid") {
    return { snap, dir: direction(start, snap.p, opts.tol * 0.001) };
  }
  const dir =
    direction(start, raw, opts.tol) ??
    direction(start, snap.p, 1e-9 * Math.max(1, Math.abs(snap.p[0]), Math.abs(snap.p[1])));
  if (dir === "horizontal") {
    snap.p = [snap.p[0], start[1]];
    delete snap.alignY;
  } else if (dir === "vertical") {
    snap.p = [start[0], snap.p[1]];
    delete snap.alignX;
  }
  return { snap, dir };
}

/** Angle tolerance of implied tangent, parallel and perpendicular relations. */
export const RELATION_TOLERANCE = (2.5 * Math.PI) / 180;

/** The tangent leaving an arc at one of its end points, pointing away from the arc. */
export function arcEndTangent(view: SketchView, arcId: string, pointId: string): Vec2 | null {
  const c = view.curveById.get(arcId);
  if (!c || c.geom.kind !== "arc") return null;
  const p = view.points.get(pointId);
  if (!p) return null;
  const ccw = leftNormal(unit(sub(p, c.geom.c)));
  if (c.entity.end === pointId) return ccw;
  if (c.entity.start === pointId) return scale(ccw, -1);
  return null;
}

/** The direction leaving a line or arc at one of its end points, away from the curve. */
export function endTangent(view: SketchView, curveId: string, pointId: string): Vec2 | null {
  const c = view.curveById.get(curveId);
  if (!c) return null;
  if (c.geom.kind === "arc") return arcEndTangent(view, curveId, pointId);
  if (c.geom.kind !== "line") return null;
  const e = c.entity;
  if (e.start === pointId) return unit(sub(c.geom.a, c.geom.b));
  if (e.end === pointId) return unit(sub(c.geom.b, c.geom.a));
  return null;
}

/** The lines and arcs having `pointId` as their start or end. */
export function curvesEndingAt(view: SketchView, pointId: string): string[] {
  return (view.pointUsers.get(pointId) ?? []).filter((u) => {
    const e = view.entities.get(u);
    return (e?.type === "line" || e?.type === "arc") && (e.start === pointId || e.end === pointId);
  });
}

/**
 * The relation a line from `start` towards `raw` implies: the smallest deviation within 2.5
 * degrees among the tangents of arcs ending at the start and the parallels and perpendiculars
 * of lines using it (and the line last snapped to).
 */
export function inferRelation(
  view: SketchView,
  startId: string | undefined,
  start: Vec2,
  raw: Vec2,
  lastLine: string | undefined,
  exclude: ReadonlySet<string> = new Set(),
): { rel: Relation; p: Vec2 } | null {
  const v = sub(raw, start);
  const o = len(v);
  if (o < 1e-9) return null;
  let best: { rel: Relation; p: Vec2; dev: number } | null = null;
  const consider = (type: Relation["type"], ref: string, d: Vec2, forwardOnly: boolean) => {
    const along = dot(d, v);
    if (forwardOnly && along <= 0) return;
    const dev = Math.abs(Math.asin(Math.max(-1, Math.min(1, cross(d, v) / o))));
    if (dev > RELATION_TOLERANCE || (best && dev >= best.dev)) return;
    const sign = forwardOnly || along >= 0 ? 1 : -1;
    best = { rel: { type, ref }, p: add(start, scale(d, sign * o)), dev };
  };
  const users = startId ? (view.pointUsers.get(startId) ?? []) : [];
  for (const u of users) {
    const t = view.entities.get(u)?.type === "arc" && startId ? arcEndTangent(view, u, startId) : null;
    if (t) consider("tangent", u, t, true);
  }
  const lines = new Set(users.filter((u) => view.entities.get(u)?.type === "line"));
  if (lastLine) lines.add(lastLine);
  for (const id of lines) {
    const c = view.curveById.get(id);
    if (!c || c.geom.kind !== "line" || c.reference || exclude.has(id)) continue;
    const e = sub(c.geom.b, c.geom.a);
    if (len(e) < 1e-9 || e[0] === 0 || e[1] === 0) continue;
    const d = unit(e);
    consider("parallel", id, d, false);
    consider("perpendicular", id, leftNormal(d), false);
  }
  if (!best) return null;
  const won = best as { rel: Relation; p: Vec2 };
  return { rel: won.rel, p: won.p };
}
