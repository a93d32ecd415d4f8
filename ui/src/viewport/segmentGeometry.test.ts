import {
  InstancedBufferAttribute,
  Vector3,
  type BufferAttribute,
  type InterleavedBufferAttribute,
} from "three";
import { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";
import { describe, expect, it } from "vitest";
import { segmentGeometry, segmentRanges } from "./segmentGeometry";

type Attribute = BufferAttribute | InterleavedBufferAttribute;
const NAMES = ["position", "uv", "instanceStart", "instanceEnd", "aEdge"] as const;

/**
 * Every vertex of every triangle in draw order (over the geometry's draw range), with what it
 * reads of every attribute the line materials take.
 */
function drawn(geometry: LineSegmentsGeometry): number[] {
  const index = geometry.getIndex()!;
  const first = geometry.drawRange.start;
  const end = Math.min(index.count, first + geometry.drawRange.count);
  const instances = Math.min(geometry.instanceCount, geometry.getAttribute("instanceStart").count);
  const attributes = NAMES.map((name) => {
    const a = geometry.getAttribute(name) as Attribute;
    const perInstance =
      "isInstancedBufferAttribute" in a ||
      ("data" in a && (a.data as { isInstancedInterleavedBuffer?: boolean }).isInstancedInterleavedBuffer);
    return { a, perInstance };
  });
  const out: number[] = [];
  for (let s = 0; s < instances; s++)
    for (let i = first; i < end; i++)
      for (const { a, perInstance } of attributes)
        for (let k = 0; k < a.itemSize; k++) out.push(a.getComponent(perInstance ? s : index.getX(i), k));
  return out;
}

/** The first place two streams differ, or -1. */
function firstDifference(a: number[], b: number[]): number {
  for (let i = 0; i < Math.max(a.length, b.length); i++) if (!Object.is(a[i], b[i])) return i;
  return -1;
}

/** The line add-on's own layout: one instance per segment. */
function addOn(segments: Float32Array, edgeIndex: Float32Array): LineSegmentsGeometry {
  const geometry = new LineSegmentsGeometry();
  geometry.setPositions(segments);
  geometry.setAttribute("aEdge", new InstancedBufferAttribute(edgeIndex, 1));
  return geometry;
}

function randomSegments(count: number, seed: number) {
  let x = seed;
  const next = () => ((x = (x * 1103515245 + 12345) % 2 ** 31) / 2 ** 31 - 0.5) * 2000;
  return {
    segments: Float32Array.from({ length: count * 6 }, next),
    edgeIndex: Float32Array.from({ length: count }, (_, i) => Math.floor(i / 3) + (seed % 5) * 70000),
  };
}

describe("fat-line segments drawn in one instance", () => {
  it.each([1, 3, 97, 8191, 8192])(
    "feeds the line materials what the add-on's instances feed them, triangle by triangle (%i segments)",
    (count) => {
      const { segments, edgeIndex } = randomSegments(count, count);
      const unrolled = segmentGeometry(segments, edgeIndex);
      expect(unrolled.instanceCount).toBe(1);
      // Above 65,535 corners the triangles need 32-bit indices.
      expect(unrolled.getIndex()!.array.BYTES_PER_ELEMENT).toBe(count * 8 > 65535 ? 4 : 2);
      const ours = drawn(unrolled);
      expect(ours.length).toBe(count * 18 * 12);
      expect(firstDifference(ours, drawn(addOn(segments, edgeIndex)))).toBe(-1);
    },
  );

  it("bounds every end of every segment, and draws nothing without segments", () => {
    const { segments, edgeIndex } = randomSegments(50, 7);
    const geometry = segmentGeometry(segments, edgeIndex);
    for (let i = 0; i < segments.length; i += 3) {
      const p = new Vector3().fromArray(segments, i);
      expect(geometry.boundingBox!.containsPoint(p)).toBe(true);
      expect(geometry.boundingSphere!.containsPoint(p)).toBe(true);
    }
    expect(segmentGeometry(new Float32Array(0)).getIndex()!.count).toBe(0);
  });
});

/** Each segment's triangles in the quads range, as (side, row) corners of its box. */
function quadsOf(geometry: LineSegmentsGeometry) {
  const index = geometry.getIndex()!;
  const rows = geometry.getAttribute("position");
  const { quads } = segmentRanges(geometry)!;
  const triangles: number[][][][] = [];
  for (let i = quads.start; i < quads.start + quads.count; i += 3) {
    const corners = [index.getX(i), index.getX(i + 1), index.getX(i + 2)];
    const segment = Math.floor(corners[0] / 8);
    // Each triangle lies within one segment's corners.
    expect(corners.every((c) => Math.floor(c / 8) === segment)).toBe(true);
    (triangles[segment] ??= []).push(corners.map((c) => [rows.getX(c), rows.getY(c)]));
  }
  return triangles;
}

/** Twice the signed area of a triangle of (x, y) points. */
const area = ([a, b, c]: number[][]) => (b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]);

/** Whether the box of a fat line of half-width h over a segment, caps kept, covers point (x, y). */
function boxCovers([ax, ay, bx, by]: number[], h: number, x: number, y: number) {
  const length = Math.hypot(bx - ax, by - ay);
  const dx = (bx - ax) / length;
  const dy = (by - ay) / length;
  const along = (x - ax) * dx + (y - ay) * dy;
  const across = Math.abs((x - ax) * dy - (y - ay) * dx);
  if (across > h) return false;
  if (along >= 0 && along <= length) return true;
  const past = along > length ? along - length : along;
  return past ** 2 + across ** 2 <= h * h;
}

/** Segments of each kind the pixel tests cover. */
const SEGMENTS = [
  { name: "long", segment: [0, 0, 40, 13] },
  { name: "shorter than the line is wide", segment: [0, 0, 0.3, -0.4] },
  { name: "upright", segment: [2, -5, 2, 5] },
];

/** 20,000 points spread over a segment's bounds grown by 1 on each side, the same for a seed. */
function* pointsAround(segment: number[], seed: number): Generator<[number, number]> {
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
  const [x0, x1] = [Math.min(segment[0], segment[2]) - 1, Math.max(segment[0], segment[2]) + 1];
  const [y0, y1] = [Math.min(segment[1], segment[3]) - 1, Math.max(segment[1], segment[3]) + 1];
  for (let i = 0; i < 20000; i++) {
    const x = x0 + random() * (x1 - x0);
    yield [x, y0 + random() * (y1 - y0)];
  }
}

describe("segments as one quad each", () => {
  it("draws each segment as two triangles over the corners past its ends, turned as the box's", () => {
    const { segments, edgeIndex } = randomSegments(97, 5);
    const geometry = segmentGeometry(segments, edgeIndex);
    const index = geometry.getIndex()!;
    const rows = geometry.getAttribute("position");
    const boxTurn = Math.sign(
      area([0, 1, 2].map((k) => [rows.getX(index.getX(k)), rows.getY(index.getX(k))])),
    );
    const quads = quadsOf(geometry);
    expect(quads.length).toBe(97);
    for (const triangles of quads) {
      expect(triangles.length).toBe(2);
      for (const triangle of triangles) {
        for (const [, row] of triangle) expect([-1, 2]).toContain(row);
        expect(Math.sign(area(triangle))).toBe(boxTurn);
      }
      // Together they span the whole box: 2 wide, 3 rows long.
      expect(triangles.reduce((sum, t) => sum + Math.abs(area(t)) / 2, 0)).toBe(6);
    }
  });

  /** Whether (x, y) lies within h of the segment, as the quads' fragments decide it. */
  function quadCovers([ax, ay, bx, by]: number[], h: number, x: number, y: number) {
    const [ux, uy] = [bx - ax, by - ay];
    const [fx, fy] = [x - ax, y - ay];
    const t = Math.min(Math.max((fx * ux + fy * uy) / (ux * ux + uy * uy), 0), 1);
    return (fx - ux * t) ** 2 + (fy - uy * t) ** 2 <= h * h;
  }

  it.each(SEGMENTS)("keeps what the box keeps of its quad: $name", ({ segment }) => {
    const h = 0.7;
    let inside = 0;
    for (const [x, y] of pointsAround(segment, 3)) {
      const box = boxCovers(segment, h, x, y);
      expect(quadCovers(segment, h, x, y)).toBe(box);
      if (box) inside++;
    }
    expect(inside).toBeGreaterThan(500);
  });
});

describe("segments as one triangle each", () => {
  it("draws each segment as one triangle of its box's corners, turned as the box's", () => {
    const { segments, edgeIndex } = randomSegments(97, 9);
    const geometry = segmentGeometry(segments, edgeIndex);
    const index = geometry.getIndex()!;
    const rows = geometry.getAttribute("position");
    const corner = (i: number) => [rows.getX(index.getX(i)), rows.getY(index.getX(i))];
    const boxTurn = Math.sign(area([0, 1, 2].map(corner)));
    const { triangles } = segmentRanges(geometry)!;
    expect(triangles.count).toBe(97 * 3);
    for (let i = triangles.start; i < triangles.start + triangles.count; i += 3) {
      const segment = Math.floor(index.getX(i) / 8);
      expect([1, 2].map((k) => Math.floor(index.getX(i + k) / 8))).toEqual([segment, segment]);
      const triangle = [0, 1, 2].map((k) => corner(i + k));
      // The start cap's corners on both sides, and the end cap's on the side of -1.
      expect([...triangle].sort()).toEqual([
        [-1, -1],
        [-1, 2],
        [1, -1],
      ]);
      expect(Math.sign(area(triangle))).toBe(boxTurn);
    }
  });

  /**
   * The triangle's corners as the edge program places them, in pixels: u along the segment and
   * v across it, h half the width; the corner at row 2 is the one far along, at side 1 the one
   * far across.
   */
  function trianglePlaced([ax, ay, bx, by]: number[], h: number, side: number, row: number) {
    const length = Math.hypot(bx - ax, by - ay);
    const [dx, dy] = [(bx - ax) / length, (by - ay) / length];
    const u = row > 0.5 ? 2 * length + 3 * h : -h;
    const v = side > 0 ? 3 * h : -h;
    return [ax + dx * u + dy * v, ay + dy * u - dx * v];
  }

  it.each(SEGMENTS)("holds every pixel the box keeps: $name", ({ segment }) => {
    const h = 0.7;
    const corners = [
      [-1, -1],
      [1, -1],
      [-1, 2],
    ].map(([side, row]) => trianglePlaced(segment, h, side, row));
    const inside = (x: number, y: number) => {
      const signs = [0, 1, 2].map((k) => Math.sign(area([corners[k], corners[(k + 1) % 3], [x, y]])));
      return signs.every((s) => s >= 0) || signs.every((s) => s <= 0);
    };
    let kept = 0;
    for (const [x, y] of pointsAround(segment, 5)) {
      if (!boxCovers(segment, h, x, y)) continue;
      kept++;
      expect(inside(x, y)).toBe(true);
    }
    expect(kept).toBeGreaterThan(500);
  });
});
