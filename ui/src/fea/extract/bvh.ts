// The picking structure of a result surface: a bounding-volume hierarchy over
// its triangles, stored depth first (a leaf as its first position in the
// triangle order and its count, an inner node as the index of its second
// child and 0, its first child right after it), and the boxes of the
// displacement at each node's triangles, so a deformed surface can be picked.

export const LEAF_SIZE = 8;

export interface Bvh {
  /** min x, y, z, max x, y, z per node. */
  bounds: Float32Array;
  /** Two per node: (first, count) for a leaf, (second child, 0) for an inner node. */
  child: Uint32Array;
  /** Triangle indices in the order the leaves refer to. */
  order: Uint32Array;
}

/** The most nodes a tree of n triangles can have. */
export const nodeLimit = (n: number) => 2 * Math.ceil(n / 4);

/** Moves the k-th smallest key of order[lo..hi] into place (median-of-three quickselect). */
function select(order: Uint32Array, keys: Float32Array, lo: number, hi: number, k: number): void {
  const key = (i: number) => keys[order[i]];
  const swap = (i: number, j: number) => {
    const t = order[i];
    order[i] = order[j];
    order[j] = t;
  };
  while (hi > lo) {
    const mid = (lo + hi) >> 1;
    if (key(mid) < key(lo)) swap(mid, lo);
    if (key(hi) < key(lo)) swap(hi, lo);
    if (key(hi) < key(mid)) swap(hi, mid);
    const pivot = key(mid);
    let i = lo;
    let j = hi;
    while (i <= j) {
      while (key(i) < pivot) i++;
      while (key(j) > pivot) j--;
      if (i <= j) {
        swap(i, j);
        i++;
        j--;
      }
    }
    if (k <= j) hi = j;
    else if (k >= i) lo = i;
    else return;
  }
}

export function buildBvh(nodes: ArrayLike<number>, tris: ArrayLike<number>): Bvh {
  const n = Math.floor(tris.length / 3);
  const order = new Uint32Array(n);
  for (let i = 0; i < n; i++) order[i] = i;
  if (n === 0) return { bounds: new Float32Array(0), child: new Uint32Array(0), order };
  const centroids = [new Float32Array(n), new Float32Array(n), new Float32Array(n)];
  for (let t = 0; t < n; t++)
    for (let c = 0; c < 3; c++)
      centroids[c][t] =
        (nodes[3 * tris[3 * t] + c] + nodes[3 * tris[3 * t + 1] + c] + nodes[3 * tris[3 * t + 2] + c]) / 3;
  const limit = nodeLimit(n);
  const bounds = new Float32Array(6 * limit);
  const child = new Uint32Array(2 * limit);
  let count = 0;

  const build = (first: number, size: number): number => {
    const node = count++;
    if (size <= LEAF_SIZE) {
      child[2 * node] = first;
      child[2 * node + 1] = size;
      const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
      for (let i = first; i < first + size; i++)
        for (let k = 0; k < 3; k++) {
          const v = tris[3 * order[i] + k];
          for (let c = 0; c < 3; c++) {
            const x = nodes[3 * v + c];
            if (x < box[c]) box[c] = x;
            if (x > box[3 + c]) box[3 + c] = x;
          }
        }
      bounds.set(box, 6 * node);
      return node;
    }
    let axis = 0;
    let widest = -1;
    for (let c = 0; c < 3; c++) {
      let lo = Infinity;
      let hi = -Infinity;
      for (let i = first; i < first + size; i++) {
        const x = centroids[c][order[i]];
        if (x < lo) lo = x;
        if (x > hi) hi = x;
      }
      if (hi - lo > widest) {
        widest = hi - lo;
        axis = c;
      }
    }
    const half = size >> 1;
    select(order, centroids[axis], first, first + size - 1, first + half);
    const left = build(first, half);
    const right = build(first + half, size - half);
    child[2 * node] = right;
    child[2 * node + 1] = 0;
    for (let c = 0; c < 3; c++) {
      bounds[6 * node + c] = Math.min(bounds[6 * left + c], bounds[6 * right + c]);
      bounds[6 * node + 3 + c] = Math.max(bounds[6 * left + 3 + c], bounds[6 * right + 3 + c]);
    }
    return node;
  };
  build(0, n);
  return { bounds: bounds.slice(0, 6 * count), child: child.slice(0, 2 * count), order };
}

/**
 * Per node the box of the displacement vectors (stride `components`) at its
 * triangles' vertices; inner nodes the union of their children.
 */
export function displacementBoxes(
  bvh: Pick<Bvh, "child" | "order">,
  tris: ArrayLike<number>,
  data: ArrayLike<number>,
  components: number,
): Float32Array {
  const nodes = bvh.child.length / 2;
  const out = new Float32Array(6 * nodes);
  const used = Math.min(3, components);
  const visit = (node: number): void => {
    const a = bvh.child[2 * node];
    const b = bvh.child[2 * node + 1];
    if (b > 0 || nodes === 1) {
      const box = [Infinity, Infinity, Infinity, -Infinity, -Infinity, -Infinity];
      for (let i = a; i < a + b; i++)
        for (let k = 0; k < 3; k++) {
          const v = tris[3 * bvh.order[i] + k];
          for (let c = 0; c < 3; c++) {
            const x = c < used ? data[v * components + c] : 0;
            if (x < box[c]) box[c] = x;
            if (x > box[3 + c]) box[3 + c] = x;
          }
        }
      out.set(box, 6 * node);
      return;
    }
    const left = node + 1;
    visit(left);
    visit(a);
    for (let c = 0; c < 3; c++) {
      out[6 * node + c] = Math.min(out[6 * left + c], out[6 * a + c]);
      out[6 * node + 3 + c] = Math.max(out[6 * left + 3 + c], out[6 * a + 3 + c]);
    }
  };
  if (nodes > 0) visit(0);
  return out;
}
