import {
  InstancedBufferAttribute,
  Vector3,
  type BufferAttribute,
  type InterleavedBufferAttribute,
} from "three";
import { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";
import { describe, expect, it } from "vitest";
import { segmentGeometry, segmentRanges, sharedCaps } from "./segmentGeometry";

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

/** Polylines (points of x, y, z) as segments, one per pair of neighbouring points. */
function polylines(...lines: number[][][]): Float32Array {
  const out: number[] = [];
  for (const line of lines) for (let i = 0; i + 1 < line.length; i++) out.push(...line[i], ...line[i + 1]);
  return Float32Array.from(out);
}

/** What the shared-cap range draws of each segment: its bodies, end caps and start caps. */
function sharedParts(geometry: LineSegmentsGeometry) {
  const index = geometry.getIndex()!;
  const rows = geometry.getAttribute("position");
  const { all, sharedCaps: range } = segmentRanges(geometry)!;
  const full = new Set<string>();
  for (let i = all.start; i < all.start + all.count; i += 3)
    full.add([index.getX(i), index.getX(i + 1), index.getX(i + 2)].join());
  const parts: { body: number; end: number; start: number }[] = [];
  for (let i = range.start; i < range.start + range.count; i += 3) {
    const corners = [index.getX(i), index.getX(i + 1), index.getX(i + 2)];
    // Every triangle is one of the full range's, and each lies within one segment's corners.
    expect(full.has(corners.join())).toBe(true);
    const segment = Math.floor(corners[0] / 8);
    expect(corners.every((c) => Math.floor(c / 8) === segment)).toBe(true);
    const ys = corners.map((c) => rows.getY(c));
    const part = ys.includes(2) ? "end" : ys.includes(-1) ? "start" : "body";
    parts[segment] ??= { body: 0, end: 0, start: 0 };
    parts[segment][part]++;
  }
  return parts;
}

const P = (x: number, y: number, z = 0) => [x, y, z];

describe("caps shared where segments meet", () => {
  it.each([
    { name: "an open chain", segments: polylines([P(0, 0), P(1, 0), P(2, 1), P(3, 1)]), caps: 4 },
    {
      name: "a closed ring",
      segments: polylines([P(0, 0), P(1, 0), P(1, 1), P(0, 1), P(0, 0)]),
      caps: 4,
    },
    {
      name: "three segments from one point",
      segments: polylines([P(0, 0), P(1, 0)], [P(0, 0), P(0, 1)], [P(0, 0), P(-1, -1)]),
      caps: 4,
    },
    {
      name: "two segments ending at one point",
      segments: polylines([P(0, 0), P(1, 0)], [P(2, 0), P(1, 0)]),
      caps: 3,
    },
    { name: "apart", segments: polylines([P(0, 0), P(1, 0)], [P(0, 1), P(1, 1)]), caps: 4 },
    {
      name: "a chain through a point of no length",
      segments: polylines([P(0, 0), P(1, 0), P(1, 0), P(2, 0)]),
      caps: 3 + 2,
    },
  ])("draws every body and one cap at each point: $name", ({ segments, caps }) => {
    const geometry = segmentGeometry(segments);
    const parts = sharedParts(geometry);
    const count = segments.length / 6;
    expect(parts.length).toBe(count);
    // A body is two triangles, a cap two.
    for (const part of parts) expect(part.body).toBe(2);
    expect(parts.reduce((sum, p) => sum + p.end + p.start, 0)).toBe(caps * 2);
    // Where each cap sits: one cap at each point, but a segment of no length keeps both of its own.
    const at = new Map<string, number>();
    parts.forEach((part, s) => {
      const start = [...segments.subarray(s * 6, s * 6 + 3)].join();
      const end = [...segments.subarray(s * 6 + 3, s * 6 + 6)].join();
      if (start === end) {
        expect(part.start + part.end).toBe(4);
        return;
      }
      if (part.end) at.set(end, (at.get(end) ?? 0) + 1);
      if (part.start) at.set(start, (at.get(start) ?? 0) + 1);
    });
    for (const n of at.values()) expect(n).toBe(1);
  });

  it("keeps every cap of segments that meet nowhere, as the full range does", () => {
    const { segments, edgeIndex } = randomSegments(97, 5);
    expect([...sharedCaps(segments)].every((kept) => kept === 3)).toBe(true);
    const geometry = segmentGeometry(segments, edgeIndex);
    const full = drawn(geometry);
    const { sharedCaps: range } = segmentRanges(geometry)!;
    geometry.setDrawRange(range.start, range.count);
    expect(firstDifference(drawn(geometry), full)).toBe(-1);
  });

  /**
   * Whether a fat line of half-width h over the screen-space segments covers point (x, y), as the
   * line material decides it: a body between the ends, and a half disc past each end kept.
   */
  function covers(segments: Float32Array, kept: Uint8Array | null, h: number, x: number, y: number) {
    for (let s = 0; s < segments.length / 6; s++) {
      const [ax, ay, , bx, by] = segments.subarray(s * 6, s * 6 + 6);
      const length = Math.hypot(bx - ax, by - ay);
      if (length === 0) continue;
      const dx = (bx - ax) / length;
      const dy = (by - ay) / length;
      const along = (x - ax) * dx + (y - ay) * dy;
      const across = Math.abs((x - ax) * dy - (y - ay) * dx);
      if (across > h) continue;
      if (along >= 0 && along <= length) return true;
      const keeps = kept ? kept[s] : 3;
      if (keeps & 1 && along > length && (along - length) ** 2 + across ** 2 <= h * h) return true;
      if (keeps & 2 && along < 0 && along ** 2 + across ** 2 <= h * h) return true;
    }
    return false;
  }

  it.each([
    {
      name: "a ring of shallow bends",
      points: Array.from({ length: 65 }, (_, i) => P(20 * Math.cos(i / 10), 20 * Math.sin(i / 10))),
    },
    {
      name: "a zigzag of sharp bends",
      points: Array.from({ length: 12 }, (_, i) => P(i * 1.3, i % 2 ? 2.1 : 0)),
    },
    {
      name: "steps shorter than the line is wide",
      points: Array.from({ length: 40 }, (_, i) => P(i * 0.17 + Math.sin(i) * 0.2, Math.cos(i * 1.7) * 0.3)),
    },
    {
      name: "a turn back on itself",
      points: [P(0, 0), P(3, 0.2), P(0.4, 0.5), P(3, 1.4)],
    },
  ])("covers what every cap covers, one sample a pixel: $name", ({ points }) => {
    const segments = polylines(points);
    const kept = sharedCaps(segments);
    const h = 0.7;
    let seed = 3;
    const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647;
    const xs = points.map((p) => p[0]);
    const ys = points.map((p) => p[1]);
    const [x0, x1] = [Math.min(...xs) - 1, Math.max(...xs) + 1];
    const [y0, y1] = [Math.min(...ys) - 1, Math.max(...ys) + 1];
    let inside = 0;
    for (let i = 0; i < 40000; i++) {
      const x = x0 + random() * (x1 - x0);
      const y = y0 + random() * (y1 - y0);
      const all = covers(segments, null, h, x, y);
      expect(covers(segments, kept, h, x, y)).toBe(all);
      if (all) inside++;
    }
    expect(inside).toBeGreaterThan(1000);
  });
});
