/**
 * Fat-line segments laid out for one draw without instancing. The line
 * add-on draws every segment as an instance of its eight-corner box; here
 * each segment carries its own copy of that box, with both of its ends (and
 * its edge index) on every corner. The add-on's material and our hidden-edge
 * and pick materials read the same attributes either way, so the lines look
 * the same; but a software renderer pays a fixed cost per instance, which
 * made one instance per segment the dearest part of a frame with edges.
 */
import { Box3, BufferAttribute, Sphere, Vector3 } from "three";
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

let box: ReturnType<typeof addOnBox> | null = null;

/**
 * The segments (six floats each: start, end) as a line geometry of one
 * instance; `edgeIndex`, when given, becomes the per-corner `aEdge` of each
 * segment's owning edge.
 */
export function segmentGeometry(segments: Float32Array, edgeIndex?: Float32Array): LineSegmentsGeometry {
  box ??= addOnBox();
  const corners = box.positions.length / 3;
  const count = Math.floor(segments.length / 6);
  const vertices = count * corners;
  const positions = new Int8Array(vertices * 3);
  const uvs = new Int8Array(vertices * 2);
  const starts = new Float32Array(vertices * 3);
  const ends = new Float32Array(vertices * 3);
  const edges = edgeIndex ? new Float32Array(vertices) : null;
  const triangles =
    vertices > 65535
      ? new Uint32Array(count * box.triangles.length)
      : new Uint16Array(count * box.triangles.length);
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
    for (let t = 0; t < box.triangles.length; t++)
      triangles[s * box.triangles.length + t] = first + box.triangles[t];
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
  // The bounds of the ends themselves; the add-on's would walk every corner.
  const bounds = new Box3();
  const point = new Vector3();
  for (let i = 0; i + 2 < count * 6; i += 3) bounds.expandByPoint(point.fromArray(segments, i));
  geometry.boundingBox = bounds;
  geometry.boundingSphere = bounds.isEmpty() ? new Sphere() : bounds.getBoundingSphere(new Sphere());
  return geometry;
}
