/**
 * The triangles and vertices of a faces mesh in the order a renderer's vertex cache reuses best.
 * A renderer shades a vertex once and keeps the result for the triangles that follow, in a small
 * cache found by the vertex's number; a software renderer keeps it only within a batch of
 * triangles and, on a miss, shades the next few vertices of the list together. A mesh listed row
 * by row along its surface misses nearly every time. Here the triangles follow a Z-order curve
 * through their centres, so each batch holds a compact patch of the surface, and the vertices are
 * numbered in the order the triangles first use them, so the ones a patch uses land on different
 * cache places and follow one another in the list.
 * The vertices are only renumbered, which leaves every picture as it was. The triangles' new
 * order gives the same picture but for samples where two triangles of one draw meet at the same
 * depth, which the depth test gives to the later one (a face seen edge on): the index holds the
 * triangles twice, in their given order for the view at rest and in the cache's order for frames
 * drawn while the view moves, which draw the front faces of closed bodies only (faceSides).
 */
import { BufferAttribute, type BufferGeometry } from "three";

/** Bits of each coordinate in the curve's key: three of them fill 30 bits. */
const BITS = 10;
const CELLS = (1 << BITS) - 1;

/** Spreads the low ten bits of v two bits apart, for a 3-D Z-order key. */
function spread(v: number): number {
  v &= 0x3ff;
  v = (v | (v << 16)) & 0x030000ff;
  v = (v | (v << 8)) & 0x0300f00f;
  v = (v | (v << 4)) & 0x030c30c3;
  v = (v | (v << 2)) & 0x09249249;
  return v;
}

/** The triangles' numbers sorted by key (a stable sort of ten bits a pass). */
function sortByKey(keys: Uint32Array): Uint32Array {
  const n = keys.length;
  let order = new Uint32Array(n);
  for (let t = 0; t < n; t++) order[t] = t;
  let next = new Uint32Array(n);
  const counts = new Uint32Array(1 << BITS);
  for (let shift = 0; shift < 3 * BITS; shift += BITS) {
    counts.fill(0);
    for (let i = 0; i < n; i++) counts[(keys[order[i]] >>> shift) & CELLS]++;
    let sum = 0;
    for (let b = 0; b < counts.length; b++) {
      const c = counts[b];
      counts[b] = sum;
      sum += c;
    }
    for (let i = 0; i < n; i++) next[counts[(keys[order[i]] >>> shift) & CELLS]++] = order[i];
    [order, next] = [next, order];
  }
  return order;
}

export interface VertexOrder {
  /** The triangles in their new order, over the new vertex numbers. */
  indices: Uint32Array;
  /** The triangles in their given order, over the new vertex numbers. */
  listed: Uint32Array;
  /** For each new vertex number, the old one. */
  source: Uint32Array;
}

/**
 * The new order of a triangle list over vertexCount vertices with the given positions (three
 * numbers a vertex). Vertices no triangle uses keep their relative order after the used ones;
 * indices at or past vertexCount are kept as they are.
 */
export function cacheOrder(
  positions: ArrayLike<number>,
  indices: ArrayLike<number>,
  vertexCount: number,
): VertexOrder {
  const triangles = Math.floor(indices.length / 3);
  const lo = [Infinity, Infinity, Infinity];
  const hi = [-Infinity, -Infinity, -Infinity];
  for (let v = 0; v < vertexCount; v++)
    for (let a = 0; a < 3; a++) {
      const x = positions[3 * v + a];
      if (x < lo[a]) lo[a] = x;
      if (x > hi[a]) hi[a] = x;
    }
  const scale = lo.map((l, a) => (hi[a] > l ? CELLS / (hi[a] - l) : 0));
  const keys = new Uint32Array(triangles);
  for (let t = 0; t < triangles; t++) {
    let key = 0;
    for (let a = 0; a < 3; a++) {
      let sum = 0;
      let used = 0;
      for (let k = 0; k < 3; k++) {
        const v = indices[3 * t + k];
        if (v < vertexCount) {
          sum += positions[3 * v + a];
          used++;
        }
      }
      const cell = used ? Math.floor((sum / used - lo[a]) * scale[a]) : 0;
      key |= spread(Math.min(CELLS, Math.max(0, cell))) << (2 - a);
    }
    keys[t] = key >>> 0;
  }
  const order = sortByKey(keys);

  const renumbered = new Int32Array(vertexCount).fill(-1);
  const source = new Uint32Array(vertexCount);
  let next = 0;
  const out = new Uint32Array(indices.length);
  for (let j = 0; j < triangles; j++)
    for (let k = 0; k < 3; k++) {
      const v = indices[3 * order[j] + k];
      if (v >= vertexCount) {
        out[3 * j + k] = v;
        continue;
      }
      if (renumbered[v] < 0) renumbered[v] = next++;
      out[3 * j + k] = renumbered[v];
    }
  for (let i = 3 * triangles; i < indices.length; i++) out[i] = indices[i];
  for (let v = 0; v < vertexCount; v++) if (renumbered[v] < 0) renumbered[v] = next++;
  for (let v = 0; v < vertexCount; v++) source[renumbered[v]] = v;
  const listed = new Uint32Array(indices.length);
  for (let i = 0; i < indices.length; i++) {
    const v = indices[i];
    listed[i] = v < vertexCount ? renumbered[v] : v;
  }
  return { indices: out, listed, source };
}

/** The values of an attribute (size numbers a vertex) moved to the new vertex numbers. */
export function reorderAttribute<T extends Float32Array>(values: T, size: number, source: Uint32Array): T {
  const out = new (values.constructor as new (length: number) => T)(values.length);
  for (let v = 0; v < source.length; v++)
    for (let k = 0; k < size; k++) out[v * size + k] = values[source[v] * size + k];
  return out;
}

/**
 * The index of a faces geometry holding both orders (the given one, then the cache's), drawn in
 * the given order until a frame asks for the other (drawInCacheOrder).
 */
export function setDrawOrders(geometry: BufferGeometry, order: VertexOrder) {
  const length = order.listed.length;
  const both = new Uint32Array(2 * length);
  both.set(order.listed);
  both.set(order.indices, length);
  geometry.setIndex(new BufferAttribute(both, 1));
  geometry.setDrawRange(0, length);
  geometry.userData.cacheOrderAt = length;
}

const inCacheOrder = new Set<BufferGeometry>();

/** Draws geometry's triangles in the cache's order until restoreGivenOrders, when it holds that order. */
export function drawInCacheOrder(geometry: BufferGeometry) {
  const at = geometry.userData.cacheOrderAt as number | undefined;
  if (at === undefined) return;
  geometry.setDrawRange(at, at);
  inCacheOrder.add(geometry);
}

/** Puts every geometry drawn in the cache's order back to its given order (after a frame). */
export function restoreGivenOrders() {
  for (const geometry of inCacheOrder) geometry.setDrawRange(0, geometry.userData.cacheOrderAt as number);
  inCacheOrder.clear();
}

/** A copy of the geometry's index in its given order only. */
export function givenIndex(geometry: BufferGeometry): BufferAttribute | null {
  const index = geometry.index;
  if (!index) return null;
  const at = geometry.userData.cacheOrderAt as number | undefined;
  if (at === undefined) return index.clone();
  return new BufferAttribute((index.array as Uint32Array).slice(0, at), 1);
}
