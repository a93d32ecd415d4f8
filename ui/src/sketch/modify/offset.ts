// Offset: the chain a picked curve belongs to, and the offset result the preview draws.

import { formatNumber } from "../../expr";
import {
  add,
  cross,
  curveDistance,
  dist,
  leftNormal,
  polar,
  scale,
  sub,
  TAU,
  unit,
  type Vec2,
} from "../geometry";
import type { SketchView, ViewCurve } from "../view";
import { curveParam, isClosed } from "./curves";
import type { ModifyPreview } from "./cut";

const JOIN = 1e-5;

const chainable = (c: ViewCurve) => (c.geom.kind === "line" || c.geom.kind === "arc") && !c.reference;

function ends(c: ViewCurve): [Vec2, Vec2] {
  const p = curveParam(c);
  return [p.start, p.end];
}

/**
 * The curves an offset of `curveId` takes: the curve and the lines and arcs joined to it end to
 * end (within 1e-5 mm, same construction state, within the pre-selection when there is one); a
 * closed curve goes alone.
 */
export function offsetChain(
  view: SketchView,
  curveId: string,
  preselection: readonly string[] = [],
): string[] {
  const first = view.curveById.get(curveId);
  if (!first) return [];
  if (isClosed(first)) return [curveId];
  const allowed = preselection.length > 0 ? new Set(preselection) : null;
  const chain = [first];
  const inChain = new Set([curveId]);
  for (let i = 0; i < chain.length; i++) {
    const [s, e] = ends(chain[i]);
    for (const c of view.curves) {
      if (inChain.has(c.id) || !chainable(c) || c.construction !== first.construction) continue;
      if (allowed && !allowed.has(c.id)) continue;
      const [cs, ce] = ends(c);
      if ([cs, ce].some((q) => dist(q, s) <= JOIN || dist(q, e) <= JOIN)) {
        chain.push(c);
        inChain.add(c.id);
      }
    }
  }
  return chain.map((c) => c.id);
}

type Element = { curve: ViewCurve; forward: boolean; a: Vec2; b: Vec2 };

/** Orders curves into one path, each with its direction of travel; null when they do not form one. */
export function orderChain(curves: readonly ViewCurve[]): { elements: Element[]; closed: boolean } | null {
  if (curves.length === 0) return null;
  const items = curves.map((c) => ({ c, ends: ends(c) }));
  const touches = (p: Vec2, skip: number) =>
    items.some((it, j) => j !== skip && it.ends.some((q) => dist(q, p) <= JOIN));
  // An open chain starts at an end no other curve touches.
  let startIndex = 0;
  let forward = true;
  for (const [i, it] of items.entries()) {
    if (!touches(it.ends[0], i)) {
      startIndex = i;
      forward = true;
      break;
    }
    if (!touches(it.ends[1], i)) {
      startIndex = i;
      forward = false;
      break;
    }
  }
  const used = new Set([startIndex]);
  const orient = (i: number, fwd: boolean): Element => {
    const [s, e] = items[i].ends;
    return { curve: items[i].c, forward: fwd, a: fwd ? s : e, b: fwd ? e : s };
  };
  const elements = [orient(startIndex, forward)];
  while (used.size < items.length) {
    const tail = elements[elements.length - 1].b;
    const next = items.findIndex((it, j) => !used.has(j) && it.ends.some((q) => dist(q, tail) <= JOIN));
    if (next < 0) return null;
    used.add(next);
    elements.push(orient(next, dist(items[next].ends[0], tail) <= JOIN));
  }
  const closed = elements.length > 1 && dist(elements[elements.length - 1].b, elements[0].a) <= JOIN;
  return { elements, closed };
}

/** Whether p lies left of an element's direction of travel (inside a counter-clockwise arc). */
function leftOf(el: Element, p: Vec2): boolean {
  const g = el.curve.geom;
  if (g.kind === "arc") {
    const inside = dist(p, g.c) < g.r;
    return inside === el.forward;
  }
  return cross(sub(el.b, el.a), sub(p, el.a)) > 0;
}

function lineIntersection(a: Vec2, b: Vec2, c: Vec2, d: Vec2): Vec2 | null {
  const r = sub(b, a);
  const s = sub(d, c);
  const den = cross(r, s);
  if (Math.abs(den) < 1e-12) return null;
  return add(a, scale(r, cross(sub(c, a), s) / den));
}

/** The offset of an ordered chain by `d` to the side of `pick`; null when a radius would vanish. */
function offsetElements(
  chain: { elements: Element[]; closed: boolean },
  d: number,
  pick: Vec2,
): Vec2[][] | null {
  const { elements, closed } = chain;
  let nearest = elements[0];
  let nd = Infinity;
  for (const el of elements) {
    const dd = curveDistance(el.curve.geom, el.curve.pts, pick);
    if (dd < nd) {
      nd = dd;
      nearest = el;
    }
  }
  const side = leftOf(nearest, pick) ? 1 : -1;
  type Out = { line: [Vec2, Vec2] } | { arc: { c: Vec2; r: number; start: number; sweep: number } };
  const out: Out[] = [];
  for (const el of elements) {
    const g = el.curve.geom;
    if (g.kind === "line") {
      const n = scale(leftNormal(unit(sub(el.b, el.a))), side * d);
      out.push({ line: [add(el.a, n), add(el.b, n)] });
    } else if (g.kind === "arc") {
      const r = g.r + (el.forward ? -side * d : side * d);
      if (!(r > 0)) return null;
      out.push({ arc: { c: g.c, r, start: g.start, sweep: g.sweep } });
    } else return null;
  }
  const count = out.length;
  for (let i = 0; i < count; i++) {
    const j = i + 1;
    if (j >= count && !closed) break;
    const p = out[i];
    const q = out[j % count];
    if (!("line" in p) || !("line" in q)) continue;
    const x = lineIntersection(p.line[0], p.line[1], q.line[0], q.line[1]);
    if (!x) continue;
    p.line[1] = x;
    q.line[0] = x;
  }
  return out.map((o) => {
    if ("line" in o) return [o.line[0], o.line[1]];
    const { c, r, start, sweep } = o.arc;
    const segs = Math.max(4, Math.ceil(sweep * 12));
    return Array.from({ length: segs + 1 }, (_, i) => polar(c, r, start + (sweep * i) / segs));
  });
}

/** The offset preview: circles grow or shrink radially, everything else must be one chain. */
export function offsetPreview(
  view: SketchView,
  ids: readonly string[],
  d: number | null,
  pick: Vec2 | null,
): ModifyPreview {
  const preview: ModifyPreview = { hover: [...ids], remove: [], add: [], marks: [] };
  if (d === null || !(d > 0) || !pick) return preview;
  const curves = ids.map((id) => view.curveById.get(id)).filter((c): c is ViewCurve => c !== undefined);
  const rest: ViewCurve[] = [];
  for (const c of curves) {
    if (c.geom.kind !== "circle") {
      rest.push(c);
      continue;
    }
    const g = c.geom;
    const r = dist(pick, g.c) > g.r ? g.r + d : g.r - d;
    if (r > 0) preview.add.push(Array.from({ length: 73 }, (_, i) => polar(g.c, r, (TAU * i) / 72)));
  }
  if (rest.length > 0) {
    const chain = orderChain(rest);
    const lines = chain ? offsetElements(chain, d, pick) : null;
    if (lines) preview.add.push(...lines);
  }
  return preview;
}

/**
 * The distance text that follows the cursor: its distance to the nearest chain curve, on grid
 * snap rounded to multiples of half the grid step (at least half a step).
 */
export function offsetDistanceText(
  view: SketchView,
  ids: readonly string[],
  cursor: Vec2,
  grid: number | null,
): string {
  let d = Infinity;
  for (const id of ids) {
    const c = view.curveById.get(id);
    if (c) d = Math.min(d, curveDistance(c.geom, c.pts, cursor));
  }
  if (!Number.isFinite(d)) return "";
  if (grid && grid > 0) {
    const half = grid / 2;
    d = Math.max(half, Math.round(d / half) * half);
  }
  return formatNumber(d) + " mm";
}
