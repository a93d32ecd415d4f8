/**
 * Triangulation of a simple polygon with holes, for the flat faces of the
 * demonstration bodies. Earcut does the work; this module only adapts the point
 * lists and hands every triangle back counter-clockwise.
 */
import earcut from "earcut";

export type Vec2 = [number, number];
export type Triangle = [number, number, number];

/**
 * Triangles over the outline minus the holes. Indices count the outline's points
 * first, then each hole's points in turn. Either winding is accepted.
 */
export function triangulatePolygon(outline: Vec2[], holes: Vec2[][] = []): Triangle[] {
  const points: Vec2[] = [...outline, ...holes.flat()];
  const holeStarts: number[] = [];
  let start = outline.length;
  for (const hole of holes) {
    holeStarts.push(start);
    start += hole.length;
  }
  const flat = earcut(points.flat(), holeStarts);
  const triangles: Triangle[] = [];
  for (let t = 0; t < flat.length; t += 3) {
    const [a, b, c] = [flat[t], flat[t + 1], flat[t + 2]];
    const [p, q, r] = [points[a], points[b], points[c]];
    const turn = (q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0]);
    triangles.push(turn < 0 ? [a, c, b] : [a, b, c]);
  }
  return triangles;
}
