/**
 * Fat-line segments laid out for one draw without instancing. The line
 * add-on draws every segment as an instance of its eight-corner box: a body
 * between the ends and a round cap past each end. Here each segment carries
 * its own copy of that box, with both of its ends (and its edge index) on
 * every corner. The add-on's material and our hidden-edge and pick materials
 * read the same attributes either way, so the lines look the same; but a
 * software renderer pays a fixed cost per instance, which made one instance
 * per segment the dearest part of a frame with edges.
 *
 * Behind the triangles of every box, the index holds a second, shorter list
 * (sharedCapRange) in which, where segments meet, only one of them keeps its
 * cap. The caps at a point all lie in one disc about it, and any one of them
 * with its segment covers that disc: the half ahead of the segment's end is
 * its cap, and the half behind lies in its body or, for a segment shorter
 * than the line is wide, in the disc about its other end, covered in turn. So
 * a frame drawn with one sample per pixel covers the same pixels with a third
 * fewer triangles and a quarter fewer corners. A multisampled frame does not:
 * a cap's samples are kept or dropped with the pixel's centre, so the view at
 * rest draws every cap. The hidden-edge and pick materials fold each cap onto
 * its end and draw nothing of it either way.
 */
import { Box3, BufferAttribute, Sphere, Vector3, type BufferGeometry } from "three";
import { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";

/** The add-on's box: its corners' positions and uvs, and the triangles over them. */
function addOnBox() {
  const box = new LineSegmentsGeometry();
  const corners = {
    positions: Array.from(box.getAttribute("position").array),
    uvs: Array.from(box.getAttribute("uv").array),
    triangles: Array.from(box.getIndex()!.array),
  };
  box.dispose();
  return corners;
}

type Box = ReturnType<typeof addOnBox>;

/**
 * The box's triangles without its end cap, its start cap, or both: by the caps
 * kept, (end cap ? 1 : 0) + (start cap ? 2 : 0).
 */
function capLayouts(box: Box): number[][] {
  const row = (corner: number) => box.positions[corner * 3 + 1];
  return [0, 1, 2, 3].map((kept) => {
    const keeps = (corner: number) =>
      row(corner) > 1 ? (kept & 1) !== 0 : row(corner) < 0 ? (kept & 2) !== 0 : true;
    const triangles: number[] = [];
    for (let t = 0; t < box.triangles.length; t += 3) {
      const triangle = box.triangles.slice(t, t + 3);
      if (triangle.every(keeps)) triangles.push(...triangle);
    }
    return triangles;
  });
}

let box: Box | null = null;
let layouts: number[][] = [];

/**
 * Which caps each segment keeps where caps are shared (bit 0 its end's, bit 1
 * its start's): one at each point, kept by the first segment met there. A
 * point is its coordinates' bits. A segment whose ends are one point keeps
 * both of its caps and answers for neither end: it has no direction to draw a
 * cap along.
 */
export function sharedCaps(segments: Float32Array): Uint8Array {
  const count = Math.floor(segments.length / 6);
  const bits = new Uint32Array(segments.buffer, segments.byteOffset, count * 6);
  const capped = new Set<string>();
  const kept = new Uint8Array(count);
  const point = (at: number) => `${bits[at]},${bits[at + 1]},${bits[at + 2]}`;
  for (let s = 0; s < count; s++) {
    const start = point(s * 6);
    const end = point(s * 6 + 3);
    if (start === end) {
      kept[s] = 3;
      continue;
    }
    if (!capped.has(end)) {
      capped.add(end);
      kept[s] |= 1;
    }
    if (!capped.has(start)) {
      capped.add(start);
      kept[s] |= 2;
    }
  }
  return kept;
}

/** The draw ranges of a segment geometry's index: every cap, or one cap where segments meet. */
export interface SegmentRanges {
  all: { start: number; count: number };
  sharedCaps: { start: number; count: number };
}

/** The index ranges of a geometry made by segmentGeometry, or null for any other geometry. */
export function segmentRanges(geometry: BufferGeometry): SegmentRanges | null {
  return (geometry.userData.segmentRanges as SegmentRanges | undefined) ?? null;
}

/**
 * The segments (six floats each: start, end) as a line geometry of one
 * instance; `edgeIndex`, when given, becomes the per-corner `aEdge` of each
 * segment's owning edge. Its draw range is every cap's; segmentRanges tells
 * the range with shared caps.
 */
export function segmentGeometry(segments: Float32Array, edgeIndex?: Float32Array): LineSegmentsGeometry {
  if (!box) {
    box = addOnBox();
    layouts = capLayouts(box);
  }
  const corners = box.positions.length / 3;
  const count = Math.floor(segments.length / 6);
  const vertices = count * corners;
  const kept = sharedCaps(segments);
  const all = count * box.triangles.length;
  let shared = 0;
  for (let s = 0; s < count; s++) shared += layouts[kept[s]].length;
  const positions = new Int8Array(vertices * 3);
  const uvs = new Int8Array(vertices * 2);
  const starts = new Float32Array(vertices * 3);
  const ends = new Float32Array(vertices * 3);
  const edges = edgeIndex ? new Float32Array(vertices) : null;
  const triangles = vertices > 65535 ? new Uint32Array(all + shared) : new Uint16Array(all + shared);
  let t = all;
  for (let s = 0; s < count; s++) {
    const first = s * corners;
    for (let c = 0; c < corners; c++) {
      const v = first + c;
      for (let k = 0; k < 3; k++) {
        positions[v * 3 + k] = box.positions[c * 3 + k];
        starts[v * 3 + k] = segments[s * 6 + k];
        ends[v * 3 + k] = segments[s * 6 + 3 + k];
      }
      uvs[v * 2] = box.uvs[c * 2];
      uvs[v * 2 + 1] = box.uvs[c * 2 + 1];
      if (edges) edges[v] = edgeIndex![s];
    }
    for (let i = 0; i < box.triangles.length; i++)
      triangles[s * box.triangles.length + i] = first + box.triangles[i];
    for (const corner of layouts[kept[s]]) triangles[t++] = first + corner;
  }

  const geometry = new LineSegmentsGeometry();
  for (const name of Object.keys(geometry.attributes)) geometry.deleteAttribute(name);
  geometry.setAttribute("position", new BufferAttribute(positions, 3));
  geometry.setAttribute("uv", new BufferAttribute(uvs, 2));
  geometry.setAttribute("instanceStart", new BufferAttribute(starts, 3));
  geometry.setAttribute("instanceEnd", new BufferAttribute(ends, 3));
  if (edges) geometry.setAttribute("aEdge", new BufferAttribute(edges, 1));
  geometry.setIndex(new BufferAttribute(triangles, 1));
  geometry.instanceCount = 1;
  const ranges: SegmentRanges = { all: { start: 0, count: all }, sharedCaps: { start: all, count: shared } };
  geometry.userData.segmentRanges = ranges;
  geometry.setDrawRange(0, all);
  // The bounds of the ends themselves; the add-on's would walk every corner.
  const bounds = new Box3();
  const point = new Vector3();
  for (let i = 0; i + 2 < count * 6; i += 3) bounds.expandByPoint(point.fromArray(segments, i));
  geometry.boundingBox = bounds;
  geometry.boundingSphere = bounds.isEmpty() ? new Sphere() : bounds.getBoundingSphere(new Sphere());
  return geometry;
}
