/**
 * A plain mesh ({positions, indices}, as the mock backend's demonstration mesh
 * comes) turned into one body the viewport can show: faces are the connected
 * triangle sets, each face's edges the closed loops of its boundary.
 */
import { hashWords, type BodyMeta, type QovrBody } from "../mesh/qovr";

export interface PlainMesh {
  positions: ArrayLike<number>;
  indices: ArrayLike<number>;
}

export function isPlainMesh(value: unknown): value is PlainMesh {
  if (typeof value !== "object" || value === null) return false;
  const v = value as Record<string, unknown>;
  const arrayLike = (a: unknown) => Array.isArray(a) || ArrayBuffer.isView(a);
  return arrayLike(v.positions) && arrayLike(v.indices) && !("bodies" in v);
}

export const PLAIN_MESH_ID = "demo";
export const PLAIN_MESH_NAME = "Demo part";
export const PLAIN_MESH_COLOR: [number, number, number, number] = [0.6, 0.65, 0.72, 1];

class UnionFind {
  private parent: Int32Array;
  constructor(n: number) {
    this.parent = new Int32Array(n).map((_, i) => i);
  }
  find(a: number): number {
    while (this.parent[a] !== a) {
      this.parent[a] = this.parent[this.parent[a]];
      a = this.parent[a];
    }
    return a;
  }
  union(a: number, b: number) {
    const ra = this.find(a);
    const rb = this.find(b);
    if (ra !== rb) this.parent[rb] = ra;
  }
}

/**
 * Builds the body. Triangles naming a vertex that does not exist are dropped
 * (and counted) rather than handed to the GPU.
 */
export function plainMeshBody(mesh: PlainMesh): { body: QovrBody; dropped: number } {
  const vertexCount = Math.floor(mesh.positions.length / 3);
  const positions = Float32Array.from(Array.prototype.slice.call(mesh.positions, 0, vertexCount * 3));
  const valid = (i: number) => Number.isInteger(i) && i >= 0 && i < vertexCount;
  const triangles: number[] = [];
  let dropped = 0;
  for (let t = 0; t + 2 < mesh.indices.length; t += 3) {
    const a = mesh.indices[t];
    const b = mesh.indices[t + 1];
    const c = mesh.indices[t + 2];
    if (valid(a) && valid(b) && valid(c)) triangles.push(a, b, c);
    else dropped++;
  }

  // Faces: triangles sharing a vertex belong together.
  const sets = new UnionFind(vertexCount);
  for (let t = 0; t < triangles.length; t += 3) {
    sets.union(triangles[t], triangles[t + 1]);
    sets.union(triangles[t], triangles[t + 2]);
  }
  const faceOfRoot = new Map<number, number>();
  const faceTriangles: number[][] = [];
  for (let t = 0; t < triangles.length; t += 3) {
    const root = sets.find(triangles[t]);
    let face = faceOfRoot.get(root);
    if (face === undefined) {
      face = faceTriangles.length;
      faceOfRoot.set(root, face);
      faceTriangles.push([]);
    }
    faceTriangles[face].push(triangles[t], triangles[t + 1], triangles[t + 2]);
  }

  const indices = new Uint32Array(triangles.length);
  const faces: BodyMeta["faces"] = [];
  const edges: BodyMeta["edges"] = [];
  const edgePoints: number[] = [];
  let written = 0;
  faceTriangles.forEach((tris, f) => {
    const name = `face${f + 1}`;
    faces.push({ name, tri_start: written / 3, tri_count: tris.length / 3 });
    indices.set(tris, written);
    written += tris.length;
    boundaryLoops(tris).forEach((loop, l) => {
      edges.push({ name: `${name}.loop${l + 1}`, pt_start: edgePoints.length / 3, pt_count: loop.length });
      for (const v of loop) edgePoints.push(positions[v * 3], positions[v * 3 + 1], positions[v * 3 + 2]);
    });
  });

  const normals = vertexNormals(positions, indices);
  const meta: BodyMeta = {
    id: PLAIN_MESH_ID,
    name: PLAIN_MESH_NAME,
    feature_id: null,
    color: [...PLAIN_MESH_COLOR],
    faces,
    edges,
    vertices: [],
  };
  const words = new Uint32Array(positions.length + indices.length);
  words.set(new Uint32Array(positions.buffer));
  words.set(indices, positions.length);
  return {
    body: {
      meta,
      positions,
      normals,
      indices,
      edgePoints: new Float32Array(edgePoints),
      vertexPoints: new Float32Array(0),
      hash: hashWords(words),
    },
    dropped,
  };
}

/** Closed loops of the edges used by one triangle only, each ending on its first vertex. */
export function boundaryLoops(triangles: readonly number[]): number[][] {
  const uses = new Map<string, number>();
  const key = (a: number, b: number) => (a < b ? `${a},${b}` : `${b},${a}`);
  for (let t = 0; t < triangles.length; t += 3)
    for (let k = 0; k < 3; k++) {
      const e = key(triangles[t + k], triangles[t + ((k + 1) % 3)]);
      uses.set(e, (uses.get(e) ?? 0) + 1);
    }
  // Boundary edges keep their triangle's direction, so loops chain head to tail.
  const next = new Map<number, number[]>();
  for (let t = 0; t < triangles.length; t += 3)
    for (let k = 0; k < 3; k++) {
      const a = triangles[t + k];
      const b = triangles[t + ((k + 1) % 3)];
      if (uses.get(key(a, b)) !== 1) continue;
      const list = next.get(a) ?? [];
      list.push(b);
      next.set(a, list);
    }
  const loops: number[][] = [];
  for (const start of next.keys()) {
    while ((next.get(start)?.length ?? 0) > 0) {
      const loop = [start];
      let at = start;
      for (;;) {
        const out = next.get(at);
        if (!out || out.length === 0) break;
        at = out.shift()!;
        loop.push(at);
        if (at === start) break;
      }
      loops.push(loop);
    }
  }
  return loops;
}

function vertexNormals(positions: Float32Array, indices: Uint32Array): Float32Array {
  const normals = new Float32Array(positions.length);
  for (let t = 0; t < indices.length; t += 3) {
    const [a, b, c] = [indices[t] * 3, indices[t + 1] * 3, indices[t + 2] * 3];
    const ux = positions[b] - positions[a];
    const uy = positions[b + 1] - positions[a + 1];
    const uz = positions[b + 2] - positions[a + 2];
    const vx = positions[c] - positions[a];
    const vy = positions[c + 1] - positions[a + 1];
    const vz = positions[c + 2] - positions[a + 2];
    const nx = uy * vz - uz * vy;
    const ny = uz * vx - ux * vz;
    const nz = ux * vy - uy * vx;
    for (const v of [a, b, c]) {
      normals[v] += nx;
      normals[v + 1] += ny;
      normals[v + 2] += nz;
    }
  }
  for (let v = 0; v < normals.length; v += 3) {
    const l = Math.hypot(normals[v], normals[v + 1], normals[v + 2]) || 1;
    normals[v] /= l;
    normals[v + 1] /= l;
    normals[v + 2] /= l;
  }
  return normals;
}
