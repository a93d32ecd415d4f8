// The element edges drawn over a result surface: each undirected edge of the
// triangles once, as (smaller, larger) pairs ordered by the smaller vertex.

export function uniqueEdges(tris: ArrayLike<number>, nodeCount: number): Uint32Array {
  const triangles = Math.floor(tris.length / 3);
  // Counting sort by the smaller vertex: counts, starts, then the larger vertices in place.
  const start = new Uint32Array(nodeCount + 1);
  for (let t = 0; t < triangles; t++)
    for (let e = 0; e < 3; e++) {
      const a = tris[3 * t + e];
      const b = tris[3 * t + ((e + 1) % 3)];
      start[Math.min(a, b) + 1]++;
    }
  for (let v = 0; v < nodeCount; v++) start[v + 1] += start[v];
  const fill = start.slice(0, nodeCount);
  const larger = new Uint32Array(start[nodeCount]);
  for (let t = 0; t < triangles; t++)
    for (let e = 0; e < 3; e++) {
      const a = tris[3 * t + e];
      const b = tris[3 * t + ((e + 1) % 3)];
      larger[fill[Math.min(a, b)]++] = Math.max(a, b);
    }
  const out = new Uint32Array(2 * larger.length);
  let count = 0;
  for (let v = 0; v < nodeCount; v++) {
    const bucket = larger.subarray(start[v], start[v + 1]).sort();
    for (let i = 0; i < bucket.length; i++) {
      if (i > 0 && bucket[i] === bucket[i - 1]) continue;
      out[2 * count] = v;
      out[2 * count + 1] = bucket[i];
      count++;
    }
  }
  return out.slice(0, 2 * count);
}
