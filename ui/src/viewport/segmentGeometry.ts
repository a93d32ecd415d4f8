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
 * Behind the triangles of every box, the index holds a second list (the
 * quads range): each segment as one quad over its body and both caps, two
 * triangles where the box has six. A line material that keeps, of that quad,
 * what lies within half the width of the segment draws the same shape: the
 * body and a half disc past each end. It must decide per pixel, so a
 * multisampled frame (whose samples are kept or dropped with the pixel's
 * centre) draws the box; a frame drawn with one sample per pixel may draw the
 * quads. The hidden-edge and pick materials fold each cap onto its end and
 * draw nothing of it either way.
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
 * The box's body stretched over both caps: its triangles with each corner at the end moved to
 * the end cap's row and each at the start to the start cap's, on the same side.
 */
function quadLayout(box: Box): number[] {
  const at = (corner: number) => [box.positions[corner * 3], box.positions[corner * 3 + 1]];
  const corner = (side: number, row: number) => {
    for (let c = 0; c < box.positions.length / 3; c++) if (at(c)[0] === side && at(c)[1] === row) return c;
    throw new Error("the line box has no such corner");
  };
  const triangles: number[] = [];
  for (let t = 0; t < box.triangles.length; t += 3) {
    const triangle = box.triangles.slice(t, t + 3);
    if (!triangle.every((c) => at(c)[1] === 0 || at(c)[1] === 1)) continue;
    for (const c of triangle) triangles.push(corner(at(c)[0], at(c)[1] === 1 ? 2 : -1));
  }
  return triangles;
}

/**
 * The one triangle: the start cap's corners on both sides and the end cap's on the side of -1,
 * in the turn of the box's triangles. A material reads the corner at row 2 as the one far along
 * and the one at side 1 as the one far across.
 */
function triangleLayout(box: Box): number[] {
  const at = (corner: number) => [box.positions[corner * 3], box.positions[corner * 3 + 1]];
  const corner = (side: number, row: number) => {
    for (let c = 0; c < box.positions.length / 3; c++) if (at(c)[0] === side && at(c)[1] === row) return c;
    throw new Error("the line box has no such corner");
  };
  const turn = (corners: number[]) => {
    const [a, b, c] = corners.map(at);
    return Math.sign((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
  };
  const triangle = [corner(-1, -1), corner(1, -1), corner(-1, 2)];
  return turn(triangle) === turn(box.triangles.slice(0, 3))
    ? triangle
    : [triangle[0], triangle[2], triangle[1]];
}

let box: Box | null = null;
let quad: number[] = [];
let triangle: number[] = [];

/** The draw ranges of a segment geometry's index: each segment's box, its one quad, or its one triangle. */
export interface SegmentRanges {
  all: { start: number; count: number };
  quads: { start: number; count: number };
  triangles: { start: number; count: number };
}

/** Sets a geometry made by segmentGeometry to draw the range named; any other geometry is left as it is. */
export function drawSegmentRange(geometry: BufferGeometry, range: keyof SegmentRanges) {
  const ranges = segmentRanges(geometry);
  if (ranges) geometry.setDrawRange(ranges[range].start, ranges[range].count);
}

/** The index ranges of a geometry made by segmentGeometry, or null for any other geometry. */
export function segmentRanges(geometry: BufferGeometry): SegmentRanges | null {
  return (geometry.userData.segmentRanges as SegmentRanges | undefined) ?? null;
}

/**
 * The segments (six floats each: start, end) as a line geometry of one
 * instance; `edgeIndex`, when given, becomes the per-corner `aEdge` of each
 * segment's owning edge. Its draw range is the boxes'; segmentRanges tells
 * the quads' and the triangles'.
 */
export function segmentGeometry(segments: Float32Array, edgeIndex?: Float32Array): LineSegmentsGeometry {
  if (!box) {
    box = addOnBox();
    quad = quadLayout(box);
    triangle = triangleLayout(box);
  }
  const corners = box.positions.length / 3;
  const count = Math.floor(segments.length / 6);
  const vertices = count * corners;
  const all = count * box.triangles.length;
  const positions = new Int8Array(vertices * 3);
  const uvs = new Int8Array(vertices * 2);
  const starts = new Float32Array(vertices * 3);
  const ends = new Float32Array(vertices * 3);
  const edges = edgeIndex ? new Float32Array(vertices) : null;
  const quads = count * quad.length;
  const ones = count * triangle.length;
  const total = all + quads + ones;
  const triangles = vertices > 65535 ? new Uint32Array(total) : new Uint16Array(total);
  let q = all;
  let t = all + quads;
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
    for (const corner of quad) triangles[q++] = first + corner;
    for (const corner of triangle) triangles[t++] = first + corner;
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
  const ranges: SegmentRanges = {
    all: { start: 0, count: all },
    quads: { start: all, count: quads },
    triangles: { start: all + quads, count: ones },
  };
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
