/**
 * GPU geometry shared between bodies: every placed copy of one body, and every
 * mesh in which a body comes back unchanged, draws from one entry, counted by
 * its holders and freed by the last.
 */
import { Box3, BufferAttribute, BufferGeometry, Sphere, Vector3 } from "three";
import type { LineSegmentsGeometry } from "three/examples/jsm/lines/LineSegmentsGeometry.js";
import type { MeshBody, QovrBody } from "../mesh/qovr";
import { closedSurface } from "./closedSurface";
import { markClosed } from "./faceSides";
import { splitFaces } from "./faceSplit";
import { segmentGeometry } from "./segmentGeometry";
import { cacheOrder, reorderAttribute, setDrawOrders } from "./vertexOrder";

export interface GeometryLevel {
  faces: BufferGeometry;
  /** Fat-line segments with the owning edge of each; absent without edge points. */
  edges: LineSegmentsGeometry | null;
  segments: Float32Array;
  edgeIndex: Float32Array;
}

export interface CacheEntry {
  key: string;
  levels: GeometryLevel[];
  vertices: { geometry: BufferGeometry; points: number[] } | null;
  sphere: Sphere;
  box: Box3;
  refs: number;
}

/** The body whose arrays are drawn: the base of a placed copy, else the body itself. */
export function localBody(body: MeshBody): QovrBody {
  return "instance" in body && body.instance ? body.instance.of : (body as QovrBody);
}

export function cacheKey(body: MeshBody): string {
  const base = localBody(body);
  return `${base.meta.id}#${base.hash}`;
}

function buildLevel(body: QovrBody): GeometryLevel {
  const split = splitFaces(body.positions, body.normals, body.indices, body.meta.faces);
  // Vertices in the order the vertex cache reuses best, triangles in both orders (vertexOrder).
  const order = cacheOrder(split.positions, split.indices, split.faceOf.length);
  const faces = new BufferGeometry();
  faces.setAttribute("position", new BufferAttribute(reorderAttribute(split.positions, 3, order.source), 3));
  faces.setAttribute("normal", new BufferAttribute(reorderAttribute(split.normals, 3, order.source), 3));
  faces.setAttribute("aFace", new BufferAttribute(reorderAttribute(split.faceOf, 1, order.source), 1));
  setDrawOrders(faces, order);
  faces.computeBoundingSphere();
  faces.computeBoundingBox();

  const { segments, edgeIndex } = edgeSegments(body);
  const edges = segments.length > 0 ? segmentGeometry(segments, edgeIndex) : null;
  const level = { faces, edges, segments, edgeIndex };
  closedLater(level, body);
  return level;
}

// Whether a level's faces bound a solid is found in the background, one level
// a task, a while after the levels were made, so a new mesh draws no later for
// it: until then its faces are drawn from both sides, which looks the same.
const CLOSED_CHECK_DELAY_MS = 300;
let closedQueue: { level: GeometryLevel; body: QovrBody }[] = [];
let closedTimer: ReturnType<typeof setTimeout> | null = null;

function closedLater(level: GeometryLevel, body: QovrBody) {
  closedQueue.push({ level, body });
  closedTimer ??= setTimeout(checkClosed, CLOSED_CHECK_DELAY_MS);
}

function checkClosed() {
  closedTimer = null;
  const next = closedQueue.shift();
  if (next) markClosed(next.level.faces, closedSurface(next.body.positions, next.body.indices));
  if (closedQueue.length > 0) closedTimer = setTimeout(checkClosed, 0);
}

/** Finds at once whether the levels still waiting bound solids (for tests and benchmarks). */
export function checkClosedNow() {
  while (closedQueue.length > 0) checkClosed();
  if (closedTimer !== null) clearTimeout(closedTimer);
  closedTimer = null;
}

/** Each edge polyline as segments, with the index of the edge owning each. */
export function edgeSegments(body: QovrBody): { segments: Float32Array; edgeIndex: Float32Array } {
  const pointCount = Math.floor(body.edgePoints.length / 3);
  const pairs: number[] = [];
  const owners: number[] = [];
  body.meta.edges.forEach((edge, e) => {
    const end = Math.min(pointCount, edge.pt_start + edge.pt_count);
    for (let p = edge.pt_start; p + 1 < end; p++) {
      for (let k = 0; k < 6; k++) pairs.push(body.edgePoints[p * 3 + k]);
      owners.push(e);
    }
  });
  return { segments: new Float32Array(pairs), edgeIndex: new Float32Array(owners) };
}

function buildVertices(body: QovrBody): CacheEntry["vertices"] {
  const count = Math.floor(body.vertexPoints.length / 3);
  if (count === 0) return null;
  const owner = new Float32Array(count).fill(-1);
  const points: number[] = [];
  body.meta.vertices.forEach((vertex, v) => {
    if (vertex.index >= 0 && vertex.index < count) {
      owner[vertex.index] = v;
      points.push(vertex.index);
    }
  });
  const geometry = new BufferGeometry();
  geometry.setAttribute("position", new BufferAttribute(Float32Array.from(body.vertexPoints), 3));
  geometry.setAttribute("aVert", new BufferAttribute(owner, 1));
  return { geometry, points };
}

export class BodyGeometryCache {
  private entries = new Map<string, CacheEntry>();

  /** The shared entry of a body, made on first use. */
  acquire(body: MeshBody): CacheEntry {
    const key = cacheKey(body);
    let entry = this.entries.get(key);
    if (!entry) {
      const base = localBody(body);
      const levels = [base, ...(base.lods ?? [])].map(buildLevel);
      const first = levels[0].faces;
      entry = {
        key,
        levels,
        vertices: buildVertices(base),
        sphere: first.boundingSphere?.clone() ?? new Sphere(new Vector3(), -1),
        box: first.boundingBox?.clone() ?? new Box3(),
        refs: 0,
      };
      if (base.positions.length === 0) {
        entry.sphere.makeEmpty();
        entry.box.makeEmpty();
      }
      this.entries.set(key, entry);
    }
    entry.refs++;
    return entry;
  }

  release(entry: CacheEntry) {
    if (--entry.refs > 0) return;
    closedQueue = closedQueue.filter((waiting) => !entry.levels.includes(waiting.level));
    for (const level of entry.levels) {
      level.faces.dispose();
      level.edges?.dispose();
    }
    entry.vertices?.geometry.dispose();
    this.entries.delete(entry.key);
  }

  get size() {
    return this.entries.size;
  }

  has(key: string) {
    return this.entries.has(key);
  }
}
