// A coarse triangle list of a large result surface, drawn while the camera
// moves: vertex clustering on a grid whose cell grows until about the target
// count is left. Vertices cluster only with vertices of the same model face
// (or the same pair of faces), so face borders stay where they are; vertices
// on three or more faces never merge.

export const LOD_TARGET = 250_000;
const MAX_PASSES = 4;

export interface Lod {
  /** Three representative vertices per kept triangle. */
  index: Uint32Array;
  /** The full-resolution triangle each kept triangle comes from. */
  tri: Uint32Array;
}

/** Per vertex its class: one face, a pair of faces, or -1 (never merged, or on no triangle: -2). */
function vertexClasses(tris: ArrayLike<number>, triFace: ArrayLike<number>, nodeCount: number): Int32Array {
  const first = new Int32Array(nodeCount).fill(-2);
  const second = new Int32Array(nodeCount).fill(-2);
  const many = new Uint8Array(nodeCount);
  for (let t = 0; t < tris.length / 3; t++) {
    const face = triFace[t] ?? -1;
    for (let k = 0; k < 3; k++) {
      const v = tris[3 * t + k];
      if (first[v] === -2) first[v] = face;
      else if (first[v] !== face) {
        if (second[v] === -2) second[v] = face;
        else if (second[v] !== face) many[v] = 1;
      }
    }
  }
  const classes = new Int32Array(nodeCount);
  const keys = new Map<string, number>();
  for (let v = 0; v < nodeCount; v++) {
    if (first[v] === -2) classes[v] = -2;
    else if (many[v]) classes[v] = -1;
    else {
      const a = second[v] === -2 ? first[v] : Math.min(first[v], second[v]);
      const b = second[v] === -2 ? a : Math.max(first[v], second[v]);
      const key = a + ":" + b;
      let id = keys.get(key);
      if (id === undefined) keys.set(key, (id = keys.size));
      classes[v] = id;
    }
  }
  return classes;
}

export function buildLod(
  nodes: ArrayLike<number>,
  tris: ArrayLike<number>,
  triFace: ArrayLike<number>,
  target = LOD_TARGET,
): Lod {
  const nodeCount = Math.floor(nodes.length / 3);
  const triangles = Math.floor(tris.length / 3);
  const classes = vertexClasses(tris, triFace, nodeCount);
  let classCount = 0;
  for (let v = 0; v < nodeCount; v++) classCount = Math.max(classCount, classes[v] + 1);
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  for (let v = 0; v < nodeCount; v++) {
    if (classes[v] === -2) continue;
    for (let c = 0; c < 3; c++) {
      lo[c] = Math.min(lo[c], nodes[3 * v + c]);
      hi[c] = Math.max(hi[c], nodes[3 * v + c]);
    }
  }
  const extent = lo[0] <= hi[0] ? [hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]] : [0, 0, 0];
  const E = Math.max(extent[0], extent[1], extent[2], 1e-30);
  let area = 0;
  for (let t = 0; t < triangles; t++) {
    const a = 3 * tris[3 * t];
    const b = 3 * tris[3 * t + 1];
    const c = 3 * tris[3 * t + 2];
    const u = [nodes[b] - nodes[a], nodes[b + 1] - nodes[a + 1], nodes[b + 2] - nodes[a + 2]];
    const w = [nodes[c] - nodes[a], nodes[c + 1] - nodes[a + 1], nodes[c + 2] - nodes[a + 2]];
    area += 0.5 * Math.hypot(u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]);
  }
  let cell = Math.max(Math.sqrt(area / Math.max(1, target / 2)), E * 1e-6);
  const representative = new Uint32Array(nodeCount);
  let result: Lod = { index: new Uint32Array(0), tri: new Uint32Array(0) };
  for (let pass = 1; pass <= MAX_PASSES; pass++) {
    let res = extent.map((x) => Math.floor(x / cell) + 1);
    while (res[0] * res[1] * res[2] * Math.max(classCount, 1) > 2 ** 52) {
      cell *= 2;
      res = extent.map((x) => Math.floor(x / cell) + 1);
    }
    // Clusters by cell and class: their centroid first, then the member nearest it.
    const clusterOf = new Map<number, number>();
    const cluster = new Int32Array(nodeCount).fill(-1);
    const sums: number[] = [];
    for (let v = 0; v < nodeCount; v++) {
      if (classes[v] < 0) continue;
      const i = Math.min(Math.floor((nodes[3 * v] - lo[0]) / cell), res[0] - 1);
      const j = Math.min(Math.floor((nodes[3 * v + 1] - lo[1]) / cell), res[1] - 1);
      const k = Math.min(Math.floor((nodes[3 * v + 2] - lo[2]) / cell), res[2] - 1);
      const key = ((k * res[1] + j) * res[0] + i) * classCount + classes[v];
      let id = clusterOf.get(key);
      if (id === undefined) {
        clusterOf.set(key, (id = clusterOf.size));
        sums.push(0, 0, 0, 0);
      }
      cluster[v] = id;
      sums[4 * id] += nodes[3 * v];
      sums[4 * id + 1] += nodes[3 * v + 1];
      sums[4 * id + 2] += nodes[3 * v + 2];
      sums[4 * id + 3]++;
    }
    const best = new Float64Array(clusterOf.size).fill(Infinity);
    const chosen = new Uint32Array(clusterOf.size);
    for (let v = 0; v < nodeCount; v++) {
      const id = cluster[v];
      if (id < 0) {
        representative[v] = v;
        continue;
      }
      const n = sums[4 * id + 3];
      const d =
        (nodes[3 * v] - sums[4 * id] / n) ** 2 +
        (nodes[3 * v + 1] - sums[4 * id + 1] / n) ** 2 +
        (nodes[3 * v + 2] - sums[4 * id + 2] / n) ** 2;
      if (d < best[id]) {
        best[id] = d;
        chosen[id] = v;
      }
    }
    for (let v = 0; v < nodeCount; v++) if (cluster[v] >= 0) representative[v] = chosen[cluster[v]];
    const index: number[] = [];
    const tri: number[] = [];
    for (let t = 0; t < triangles; t++) {
      const a = representative[tris[3 * t]];
      const b = representative[tris[3 * t + 1]];
      const c = representative[tris[3 * t + 2]];
      if (a === b || b === c || a === c) continue;
      index.push(a, b, c);
      tri.push(t);
    }
    result = { index: Uint32Array.from(index), tri: Uint32Array.from(tri) };
    if (tri.length <= 1.3 * target || pass === MAX_PASSES) break;
    cell *= Math.min(2, Math.sqrt(tri.length / target));
  }
  return result;
}
