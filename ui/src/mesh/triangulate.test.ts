import { describe, expect, it } from "vitest";
import { triangulatePolygon, type Triangle, type Vec2 } from "./triangulate";

function area(points: Vec2[], [a, b, c]: Triangle): number {
  const [p, q, r] = [points[a], points[b], points[c]];
  return ((q[0] - p[0]) * (r[1] - p[1]) - (q[1] - p[1]) * (r[0] - p[0])) / 2;
}

function polygonArea(loop: Vec2[]): number {
  let twice = 0;
  loop.forEach((p, i) => {
    const q = loop[(i + 1) % loop.length];
    twice += p[0] * q[1] - q[0] * p[1];
  });
  return Math.abs(twice) / 2;
}

function ring(cx: number, cy: number, r: number, n: number, clockwise = false): Vec2[] {
  const loop: Vec2[] = [];
  for (let i = 0; i < n; i++) {
    const a = ((clockwise ? -1 : 1) * 2 * Math.PI * i) / n;
    loop.push([cx + r * Math.cos(a), cy + r * Math.sin(a)]);
  }
  return loop;
}

const square: Vec2[] = [
  [-20, -15],
  [20, -15],
  [20, 15],
  [-20, 15],
];
const lShape: Vec2[] = [
  [0, 0],
  [30, 0],
  [30, 5],
  [5, 5],
  [5, 25],
  [0, 25],
];

describe("triangulatePolygon", () => {
  it.each([
    ["a rectangle", square, []],
    ["a rectangle given clockwise", [...square].reverse(), []],
    ["an L outline", lShape, []],
    ["a rectangle with a round hole", square, [ring(0, 0, 6, 48)]],
    ["a rectangle with a clockwise hole", square, [ring(0, 0, 6, 48, true)]],
    ["a rectangle with two holes", square, [ring(-10, 0, 4, 16), ring(10, 0, 4, 16)]],
    ["an L with a hole in its upright", lShape, [ring(2.5, 18, 1.5, 12)]],
  ] as [string, Vec2[], Vec2[][]][])(
    "covers %s exactly, every triangle turning the same way",
    (_name, outline, holes) => {
      const points = [...outline, ...holes.flat()];
      const triangles = triangulatePolygon(outline, holes);
      const expected = polygonArea(outline) - holes.reduce((sum, hole) => sum + polygonArea(hole), 0);
      const areas = triangles.map((t) => area(points, t));
      expect(areas.every((a) => a > 0)).toBe(true);
      expect(areas.reduce((s, a) => s + a, 0)).toBeCloseTo(expected, 9);
      expect(triangles.length).toBe(outline.length + holes.reduce((n, h) => n + h.length + 2, 0) - 2);
    },
  );
});
