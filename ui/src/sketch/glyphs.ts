// Where constraint glyphs sit: beside the entity they are anchored to, in a row per entity,
// in the cheapest free spot: near the anchor, off other rows, label boxes and drawn lines,
// and where the row stood last time, so rows do not jump while the user works.

import { dist, mid, type Vec2 } from "./geometry";
import type { SketchConstraint } from "./sketchRecord";
import type { SketchView } from "./view";

export { CONSTRAINT_GLYPHS, constraintLabel, glyphOf } from "./palette";

export const GLYPH_PX = 16;
const GAP_PX = 2;
const ROW_PITCH_PX = 18;
const CELL_PX = 32;
const MAX_CELLS = 4096;

export type Box = { x0: number; y0: number; x1: number; y1: number };
export type Segment = [Vec2, Vec2];

/** The entities a constraint's glyph stands beside. */
export function anchorIds(c: SketchConstraint): string[] {
  const s = (k: string) => (typeof c[k] === "string" && c[k] !== "" ? [c[k] as string] : []);
  switch (c.type) {
    case "coincident":
      return s("a");
    case "horizontal":
    case "vertical":
      return s("b").length ? s("b") : s("a");
    case "midpoint":
    case "point_on_curve":
      return s("point");
    case "fix":
      return s("entity");
    default:
      return [...s("a"), ...s("b")];
  }
}

/** The point of a curve where its labels and glyphs go: a circle at 45 degrees, an arc mid-sweep. */
export function labelPoint(view: SketchView, id: string): Vec2 | null {
  const p = view.points.get(id);
  if (p) return p;
  const c = view.curveById.get(id);
  if (!c) return null;
  const g = c.geom;
  if (g.kind === "line") return mid(g.a, g.b);
  if (g.kind === "circle") return [g.c[0] + g.r * Math.SQRT1_2, g.c[1] + g.r * Math.SQRT1_2];
  if (g.kind === "arc") {
    const t = g.start + g.sweep / 2;
    return [g.c[0] + g.r * Math.cos(t), g.c[1] + g.r * Math.sin(t)];
  }
  return c.pts[Math.floor(c.pts.length / 2)] ?? null;
}

/** A cell's key; far-off cells may share one, which costs only an extra exact test. */
const cellKey = (i: number, j: number) => i * 4_294_967_296 + j;

/** Screen segments bucketed in 32 px cells, so a box meets only the segments near it. */
export class SegmentGrid {
  private readonly cells = new Map<number, number[]>();
  private readonly segs: Segment[] = [];
  /** The query that last counted each segment, so a segment in several cells counts once. */
  private readonly seen: number[] = [];
  private query = 0;

  add(a: Vec2, b: Vec2): void {
    const [cx0, cx1] = [
      Math.floor(Math.min(a[0], b[0]) / CELL_PX),
      Math.floor(Math.max(a[0], b[0]) / CELL_PX),
    ];
    const [cy0, cy1] = [
      Math.floor(Math.min(a[1], b[1]) / CELL_PX),
      Math.floor(Math.max(a[1], b[1]) / CELL_PX),
    ];
    if (!isFinite(cx0 + cx1 + cy0 + cy1) || (cx1 - cx0 + 1) * (cy1 - cy0 + 1) > MAX_CELLS) return;
    const index = this.segs.push([a, b]) - 1;
    this.seen.push(0);
    for (let i = cx0; i <= cx1; i++)
      for (let j = cy0; j <= cy1; j++) {
        const key = cellKey(i, j);
        const list = this.cells.get(key);
        if (list) list.push(index);
        else this.cells.set(key, [index]);
      }
  }

  /** How many segments cross the box. */
  crossing(box: Box): number {
    const query = ++this.query;
    let count = 0;
    for (let i = Math.floor(box.x0 / CELL_PX); i <= Math.floor(box.x1 / CELL_PX); i++)
      for (let j = Math.floor(box.y0 / CELL_PX); j <= Math.floor(box.y1 / CELL_PX); j++) {
        const list = this.cells.get(cellKey(i, j));
        if (!list) continue;
        for (const index of list) {
          if (this.seen[index] === query) continue;
          this.seen[index] = query;
          if (segmentMeetsBox(this.segs[index], box)) count++;
        }
      }
    return count;
  }
}

/** Boxes bucketed like segments: the area a box shares with those placed so far. */
class BoxGrid {
  private readonly cells = new Map<number, number[]>();
  private readonly boxes: Box[] = [];
  private readonly seen: number[] = [];
  private query = 0;

  add(box: Box): void {
    const index = this.boxes.push(box) - 1;
    this.seen.push(0);
    this.visit(box, (i, j) => {
      const key = cellKey(i, j);
      const list = this.cells.get(key);
      if (list) list.push(index);
      else this.cells.set(key, [index]);
    });
  }

  /** The area the box shares with the boxes added so far. */
  overlapArea(box: Box): number {
    const query = ++this.query;
    let area = 0;
    this.visit(box, (i, j) => {
      for (const index of this.cells.get(cellKey(i, j)) ?? []) {
        if (this.seen[index] === query) continue;
        this.seen[index] = query;
        area += overlap(box, this.boxes[index]);
      }
    });
    return area;
  }

  private visit(box: Box, fn: (i: number, j: number) => void): void {
    const [i0, i1] = [Math.floor(box.x0 / CELL_PX), Math.floor(box.x1 / CELL_PX)];
    const [j0, j1] = [Math.floor(box.y0 / CELL_PX), Math.floor(box.y1 / CELL_PX)];
    if (!isFinite(i0 + i1 + j0 + j1) || (i1 - i0 + 1) * (j1 - j0 + 1) > MAX_CELLS) return;
    for (let i = i0; i <= i1; i++) for (let j = j0; j <= j1; j++) fn(i, j);
  }
}

/** Liang-Barsky clipping: whether any part of the segment lies in the box. */
export function segmentMeetsBox([a, b]: Segment, box: Box): boolean {
  // Most segments a glyph candidate meets in its cells lie wholly to one side of it.
  if (Math.max(a[0], b[0]) < box.x0 || Math.min(a[0], b[0]) > box.x1) return false;
  if (Math.max(a[1], b[1]) < box.y0 || Math.min(a[1], b[1]) > box.y1) return false;
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  let t0 = 0;
  let t1 = 1;
  // Per box edge: p, how fast the segment heads out through it; q, how far inside a is.
  for (let edge = 0; edge < 4; edge++) {
    const p = edge === 0 ? -dx : edge === 1 ? dx : edge === 2 ? -dy : dy;
    const q =
      edge === 0 ? a[0] - box.x0 : edge === 1 ? box.x1 - a[0] : edge === 2 ? a[1] - box.y0 : box.y1 - a[1];
    if (p === 0) {
      if (q < 0) return false;
      continue;
    }
    const r = q / p;
    if (p < 0) t0 = Math.max(t0, r);
    else t1 = Math.min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

function overlap(a: Box, b: Box): number {
  const w = Math.min(a.x1, b.x1) - Math.max(a.x0, b.x0);
  const h = Math.min(a.y1, b.y1) - Math.max(a.y0, b.y0);
  return w > 0 && h > 0 ? w * h : 0;
}

const grow = (b: Box, by: number): Box => ({ x0: b.x0 - by, y0: b.y0 - by, x1: b.x1 + by, y1: b.y1 + by });

export type PlacedGlyph = { constraintId: string; type: string; at: Vec2 };
export type GlyphGroup = {
  anchorId: string;
  anchor: Vec2;
  box: Box;
  glyphs: PlacedGlyph[];
  /** The glyph nearest the anchor, which draws the leader when the row stands far off. */
  lead: number;
};

export type GlyphInput = {
  view: SketchView;
  constraints: readonly SketchConstraint[];
  toScreen: (p: Vec2) => Vec2;
  /** Screen segments of dimension lines and arcs. */
  segments?: readonly Segment[];
  /** Dimension label boxes on screen. */
  labelBoxes?: readonly Box[];
  /** The candidate each anchor chose last time; updated in place. */
  memory?: Map<string, number>;
};

const DISTANCES = [6, 18, 32, 48];
const SIDES = [1, -1];
const SHIFTS = [0, 1, -1, 2, -2];

/** Places every constraint's glyph in a row beside its anchor entity. */
export function placeGlyphs(input: GlyphInput): GlyphGroup[] {
  const { view, constraints, toScreen } = input;
  const memory = input.memory ?? new Map<string, number>();
  const groups = new Map<string, SketchConstraint[]>();
  for (const c of constraints) {
    if (!c.id) continue;
    for (const id of anchorIds(c)) {
      if (!view.entities.has(id)) continue;
      const list = groups.get(id);
      if (list) list.push(c);
      else groups.set(id, [c]);
    }
  }
  const obstacles = new SegmentGrid();
  for (const curve of view.curves) {
    if (curve.reference) continue;
    const pts = curve.pts.map(toScreen);
    for (let i = 1; i < pts.length; i++) obstacles.add(pts[i - 1], pts[i]);
  }
  for (const [id, p] of view.points) {
    if (view.isReference(id)) continue;
    const s = toScreen(p);
    obstacles.add([s[0] - 4, s[1]], [s[0] + 4, s[1]]);
    obstacles.add([s[0], s[1] - 4], [s[0], s[1] + 4]);
  }
  for (const [a, b] of input.segments ?? []) obstacles.add(a, b);
  const labelBoxes = input.labelBoxes ?? [];

  const order = [...groups.entries()].sort((x, y) => y[1].length - x[1].length || (x[0] < y[0] ? -1 : 1));
  const placed: GlyphGroup[] = [];
  // The rows placed so far with a 2 px margin, which later rows pay for covering.
  const taken = new BoxGrid();
  for (const [anchorId, list] of order) {
    const frame = anchorFrame(view, anchorId, toScreen);
    if (!frame) continue;
    const { at, normal: n, tangent: t } = frame;
    const width = list.length * GLYPH_PX + (list.length - 1) * GAP_PX;
    const base = (Math.abs(n[0]) * width) / 2 + Math.abs(n[1]) * (GLYPH_PX / 2);
    const before = memory.get(anchorId);
    let best: { cost: number; index: number; box: Box } | null = null;
    let index = 0;
    for (const d of DISTANCES)
      for (const side of SIDES)
        for (const m of SHIFTS) {
          const candidate = index++;
          const cx = at[0] + n[0] * side * (base + d) + t[0] * 22 * m;
          const cy = at[1] + n[1] * side * (base + d) + t[1] * 22 * m;
          let cost = 0.5 * dist([cx, cy], at);
          if (before !== undefined && before !== candidate) cost += 12;
          // Every term only adds: a candidate already dearer than the best cannot win.
          if (best && cost >= best.cost) continue;
          const box = {
            x0: cx - width / 2,
            y0: cy - GLYPH_PX / 2,
            x1: cx + width / 2,
            y1: cy + GLYPH_PX / 2,
          };
          cost += 20 * taken.overlapArea(box);
          for (const b of labelBoxes) cost += 20 * overlap(box, b);
          if (best && cost >= best.cost) continue;
          cost += 60 * obstacles.crossing(box);
          if (!best || cost < best.cost) best = { cost, index: candidate, box };
        }
    if (!best) continue;
    memory.set(anchorId, best.index);
    const glyphs = list.map((c, i) => ({
      constraintId: c.id,
      type: c.type,
      at: [best.box.x0 + GLYPH_PX / 2 + i * ROW_PITCH_PX, (best.box.y0 + best.box.y1) / 2] as Vec2,
    }));
    let lead = 0;
    glyphs.forEach((g, i) => {
      if (dist(g.at, at) < dist(glyphs[lead].at, at)) lead = i;
    });
    placed.push({ anchorId, anchor: at, box: best.box, glyphs, lead });
    taken.add(grow(best.box, 2));
  }
  return placed;
}

/** The anchor on screen with the directions a row moves along (tangent) and away in (normal). */
function anchorFrame(
  view: SketchView,
  id: string,
  toScreen: (p: Vec2) => Vec2,
): { at: Vec2; normal: Vec2; tangent: Vec2 } | null {
  const p = view.points.get(id);
  if (p) return { at: toScreen(p), normal: [Math.SQRT1_2, -Math.SQRT1_2], tangent: [1, 0] };
  const curve = view.curveById.get(id);
  const label = labelPoint(view, id);
  if (!curve || !label) return null;
  const at = toScreen(label);
  let dir: Vec2;
  if (curve.geom.kind === "line") {
    const [a, b] = [toScreen(curve.geom.a), toScreen(curve.geom.b)];
    dir = [b[0] - a[0], b[1] - a[1]];
  } else {
    // The sample nearest the label point and its neighbours give the direction there.
    let k = 0;
    curve.pts.forEach((q, i) => {
      if (dist(q, label) < dist(curve.pts[k], label)) k = i;
    });
    const a = toScreen(curve.pts[Math.max(0, k - 1)]);
    const b = toScreen(curve.pts[Math.min(curve.pts.length - 1, k + 1)]);
    dir = [b[0] - a[0], b[1] - a[1]];
  }
  const l = Math.hypot(dir[0], dir[1]);
  const tangent: Vec2 = l > 1e-12 ? [dir[0] / l, dir[1] / l] : [1, 0];
  let normal: Vec2 = [-tangent[1], tangent[0]];
  // Up on screen (negative y), and right when the curve runs vertically.
  if (normal[1] > 1e-9 || (Math.abs(normal[1]) <= 1e-9 && normal[0] < 0)) normal = [-normal[0], -normal[1]];
  return { at, normal, tangent };
}

/**
 * Placement is the overlay's costliest step: it runs again only when the view, the screen
 * images of sketch points (0, 0) and (100, 100), or the label boxes change, and it remembers
 * each row's spot until the sketch is left.
 */
export class GlyphPlacer {
  private key: unknown[] = [];
  private groups: GlyphGroup[] = [];
  private readonly memory = new Map<string, number>();

  place(input: Omit<GlyphInput, "memory">): GlyphGroup[] {
    const a = input.toScreen([0, 0]);
    const b = input.toScreen([100, 100]);
    const key = [
      input.view,
      input.constraints,
      a[0],
      a[1],
      b[0],
      b[1],
      JSON.stringify(input.labelBoxes ?? []),
    ];
    if (key.some((k, i) => k !== this.key[i])) {
      this.key = key;
      this.groups = placeGlyphs({ ...input, memory: this.memory });
    }
    return this.groups;
  }

  reset(): void {
    this.key = [];
    this.groups = [];
    this.memory.clear();
  }
}
