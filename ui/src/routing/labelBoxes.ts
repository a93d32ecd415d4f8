// Boxes on a drawing and the test the two route drawings place their labels
// with: oriented rectangles that overlap unless an axis of either separates
// them (by more than the margin). A coarse grid of their bounds keeps a label's
// candidates from being tested against every leg of a long route.

export type P2 = [number, number];

export interface Box {
  cx: number;
  cy: number;
  /** Unit direction of the box's first half extent. */
  ux: number;
  uy: number;
  /** Half extents along u and along its normal. */
  hu: number;
  hv: number;
}

export const TEXT_PX_PER_CHAR = 6.6;
export const TEXT_HEIGHT = 12;
export const OVERLAP_MARGIN = 1;

export const textWidth = (text: string) => text.length * TEXT_PX_PER_CHAR;

export function axisBox(cx: number, cy: number, hu: number, hv: number): Box {
  return { cx, cy, ux: 1, uy: 0, hu, hv };
}

/** A box along the segment a–b, `half` to each side of it. */
export function segmentBox(a: P2, b: P2, half: number): Box {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const length = Math.hypot(dx, dy);
  const [ux, uy] = length > 1e-12 ? [dx / length, dy / length] : [1, 0];
  return { cx: (a[0] + b[0]) / 2, cy: (a[1] + b[1]) / 2, ux, uy, hu: length / 2, hv: half };
}

/** Half the box's extent along a unit direction. */
function reach(box: Box, ax: number, ay: number): number {
  return Math.abs(box.ux * ax + box.uy * ay) * box.hu + Math.abs(-box.uy * ax + box.ux * ay) * box.hv;
}

export function boxesOverlap(a: Box, b: Box, margin = OVERLAP_MARGIN): boolean {
  const dx = b.cx - a.cx;
  const dy = b.cy - a.cy;
  for (const [ax, ay] of [
    [a.ux, a.uy],
    [-a.uy, a.ux],
    [b.ux, b.uy],
    [-b.uy, b.ux],
  ]) {
    if (Math.abs(dx * ax + dy * ay) >= reach(a, ax, ay) + reach(b, ax, ay) + margin) return false;
  }
  return true;
}

export function boxBounds(box: Box): { x0: number; y0: number; x1: number; y1: number } {
  const rx = reach(box, 1, 0);
  const ry = reach(box, 0, 1);
  return { x0: box.cx - rx, y0: box.cy - ry, x1: box.cx + rx, y1: box.cy + ry };
}

const CELL = 32;
const cellKey = (x: number, y: number) => x * 65536 + y;

type Bounds = { x0: number; y0: number; x1: number; y1: number };

const aligned = (box: Box) => box.uy === 0 && Math.abs(box.ux) === 1;

/** Obstacles indexed by the grid cells their bounds cover. */
export class Obstacles {
  readonly boxes: Box[] = [];
  private readonly bounds: Bounds[] = [];
  private readonly cells = new Map<number, number[]>();
  /** The pass that last counted each obstacle: a box spanning several cells is counted once. */
  private readonly seen: number[] = [];
  private pass = 0;

  add(box: Box): void {
    const index = this.boxes.push(box) - 1;
    const b = boxBounds(box);
    this.bounds.push(b);
    this.seen.push(0);
    this.visit(b, (key) => {
      const list = this.cells.get(key);
      if (list) list.push(index);
      else this.cells.set(key, [index]);
      return false;
    });
  }

  /**
   * How many obstacles the box overlaps, `skip` leaving some out; counting stops
   * at `limit`, as a candidate that reaches the best one's count has lost already.
   */
  count(box: Box, skip?: (index: number) => boolean, limit = Infinity): number {
    const pass = ++this.pass;
    const b = boxBounds(box);
    const m = OVERLAP_MARGIN;
    const straight = aligned(box);
    const cx0 = Math.floor((b.x0 - m) / CELL);
    const cx1 = Math.floor((b.x1 + m) / CELL);
    const cy0 = Math.floor((b.y0 - m) / CELL);
    const cy1 = Math.floor((b.y1 + m) / CELL);
    let n = 0;
    for (let x = cx0; x <= cx1; x++)
      for (let y = cy0; y <= cy1; y++) {
        const list = this.cells.get(cellKey(x, y));
        if (!list) continue;
        for (let k = 0; k < list.length; k++) {
          const index = list[k];
          if (this.seen[index] === pass) continue;
          this.seen[index] = pass;
          const o = this.bounds[index];
          // Bounds apart by the margin: no axis can bring them closer.
          if (o.x0 >= b.x1 + m || b.x0 >= o.x1 + m || o.y0 >= b.y1 + m || b.y0 >= o.y1 + m) continue;
          if (skip?.(index)) continue;
          const other = this.boxes[index];
          // Two upright boxes overlap exactly when their bounds do.
          if ((straight && aligned(other)) || boxesOverlap(box, other)) if (++n >= limit) return n;
        }
      }
    return n;
  }

  /** Calls `each` for every cell the bounds touch, until it answers true. */
  private visit(b: Bounds, each: (key: number) => boolean): void {
    const pad = OVERLAP_MARGIN;
    const x0 = Math.floor((b.x0 - pad) / CELL);
    const x1 = Math.floor((b.x1 + pad) / CELL);
    const y0 = Math.floor((b.y0 - pad) / CELL);
    const y1 = Math.floor((b.y1 + pad) / CELL);
    for (let x = x0; x <= x1; x++) for (let y = y0; y <= y1; y++) if (each(cellKey(x, y))) return;
  }
}

/** The view box around every obstacle: `spare` to each side, at least the minimum size, centred. */
export function viewBoxAround(
  boxes: readonly Box[],
  spare: number,
  minWidth: number,
  minHeight: number,
): { x: number; y: number; width: number; height: number } {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const box of boxes) {
    const b = boxBounds(box);
    x0 = Math.min(x0, b.x0);
    y0 = Math.min(y0, b.y0);
    x1 = Math.max(x1, b.x1);
    y1 = Math.max(y1, b.y1);
  }
  if (!Number.isFinite(x0)) [x0, y0, x1, y1] = [0, 0, 0, 0];
  x0 -= spare;
  y0 -= spare;
  x1 += spare;
  y1 += spare;
  const width = Math.max(x1 - x0, minWidth);
  const height = Math.max(y1 - y0, minHeight);
  return { x: (x0 + x1) / 2 - width / 2, y: (y0 + y1) / 2 - height / 2, width, height };
}
