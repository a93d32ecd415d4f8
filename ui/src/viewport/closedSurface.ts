/**
 * Whether a triangle mesh bounds a solid with its triangles facing out: then,
 * seen from anywhere outside it, the nearest of its triangles along any ray is
 * one facing the eye, and drawing only the faces that face the eye shows the
 * same picture as drawing both sides.
 *
 * Corners are joined where their positions are equal (a face's border points
 * are copied into each face that meets there) or differ by less than a
 * millionth of the body's size, which no view can tell apart.
 * The mesh is closed and consistently wound when every edge between two
 * corners is used exactly once in each direction (triangles without area
 * aside); it faces out when the volume it encloses, summed over its
 * triangles, is positive. Anything else (an open border, an edge with three
 * triangles, a flipped triangle, an index out of range) answers false, and the
 * mesh keeps both sides.
 */
export function closedSurface(positions: Float32Array, indices: ArrayLike<number>): boolean {
  const vertexCount = Math.floor(positions.length / 3);
  const triangleCount = Math.floor(indices.length / 3);
  if (triangleCount < 4) return false;
  for (let i = 0; i < 3 * triangleCount; i++) if (!(indices[i] < vertexCount)) return false;
  const near = NEAR * diagonal(positions);
  if (!(near > 0) || !Number.isFinite(near)) return false;
  const joined = joinCorners(positions, vertexCount, near);
  const loose = unpairedCorners(joined, indices, triangleCount);
  if (loose === null) return false;
  if (loose.length > 0) {
    // Points a tessellation meant as one may differ in their last bits (a seam's end
    // computed at 2π, a pole's fan), and two such points may round to neighbouring
    // cells: join the corners left unpaired to any within near of them, and count again.
    if (loose.length > MAX_LOOSE) return false;
    joinNear(positions, joined, loose, near);
    const still = unpairedCorners(joined, indices, triangleCount);
    if (still === null || still.length > 0) return false;
  }
  return enclosedVolume(positions, indices, triangleCount) > 0;
}

/** Corners joined within this share of the box's diagonal when exact joining leaves edges unpaired. */
const NEAR = 1e-6;
const MAX_LOOSE = 65_536;

/**
 * The corners of edges not used exactly once in each direction, or null when an edge runs the
 * same way twice (no joining of near points mends that). Triangles with two joined corners have
 * no area and are passed over.
 */
function unpairedCorners(
  joined: Int32Array,
  indices: ArrayLike<number>,
  triangleCount: number,
): number[] | null {
  // Undirected edges keyed by their two corners, lower first; per edge, whether it
  // ran from the lower corner up and from the upper corner down.
  const size = tableSize(3 * triangleCount);
  const mask = size - 1;
  const lower = new Int32Array(size).fill(-1);
  const upper = new Int32Array(size);
  const runs = new Uint8Array(size * 2);
  const run = (a: number, b: number): boolean => {
    const lo = a < b ? a : b;
    const hi = a < b ? b : a;
    let slot = hash2(lo, hi) & mask;
    while (lower[slot] !== -1 && (lower[slot] !== lo || upper[slot] !== hi)) slot = (slot + 1) & mask;
    lower[slot] = lo;
    upper[slot] = hi;
    const at = 2 * slot + (a < b ? 0 : 1);
    if (runs[at] === 1) return false;
    runs[at] = 1;
    return true;
  };
  for (let t = 0; t < triangleCount; t++) {
    const c0 = joined[indices[3 * t]];
    const c1 = joined[indices[3 * t + 1]];
    const c2 = joined[indices[3 * t + 2]];
    if (c0 === c1 || c1 === c2 || c2 === c0) continue;
    if (!run(c0, c1) || !run(c1, c2) || !run(c2, c0)) return null;
  }
  const loose: number[] = [];
  for (let slot = 0; slot < size; slot++)
    if (lower[slot] !== -1 && runs[2 * slot] !== runs[2 * slot + 1]) loose.push(lower[slot], upper[slot]);
  return loose;
}

/**
 * Joins the given corners (vertices that are their own join) to one another where they lie within
 * near in every coordinate; joined is changed in place.
 */
function joinNear(positions: Float32Array, joined: Int32Array, corners: readonly number[], near: number) {
  // Each corner goes to the first one kept within near of it, found among the kept corners in
  // its grid cell and the cells around it.
  const cells = new Map<string, number[]>();
  const cellOf = (v: number) => [0, 1, 2].map((k) => Math.floor(positions[3 * v + k] / near));
  const to = new Map<number, number>();
  for (const corner of new Set(corners)) {
    const [x, y, z] = cellOf(corner);
    let found = -1;
    for (let dx = -1; dx <= 1 && found < 0; dx++)
      for (let dy = -1; dy <= 1 && found < 0; dy++)
        for (let dz = -1; dz <= 1 && found < 0; dz++)
          for (const kept of cells.get(`${x + dx},${y + dy},${z + dz}`) ?? [])
            if (
              [0, 1, 2].every((k) => Math.abs(positions[3 * kept + k] - positions[3 * corner + k]) <= near)
            ) {
              found = kept;
              break;
            }
    if (found >= 0) to.set(corner, found);
    else {
      const key = `${x},${y},${z}`;
      cells.set(key, [...(cells.get(key) ?? []), corner]);
    }
  }
  for (let v = 0; v < joined.length; v++) {
    const target = to.get(joined[v]);
    if (target !== undefined) joined[v] = target;
  }
}

/** The length of the box's diagonal around the positions. */
function diagonal(positions: Float32Array): number {
  let sum = 0;
  for (let k = 0; k < 3; k++) {
    let lo = Infinity;
    let hi = -Infinity;
    for (let i = k; i < positions.length; i += 3) {
      lo = Math.min(lo, positions[i]);
      hi = Math.max(hi, positions[i]);
    }
    sum += (hi - lo) ** 2;
  }
  return Math.sqrt(sum);
}

/** Six times the volume the triangles enclose, summed about the first point (exact enough far from the origin). */
function enclosedVolume(positions: Float32Array, indices: ArrayLike<number>, triangleCount: number): number {
  const ox = positions[0];
  const oy = positions[1];
  const oz = positions[2];
  let volume = 0;
  for (let t = 0; t < triangleCount; t++) {
    const i0 = 3 * indices[3 * t];
    const i1 = 3 * indices[3 * t + 1];
    const i2 = 3 * indices[3 * t + 2];
    const ax = positions[i0] - ox;
    const ay = positions[i0 + 1] - oy;
    const az = positions[i0 + 2] - oz;
    const bx = positions[i1] - ox;
    const by = positions[i1 + 1] - oy;
    const bz = positions[i1 + 2] - oz;
    const cx = positions[i2] - ox;
    const cy = positions[i2 + 1] - oy;
    const cz = positions[i2 + 2] - oz;
    volume += ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
  }
  return volume;
}

/** For each vertex, the first vertex in the same grid cell of side near: at most near away in each coordinate. */
function joinCorners(positions: Float32Array, vertexCount: number, near: number): Int32Array {
  const size = tableSize(vertexCount);
  const mask = size - 1;
  const table = new Int32Array(size).fill(-1);
  const cells = new Float64Array(vertexCount * 3);
  const joined = new Int32Array(vertexCount);
  for (let v = 0; v < vertexCount; v++) {
    const x = (cells[3 * v] = Math.round(positions[3 * v] / near));
    const y = (cells[3 * v + 1] = Math.round(positions[3 * v + 1] / near));
    const z = (cells[3 * v + 2] = Math.round(positions[3 * v + 2] / near));
    let slot = hash2(hash2(x | 0, y | 0), (z | 0) ^ ((x / 4294967296) | 0)) & mask;
    for (;;) {
      const w = table[slot];
      if (w === -1) {
        table[slot] = v;
        joined[v] = v;
        break;
      }
      if (cells[3 * w] === x && cells[3 * w + 1] === y && cells[3 * w + 2] === z) {
        joined[v] = w;
        break;
      }
      slot = (slot + 1) & mask;
    }
  }
  return joined;
}

/** A power of two at least twice count, for an open-addressed table. */
function tableSize(count: number): number {
  let size = 16;
  while (size < 2 * count) size *= 2;
  return size;
}

function hash2(a: number, b: number): number {
  let h = Math.imul(a ^ (a >>> 16), 0x85ebca6b) ^ Math.imul(b ^ (b >>> 13), 0xc2b2ae35);
  h ^= h >>> 15;
  return h >>> 0;
}
