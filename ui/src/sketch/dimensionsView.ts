// What the overlay draws for each of the open sketch's dimensions, in overlay pixels: the
// extension and dimension lines or the angle's arc, the arrow heads, and the label with its
// box. The same shapes feed the glyph placer (obstacles) and the selection box (item parts).

import type { Units } from "../expr";
import type { ItemPart, ScreenItem } from "./boxSelect";
import { measureDimension, roundOf } from "./dimensionTool";
import {
  alignedLayout,
  angleLayout,
  axisLayout,
  radialLayout,
  type DimensionLayout,
} from "./dimensionLayout";
import { add, dot, scale, sub, type Vec2 } from "./geometry";
import { labelPoint, type Box, type Segment } from "./glyphs";
import { dimensionLabel } from "./labels";
import { isReserved, type SketchDimension } from "./sketchRecord";
import type { SketchView } from "./view";

/** Label box: 7.2 px per character plus 8, 18 px high; arrow heads 8 px long, 6 px wide. */
export const LABEL_PX = { perChar: 7.2, pad: 8, height: 18, textDrop: 4 } as const;
const ARROW_PX = { length: 8, halfWidth: 3 } as const;

export type DimensionShape = {
  id: string;
  driving: boolean;
  /** The label text, and the label button's accessible name. */
  text: string;
  aria: string;
  /** Extension and dimension lines, the arc as a polyline, and the arrow heads as triangles. */
  lines: Segment[];
  arc: Vec2[] | null;
  arrows: Vec2[][];
  /** The label's centre and its box; `at` is the label's point in the sketch. */
  label: Vec2;
  box: Box;
  at: Vec2;
};

type Line = [Vec2, Vec2];

function lineOf(view: SketchView, id: unknown): Line | null {
  const g = typeof id === "string" ? view.curveById.get(id)?.geom : undefined;
  return g?.kind === "line" ? [g.a, g.b] : null;
}

/** The foot of p on the (infinite) line. */
function foot(p: Vec2, [a, b]: Line): Vec2 {
  const d = sub(b, a);
  const l2 = dot(d, d);
  return l2 > 0 ? add(a, scale(d, dot(sub(p, a), d) / l2)) : a;
}

/** The two points a linear dimension spans, following how it is measured. */
function linearEnds(view: SketchView, d: SketchDimension): [Vec2, Vec2] | null {
  const pa = typeof d.a === "string" ? view.points.get(d.a) : undefined;
  const pb = typeof d.b === "string" ? view.points.get(d.b) : undefined;
  const la = lineOf(view, d.a);
  const lb = lineOf(view, d.b);
  const single = d.b === undefined || d.b === null || d.b === "";
  if (d.type === "horizontal_distance" || d.type === "vertical_distance") {
    if (la && single) return la;
    const p = pa ?? la?.[0];
    const q = pb ?? lb?.[0];
    return p && q ? [p, q] : null;
  }
  if (pa && pb) return [pa, pb];
  if (pa && lb) return [pa, foot(pa, lb)];
  if (la && pb) return [foot(pb, la), pb];
  if (la && lb) return [foot(lb[0], la), lb[0]];
  if (la && single) return la;
  if (d.type === "offset") {
    const ca = roundOf(view, d.a);
    const cb = roundOf(view, d.b);
    const at = typeof d.b === "string" ? labelPoint(view, d.b) : null;
    if (!ca || !cb || !at) return null;
    const t = Math.atan2(at[1] - cb.c[1], at[0] - cb.c[0]);
    const on = (c: { c: Vec2; r: number }): Vec2 => [c.c[0] + c.r * Math.cos(t), c.c[1] + c.r * Math.sin(t)];
    return [on(ca), on(cb)];
  }
  return null;
}

/**
 * Where a dimension's lines and label go, in sketch millimetres; null when its operands are
 * missing or (for an angle) parallel. `placement` is where the user put it (the dimension tool's
 * cursor), else it lies beside the geometry, away from the centroid.
 */
export function layoutDimension(
  view: SketchView,
  d: SketchDimension,
  centroid: Vec2,
  mmPerPx: number,
  placement: Vec2 | null = null,
): DimensionLayout | null {
  switch (d.type) {
    case "angle": {
      const a = lineOf(view, d.a);
      const b = lineOf(view, d.b);
      return a && b ? angleLayout(a, b, placement, mmPerPx) : null;
    }
    case "radius":
    case "diameter": {
      const round = roundOf(view, d.curve);
      const at = typeof d.curve === "string" ? labelPoint(view, d.curve) : null;
      if (!round || !at) return null;
      const angle = Math.atan2(at[1] - round.c[1], at[0] - round.c[0]);
      return radialLayout(d.type, round.c, round.r, angle, placement, mmPerPx);
    }
    case "horizontal_distance":
    case "vertical_distance": {
      const ends = linearEnds(view, d);
      if (!ends) return null;
      const axis = d.type === "horizontal_distance" ? "horizontal" : "vertical";
      return axisLayout(axis, ends[0], ends[1], placement, centroid, mmPerPx);
    }
    case "distance":
    case "offset": {
      const ends = linearEnds(view, d);
      return ends ? alignedLayout(ends[0], ends[1], placement, centroid, mmPerPx) : null;
    }
    default:
      return null;
  }
}

const centroids = new WeakMap<SketchView, Vec2>();

/** The mean of the sketch's own points and curve samples (the reserved frame left out). */
export function viewCentroid(view: SketchView): Vec2 {
  const known = centroids.get(view);
  if (known) return known;
  let sx = 0;
  let sy = 0;
  let n = 0;
  const addPoint = (p: Vec2) => {
    sx += p[0];
    sy += p[1];
    n++;
  };
  for (const [id, p] of view.points) if (!isReserved(id)) addPoint(p);
  for (const c of view.curves) if (!c.reference) c.pts.forEach(addPoint);
  const centroid: Vec2 = n > 0 ? [sx / n, sy / n] : [0, 0];
  centroids.set(view, centroid);
  return centroid;
}

export function labelBox(at: Vec2, text: string): Box {
  const w = [...text].length * LABEL_PX.perChar + LABEL_PX.pad;
  const h = LABEL_PX.height;
  return { x0: at[0] - w / 2, y0: at[1] - h / 2, x1: at[0] + w / 2, y1: at[1] + h / 2 };
}

/** An arrow head as a triangle in sketch space: its tip, and its base 8 px back along `dir`. */
function arrowHead(tip: Vec2, dir: Vec2, mmPerPx: number): Vec2[] {
  const back = sub(tip, scale(dir, ARROW_PX.length * mmPerPx));
  const side = scale([-dir[1], dir[0]], ARROW_PX.halfWidth * mmPerPx);
  return [tip, add(back, side), sub(back, side)];
}

/** A layout taken to overlay pixels. */
export function layoutOnScreen(
  layout: DimensionLayout,
  toScreen: (p: Vec2) => Vec2,
  mmPerPx: number,
): Pick<DimensionShape, "lines" | "arc" | "arrows" | "label"> {
  return {
    lines: layout.segs.map(([a, b]): Segment => [toScreen(a), toScreen(b)]),
    arc: layout.arc ? layout.arc.map(toScreen) : null,
    arrows: layout.arrows.map((a) => arrowHead(a.tip, a.dir, mmPerPx).map(toScreen)),
    label: toScreen(layout.text),
  };
}

export type DimensionInput = {
  view: SketchView;
  dimensions: readonly SketchDimension[];
  units: Units;
  toScreen: (p: Vec2) => Vec2;
  mmPerPx: number;
};

/** Every dimension whose operands are in the view, ready to draw. */
export function dimensionShapes(input: DimensionInput): DimensionShape[] {
  const { view, units, toScreen, mmPerPx } = input;
  const centroid = viewCentroid(view);
  const shapes: DimensionShape[] = [];
  for (const d of input.dimensions) {
    const layout = layoutDimension(view, d, centroid, mmPerPx);
    if (!layout) continue;
    const labelAt = d.type === "offset" && typeof d.b === "string" ? labelPoint(view, d.b) : null;
    const text = dimensionLabel(d, measureDimension(view, d, labelAt ?? undefined), units);
    const screen = layoutOnScreen(layout, toScreen, mmPerPx);
    shapes.push({
      id: d.id,
      driving: d.driving !== false,
      text,
      aria: "Dimension " + (d.name || d.id) + ": " + text,
      ...screen,
      box: labelBox(screen.label, text),
      at: layout.text,
    });
  }
  return shapes;
}

/** The screen segments of the dimensions' lines and arcs. */
export function dimensionSegments(shapes: readonly DimensionShape[]): Segment[] {
  return shapes.flatMap((s) => [
    ...s.lines,
    ...(s.arc ?? []).slice(1).map((p, i): Segment => [s.arc![i], p]),
  ]);
}

/** What a dimension occupies for the selection box: its label box and its line segments. */
export function dimensionItems(shapes: readonly DimensionShape[]): ScreenItem[] {
  return shapes.map((s) => ({
    id: s.id,
    parts: [
      { rect: [s.box.x0, s.box.y0, s.box.x1, s.box.y1] } as ItemPart,
      ...dimensionSegments([s]).map((seg): ItemPart => ({ seg })),
    ],
  }));
}

/** A dimension not stored yet (the tool's draft) laid out at a placement, on screen. */
export function draftShape(
  view: SketchView,
  draft: { type: string; [field: string]: unknown },
  placement: Vec2 | null,
  toScreen: (p: Vec2) => Vec2,
  mmPerPx: number,
): Pick<DimensionShape, "lines" | "arc" | "arrows" | "label"> | null {
  const d = { id: "", ...draft } as SketchDimension;
  const layout = layoutDimension(view, d, viewCentroid(view), mmPerPx, placement);
  return layout ? layoutOnScreen(layout, toScreen, mmPerPx) : null;
}
