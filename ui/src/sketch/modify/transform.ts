// Move/Copy with rotation and scale, mirror and pattern: the maps they apply to the selected
// geometry, the values a drag in the view writes, and the pattern's instances.

import { evaluateAs, formatNumber, type ExprScope } from "../../expr";
import { add, dot, scale, sub, unit, type Vec2 } from "../geometry";
import type { SketchView } from "../view";
import type { ModifyPreview } from "./cut";

/** The most instances a pattern makes, whatever the count says. */
export const MAX_PATTERN = 500;

/** A field's value, or null when it does not evaluate. */
export function valueOf(text: string, kind: "length" | "angle" | "scalar", scope: ExprScope): number | null {
  try {
    const v = evaluateAs(text.trim(), scope, kind);
    return Number.isFinite(v) ? v : null;
  } catch {
    return null;
  }
}

export type TransformValues = {
  dx: number;
  dy: number;
  angle: number;
  factor: number;
  cx: number;
  cy: number;
};

export type TransformEdit = {
  mode: "move" | "rotate" | "scale";
  dx: string;
  dy: string;
  angle: string;
  factor: string;
  cx: string;
  cy: string;
  duplicate: boolean;
};

/** The transform's numbers, or null when a field does not evaluate or the factor is not positive. */
export function transformValues(edit: TransformEdit, scope: ExprScope): TransformValues | null {
  const dx = valueOf(edit.dx, "length", scope);
  const dy = valueOf(edit.dy, "length", scope);
  const angle = valueOf(edit.angle, "angle", scope);
  const factor = valueOf(edit.factor, "scalar", scope);
  const cx = valueOf(edit.cx, "length", scope);
  const cy = valueOf(edit.cy, "length", scope);
  if (dx === null || dy === null || angle === null || factor === null || cx === null || cy === null)
    return null;
  if (!(factor > 0)) return null;
  return { dx, dy, angle, factor, cx, cy };
}

export function isIdentity(v: TransformValues): boolean {
  return v.dx === 0 && v.dy === 0 && v.angle === 0 && v.factor === 1;
}

/** Scale about the centre, then rotate about it, then translate. */
export function transformPoint(v: TransformValues, p: Vec2): Vec2 {
  const c: Vec2 = [v.cx, v.cy];
  const s = add(c, scale(sub(p, c), v.factor));
  const cos = Math.cos(v.angle);
  const sin = Math.sin(v.angle);
  const d = sub(s, c);
  return [c[0] + d[0] * cos - d[1] * sin + v.dx, c[1] + d[0] * sin + d[1] * cos + v.dy];
}

/** The selected curves' samples and points under a map of the plane. */
export function mappedSelection(
  view: SketchView,
  ids: readonly string[],
  map: (p: Vec2) => Vec2,
): { add: Vec2[][]; marks: Vec2[] } {
  const out = { add: [] as Vec2[][], marks: [] as Vec2[] };
  for (const id of ids) {
    const c = view.curveById.get(id);
    if (c) out.add.push(c.pts.map(map));
    const p = view.points.get(id);
    if (p) out.marks.push(map(p));
  }
  return out;
}

export function transformPreview(
  view: SketchView,
  ids: readonly string[],
  v: TransformValues | null,
): ModifyPreview {
  if (!v || isIdentity(v)) return { hover: [], remove: [], add: [], marks: [] };
  return { hover: [], remove: [], ...mappedSelection(view, ids, (p) => transformPoint(v, p)) };
}

/** The centre of the bounding box of the selected curves' samples and points, or null without any. */
export function selectionCentre(view: SketchView, ids: readonly string[]): Vec2 | null {
  let lo: Vec2 = [Infinity, Infinity];
  let hi: Vec2 = [-Infinity, -Infinity];
  const take = (p: Vec2) => {
    lo = [Math.min(lo[0], p[0]), Math.min(lo[1], p[1])];
    hi = [Math.max(hi[0], p[0]), Math.max(hi[1], p[1])];
  };
  for (const id of ids) {
    view.curveById.get(id)?.pts.forEach(take);
    const p = view.points.get(id);
    if (p) take(p);
  }
  return Number.isFinite(lo[0]) ? [(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2] : null;
}

export const mmText = (v: number) => formatNumber(v) + " mm";

/** An angle in whole degrees within -180..180: crossing the back of the circle gives -179, not 181. */
export function normaliseDegrees(deg: number): number {
  let a = Math.round(deg) % 360;
  if (a > 180) a -= 360;
  if (a <= -180) a += 360;
  return a === 0 ? 0 : a;
}

/** What a drag in the view writes into the transform's fields. */
export function dragFields(
  mode: TransformEdit["mode"],
  start: Vec2,
  now: Vec2,
  centre: Vec2,
  grid: number | null,
): Partial<TransformEdit> {
  if (mode === "move") {
    let dx = now[0] - start[0];
    let dy = now[1] - start[1];
    if (grid && grid > 0) {
      dx = Math.round(dx / grid) * grid;
      dy = Math.round(dy / grid) * grid;
    }
    return { dx: mmText(dx), dy: mmText(dy) };
  }
  if (mode === "rotate") {
    const a0 = Math.atan2(start[1] - centre[1], start[0] - centre[0]);
    const a1 = Math.atan2(now[1] - centre[1], now[0] - centre[0]);
    return { angle: normaliseDegrees(((a1 - a0) * 180) / Math.PI) + " deg" };
  }
  const r0 = Math.hypot(start[0] - centre[0], start[1] - centre[1]);
  if (r0 <= 1e-9) return { factor: "1" };
  const r1 = Math.hypot(now[0] - centre[0], now[1] - centre[1]);
  return { factor: formatNumber(Math.max(0.01, Math.round((r1 / r0) * 100) / 100)) };
}

/** Reflection of a point about the infinite line through a and b. */
export function reflect(a: Vec2, b: Vec2, p: Vec2): Vec2 {
  const d = unit(sub(b, a));
  const v = sub(p, a);
  const along = scale(d, dot(v, d));
  return add(a, sub(scale(along, 2), v));
}

export function mirrorPreview(view: SketchView, ids: readonly string[], axis: string | null): ModifyPreview {
  const g = axis ? view.curveById.get(axis)?.geom : undefined;
  if (!g || g.kind !== "line") return { hover: [], remove: [], add: [], marks: [] };
  const rest = ids.filter((id) => id !== axis);
  return { hover: [axis!], remove: [], ...mappedSelection(view, rest, (p) => reflect(g.a, g.b, p)) };
}

// ---- pattern ------------------------------------------------------------------------------------

export type PatternEdit = {
  kind: "rectangular" | "circular";
  count: string;
  spacing: string;
  angle: string;
  two: boolean;
  count2: string;
  spacing2: string;
  cx: string;
  cy: string;
  total: string;
};

/** A count field: evaluated, rounded, at least 1, at most 500; null when it does not evaluate or is below 1. */
export function patternCount(text: string, scope: ExprScope): number | null {
  const v = valueOf(text, "scalar", scope);
  if (v === null) return null;
  const n = Math.round(v);
  return n >= 1 ? Math.min(n, MAX_PATTERN) : null;
}

/** The maps of the instances besides the original, or null when the values do not make a pattern. */
export function patternMaps(edit: PatternEdit, scope: ExprScope): ((p: Vec2) => Vec2)[] | null {
  const n = patternCount(edit.count, scope);
  if (n === null) return null;
  if (edit.kind === "circular") {
    const cx = valueOf(edit.cx, "length", scope);
    const cy = valueOf(edit.cy, "length", scope);
    const total = valueOf(edit.total, "angle", scope);
    if (cx === null || cy === null || total === null || n < 2) return null;
    const step = Math.abs(Math.abs(total) - 2 * Math.PI) <= 1e-9 ? total / n : total / (n - 1);
    return Array.from({ length: n - 1 }, (_, k) => {
      const v = { dx: 0, dy: 0, angle: (k + 1) * step, factor: 1, cx, cy };
      return (p: Vec2) => transformPoint(v, p);
    });
  }
  const spacing = valueOf(edit.spacing, "length", scope);
  const angle = valueOf(edit.angle, "angle", scope);
  if (spacing === null || angle === null) return null;
  const d: Vec2 = [Math.cos(angle), Math.sin(angle)];
  const e: Vec2 = [-Math.sin(angle), Math.cos(angle)];
  let n2 = 1;
  let spacing2 = 0;
  if (edit.two) {
    const c2 = patternCount(edit.count2, scope);
    const s2 = valueOf(edit.spacing2, "length", scope);
    if (c2 === null || s2 === null) return null;
    n2 = c2;
    spacing2 = s2;
  }
  const maps: ((p: Vec2) => Vec2)[] = [];
  for (let i = 0; i < n; i++) {
    for (let j = 0; j < n2; j++) {
      if (i === 0 && j === 0) continue;
      const shift = add(scale(d, i * spacing), scale(e, j * spacing2));
      maps.push((p) => add(p, shift));
    }
  }
  return maps;
}

export function patternPreview(
  view: SketchView,
  ids: readonly string[],
  edit: PatternEdit,
  scope: ExprScope,
): ModifyPreview {
  const preview: ModifyPreview = { hover: [], remove: [], add: [], marks: [] };
  const maps = patternMaps(edit, scope);
  if (!maps) return preview;
  for (const map of maps) {
    const m = mappedSelection(view, ids, map);
    preview.add.push(...m.add);
    preview.marks.push(...m.marks);
  }
  if (edit.kind === "circular") {
    const cx = valueOf(edit.cx, "length", scope);
    const cy = valueOf(edit.cy, "length", scope);
    if (cx !== null && cy !== null) preview.marks.push([cx, cy]);
  }
  return preview;
}
