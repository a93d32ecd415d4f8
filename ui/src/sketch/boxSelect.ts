// Box selection: which points, curves, texts, constraint glyphs and dimensions a window box
// (dragged to the right: everything inside) or a crossing box (dragged to the left: anything
// touching) selects, and how the hits combine with the selection.
//
// Geometry is tested against the box carried back onto the sketch plane: the plane-to-screen
// map is a homography, so the screen rectangle becomes a convex quadrilateral there and lines,
// circles, arcs and ellipses can be tested exactly against its edges.

import { cross, dot, splineSamples, sub, TAU, type Vec2 } from "./geometry";
import type { SketchView, ViewCurve } from "./view";

export type BoxMode = "window" | "crossing";

export type Modifiers = { shift?: boolean; ctrl?: boolean };

/** A screen rectangle as [left, top, right, bottom]. */
export type Rect = [number, number, number, number];

/** What an item (constraint or dimension) occupies on screen. */
export type ItemPart = { rect: Rect } | { seg: [Vec2, Vec2] };
export type ScreenItem = { id: string; parts: ItemPart[] };

/** The side of a constraint glyph's box on screen. */
export const GLYPH_BOX_PX = 16;

export function glyphPart(at: Vec2): ItemPart {
  const h = GLYPH_BOX_PX / 2;
  return { rect: [at[0] - h, at[1] - h, at[0] + h, at[1] + h] };
}

/** Dragging to the right (or straight up or down) is a window; to the left a crossing. */
export function boxMode(start: Vec2, end: Vec2): BoxMode {
  return end[0] >= start[0] ? "window" : "crossing";
}

/** The box counts once the pointer moved more than half the pick tolerance. */
export function boxStarted(start: Vec2, end: Vec2, tolPx: number): boolean {
  return Math.hypot(end[0] - start[0], end[1] - start[1]) > tolPx / 2;
}

export function rectOf(a: Vec2, b: Vec2): Rect {
  return [Math.min(a[0], b[0]), Math.min(a[1], b[1]), Math.max(a[0], b[0]), Math.max(a[1], b[1])];
}

// ---- convex polygons --------------------------------------------------------------------------

/** Whether p lies inside or on a convex polygon of either orientation. */
export function insideConvex(poly: readonly Vec2[], p: Vec2): boolean {
  let sign = 0;
  for (let i = 0; i < poly.length; i++) {
    const a = poly[i];
    const b = poly[(i + 1) % poly.length];
    const c = cross(sub(b, a), sub(p, a));
    if (Math.abs(c) < 1e-12 * (1 + Math.abs(a[0]) + Math.abs(a[1]))) continue;
    const s = Math.sign(c);
    if (sign === 0) sign = s;
    else if (s !== sign) return false;
  }
  return true;
}

function segmentsMeet(a: Vec2, b: Vec2, c: Vec2, d: Vec2): boolean {
  const r = sub(b, a);
  const s = sub(d, c);
  const den = cross(r, s);
  if (Math.abs(den) < 1e-18) return false;
  const t = cross(sub(c, a), s) / den;
  const u = cross(sub(c, a), r) / den;
  return t >= 0 && t <= 1 && u >= 0 && u <= 1;
}

function edges(poly: readonly Vec2[]): [Vec2, Vec2][] {
  return poly.map((p, i) => [p, poly[(i + 1) % poly.length]]);
}

function segmentTouches(poly: readonly Vec2[], a: Vec2, b: Vec2): boolean {
  if (insideConvex(poly, a) || insideConvex(poly, b)) return true;
  return edges(poly).some(([c, d]) => segmentsMeet(a, b, c, d));
}

function polylineHit(poly: readonly Vec2[], pts: readonly Vec2[], mode: BoxMode): boolean {
  if (pts.length === 0) return false;
  if (mode === "window") return pts.every((p) => insideConvex(poly, p));
  if (pts.length === 1) return insideConvex(poly, pts[0]);
  for (let i = 0; i + 1 < pts.length; i++) if (segmentTouches(poly, pts[i], pts[i + 1])) return true;
  return false;
}

/** Angles where a segment meets the unit circle; `strict` leaves out tangencies. */
function unitCircleCrossings(a: Vec2, b: Vec2, strict: boolean): number[] {
  const d = sub(b, a);
  const A = dot(d, d);
  const B = 2 * dot(a, d);
  const C = dot(a, a) - 1;
  const disc = B * B - 4 * A * C;
  if (A === 0 || disc < 0 || (strict && disc <= 1e-12 * A)) return [];
  const root = Math.sqrt(Math.max(0, disc));
  const out: number[] = [];
  for (const t of [(-B - root) / (2 * A), (-B + root) / (2 * A)]) {
    if (t < 0 || t > 1) continue;
    out.push(Math.atan2(a[1] + t * d[1], a[0] + t * d[0]));
  }
  return out;
}

function within(start: number, sweep: number, t: number, margin: number): boolean {
  let d = (t - start) % TAU;
  if (d < 0) d += TAU;
  return d > margin && d < sweep - margin;
}

/**
 * A unit circle, or the arc of it from `start` over `sweep`, against a convex polygon in the
 * circle's own frame: inside when its ends are inside and it crosses no edge, touching when an
 * end is inside or it meets an edge.
 */
function unitRoundHit(
  poly: readonly Vec2[],
  arc: { start: number; sweep: number } | null,
  mode: BoxMode,
): boolean {
  const ends: Vec2[] = arc
    ? [
        [Math.cos(arc.start), Math.sin(arc.start)],
        [Math.cos(arc.start + arc.sweep), Math.sin(arc.start + arc.sweep)],
      ]
    : [[1, 0]];
  const onCurve = (t: number, margin: number) => !arc || within(arc.start, arc.sweep, t, margin);
  if (mode === "window") {
    if (!ends.every((p) => insideConvex(poly, p))) return false;
    return !edges(poly).some(([a, b]) => unitCircleCrossings(a, b, true).some((t) => onCurve(t, 1e-9)));
  }
  if (ends.some((p) => insideConvex(poly, p))) return true;
  return edges(poly).some(([a, b]) => unitCircleCrossings(a, b, false).some((t) => onCurve(t, -1e-12)));
}

/** The affine map of an ellipse (or circle) onto the unit circle. */
function toUnit(c: Vec2, a: number, b: number, rot: number): (p: Vec2) => Vec2 {
  const cr = Math.cos(rot);
  const sr = Math.sin(rot);
  return (p) => {
    const dx = p[0] - c[0];
    const dy = p[1] - c[1];
    return [(dx * cr + dy * sr) / a, (-dx * sr + dy * cr) / b];
  };
}

/** The number of samples a spline is tested with: 128 or 48 per control point, whichever is more. */
export function splineTestSegments(controlPoints: number): number {
  return Math.max(128, 48 * controlPoints);
}

/** Whether a curve lies inside (window) or touches (crossing) a convex polygon on the sketch plane. */
export function curveHit(curve: ViewCurve, poly: readonly Vec2[], mode: BoxMode): boolean {
  const g = curve.geom;
  switch (g.kind) {
    case "line":
      return mode === "window"
        ? insideConvex(poly, g.a) && insideConvex(poly, g.b)
        : segmentTouches(poly, g.a, g.b);
    case "circle":
    case "arc": {
      if (!(g.r > 0)) return polylineHit(poly, [g.c], mode);
      const map = toUnit(g.c, g.r, g.r, 0);
      return unitRoundHit(poly.map(map), g.kind === "arc" ? g : null, mode);
    }
    case "ellipse":
    case "ellarc": {
      if (!(g.a > 0 && g.b > 0)) return polylineHit(poly, [g.c], mode);
      const map = toUnit(g.c, g.a, g.b, g.rot);
      return unitRoundHit(poly.map(map), g.kind === "ellarc" ? g : null, mode);
    }
    case "spline":
      return polylineHit(poly, splineSamples(g, splineTestSegments(g.pts.length)), mode);
    case "conic":
      return polylineHit(poly, curve.pts, mode);
  }
}

// ---- items on screen -------------------------------------------------------------------------

const rectInside = (r: Rect, box: Rect) =>
  r[0] >= box[0] && r[1] >= box[1] && r[2] <= box[2] && r[3] <= box[3];
const rectsOverlap = (r: Rect, box: Rect) =>
  r[0] <= box[2] && r[2] >= box[0] && r[1] <= box[3] && r[3] >= box[1];

function rectCorners(r: Rect): Vec2[] {
  return [
    [r[0], r[1]],
    [r[2], r[1]],
    [r[2], r[3]],
    [r[0], r[3]],
  ];
}

function partHit(part: ItemPart, box: Rect, mode: BoxMode): boolean {
  if ("rect" in part) return mode === "window" ? rectInside(part.rect, box) : rectsOverlap(part.rect, box);
  const poly = rectCorners(box);
  const [a, b] = part.seg;
  return mode === "window" ? insideConvex(poly, a) && insideConvex(poly, b) : segmentTouches(poly, a, b);
}

/** Window: every part of the item inside; crossing: any part overlapping. */
export function itemHit(item: ScreenItem, box: Rect, mode: BoxMode): boolean {
  if (item.parts.length === 0) return false;
  return mode === "window"
    ? item.parts.every((p) => partHit(p, box, mode))
    : item.parts.some((p) => partHit(p, box, mode));
}

// ---- the whole box -----------------------------------------------------------------------------

export type BoxHits = { entities: string[]; items: string[] };

export type BoxInput = {
  view: SketchView;
  /** Sketch point to overlay pixel. */
  toScreen: (p: Vec2) => Vec2;
  /** Overlay pixel to sketch point; null where the pixel's ray misses the plane. */
  toSketch: (p: Vec2) => Vec2 | null;
  items: readonly ScreenItem[];
};

/** Everything a box from `start` to `end` (overlay pixels) selects. */
export function boxHits(input: BoxInput, start: Vec2, end: Vec2): BoxHits {
  const mode = boxMode(start, end);
  const rect = rectOf(start, end);
  const corners = rectCorners(rect);
  const back = corners.map(input.toSketch);
  const onPlane = back.every((p): p is Vec2 => p !== null) ? back : null;
  // Without the box on the plane (a corner above the horizon), curves are judged by their samples on screen.
  const curveIn = (c: ViewCurve) =>
    onPlane ? curveHit(c, onPlane, mode) : polylineHit(corners, c.pts.map(input.toScreen), mode);
  const { view } = input;
  const entities: string[] = [];
  for (const [id, p] of view.points) {
    if (view.isReference(id)) continue;
    if (insideConvex(corners, input.toScreen(p))) entities.push(id);
  }
  for (const c of view.curves) if (!c.reference && curveIn(c)) entities.push(c.id);
  for (const e of view.entities.values()) {
    if (e.type !== "text") continue;
    const at = view.point(e.position);
    if (at && insideConvex(corners, input.toScreen(at))) entities.push(e.id);
  }
  const items = input.items.filter((it) => itemHit(it, rect, mode)).map((it) => it.id);
  return { entities, items };
}

/** The selection after a box: Ctrl toggles each hit, Shift adds, otherwise the hits replace it. */
export function combineSelection(
  current: readonly string[],
  hits: readonly string[],
  mods: Modifiers,
): string[] {
  if (mods.ctrl) {
    const hit = new Set(hits);
    return [...current.filter((id) => !hit.has(id)), ...hits.filter((id) => !current.includes(id))];
  }
  if (mods.shift) return [...current, ...hits.filter((id) => !current.includes(id))];
  return [...new Set(hits)];
}

/** A release without movement clears the selection unless Shift or Ctrl is held. */
export function clickWithoutBox(current: readonly string[], mods: Modifiers): string[] {
  return mods.shift || mods.ctrl ? [...current] : [];
}

// ---- the gesture --------------------------------------------------------------------------------

export type BoxState = { start: Vec2; end: Vec2; mods: Modifiers; moved: boolean; hits: BoxHits };

/** A press on empty space in the select tool. */
export function startBox(start: Vec2, mods: Modifiers): BoxState {
  return { start, end: start, mods, moved: false, hits: { entities: [], items: [] } };
}

/** The pointer moved: the box counts once past half the tolerance, and its hits are drawn. */
export function moveBox(
  box: BoxState,
  end: Vec2,
  tolPx: number,
  hitsOf: (a: Vec2, b: Vec2) => BoxHits,
): BoxState {
  const moved = box.moved || boxStarted(box.start, end, tolPx);
  return { ...box, end, moved, hits: moved ? hitsOf(box.start, end) : box.hits };
}

/** The release: the selection and items the box leaves. */
export function releaseBox(
  box: BoxState,
  current: { selection: readonly string[]; selectedItems: readonly string[] },
): { selection: string[]; selectedItems: string[] } {
  if (!box.moved) {
    return {
      selection: clickWithoutBox(current.selection, box.mods),
      selectedItems: clickWithoutBox(current.selectedItems, box.mods),
    };
  }
  return {
    selection: combineSelection(current.selection, box.hits.entities, box.mods),
    selectedItems: combineSelection(current.selectedItems, box.hits.items, box.mods),
  };
}
