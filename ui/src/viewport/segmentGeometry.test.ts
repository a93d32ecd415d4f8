import {
  InstancedBufferAttribute,
  Vector3,
  type BufferAttribute,
  type InterleavedBufferAttribute,
} from "three";
import { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";
import { describe, expect, it } from "vitest";
import { segmentGeometry } from "./segmentGeometry";

type Attribute = BufferAttribute | InterleavedBufferAttribute;
const NAMES = ["position", "uv", "instanceStart", "instanceEnd", "aEdge"] as const;

/** Every vertex of every triangle in draw order, with what it reads of every attribute the line materials take. */
function drawn(geometry: LineSegmentsGeometry): number[] {
  const index = geometry.getIndex()!;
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
    for (let i = 0; i < index.count; i++)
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
