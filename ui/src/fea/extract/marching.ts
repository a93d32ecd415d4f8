// Marching tetrahedra: the triangles where a value per node crosses a level,
// and the clip of surface triangles to the side above it. Vertices are not
// shared between tetrahedra; each cut edge makes its own.

import type { ResultPiece } from "../resultFile";

/** Growing output of a piece: buffers start at 4,096 vertices and double as needed. */
export class PieceBuilder {
  positions = new Float32Array(3 * 4096);
  values = new Float32Array(4096);
  indices = new Uint32Array(6144);
  vertexCount = 0;
  indexCount = 0;

  vertex(x: number, y: number, z: number, value: number): number {
    if (this.vertexCount === this.values.length) {
      const more = this.values.length * 2;
      const positions = new Float32Array(3 * more);
      positions.set(this.positions);
      const values = new Float32Array(more);
      values.set(this.values);
      this.positions = positions;
      this.values = values;
    }
    const at = this.vertexCount++;
    this.positions[3 * at] = x;
    this.positions[3 * at + 1] = y;
    this.positions[3 * at + 2] = z;
    this.values[at] = value;
    return at;
  }

  triangle(a: number, b: number, c: number): void {
    if (this.indexCount + 3 > this.indices.length) {
      const indices = new Uint32Array(this.indices.length * 2);
      indices.set(this.indices);
      this.indices = indices;
    }
    this.indices[this.indexCount++] = a;
    this.indices[this.indexCount++] = b;
    this.indices[this.indexCount++] = c;
  }

  /** The piece, trimmed to what was written. */
  piece(): ResultPiece {
    return {
      positions: this.positions.slice(0, 3 * this.vertexCount),
      values: this.values.slice(0, this.vertexCount),
      indices: this.indices.slice(0, this.indexCount),
    };
  }
}

/** Corner pairs of the six edges of a tetrahedron. */
const EDGES: readonly (readonly [number, number])[] = [
  [0, 1],
  [0, 2],
  [0, 3],
  [1, 2],
  [1, 3],
  [2, 3],
];

/** Cut edges per case (bit k set: corner k above the level). */
export const CASE_EDGES: readonly (readonly number[])[] = (() => {
  const table: number[][] = Array.from({ length: 16 }, () => []);
  const pairs: [number, number, number[]][] = [
    [1, 14, [0, 1, 2]],
    [2, 13, [0, 3, 4]],
    [4, 11, [1, 3, 5]],
    [8, 7, [2, 4, 5]],
    [3, 12, [1, 3, 4, 2]],
    [5, 10, [0, 3, 5, 2]],
    [6, 9, [0, 4, 5, 1]],
  ];
  for (const [a, b, edges] of pairs) table[a] = table[b] = edges;
  return table;
})();

/** The case number of one tetrahedron: bit k when corner k's value exceeds the level. */
export function tetCase(cut: ArrayLike<number>, tets: ArrayLike<number>, t: number, level: number): number {
  let code = 0;
  for (let k = 0; k < 4; k++) if (cut[tets[4 * t + k]] > level) code |= 1 << k;
  return code;
}

/**
 * Marches tetrahedra `from` to `to` (exclusive) of the list: `cut` decides the
 * crossing, `color` gives each new vertex its value, both interpolated along
 * the edge; positions come from `nodes` (3 per node).
 */
export function marchTets(
  out: PieceBuilder,
  nodes: ArrayLike<number>,
  tets: ArrayLike<number>,
  cut: ArrayLike<number>,
  color: ArrayLike<number>,
  level: number,
  from: number,
  to: number,
): void {
  const made = [0, 0, 0, 0];
  for (let t = from; t < to; t++) {
    const edges = CASE_EDGES[tetCase(cut, tets, t, level)];
    if (edges.length === 0) continue;
    for (let e = 0; e < edges.length; e++) {
      const [ca, cb] = EDGES[edges[e]];
      const a = tets[4 * t + ca];
      const b = tets[4 * t + cb];
      const va = cut[a] - level;
      const vb = cut[b] - level;
      const s = va / (va - vb);
      made[e] = out.vertex(
        nodes[3 * a] + s * (nodes[3 * b] - nodes[3 * a]),
        nodes[3 * a + 1] + s * (nodes[3 * b + 1] - nodes[3 * a + 1]),
        nodes[3 * a + 2] + s * (nodes[3 * b + 2] - nodes[3 * a + 2]),
        color[a] + s * (color[b] - color[a]),
      );
    }
    out.triangle(made[0], made[1], made[2]);
    if (edges.length === 4) out.triangle(made[0], made[2], made[3]);
  }
}

/**
 * Clips surface triangles `from` to `to` to where `cut` exceeds the level. The
 * kept pieces keep the winding of the triangle they come from: one corner above
 * gives (that corner, the cut toward the next, the cut toward the one after);
 * two above give (cut1, above1, above2) and (cut1, above2, cut2), above1 and
 * above2 following the corner below in the triangle's order.
 */
export function clipTriangles(
  out: PieceBuilder,
  nodes: ArrayLike<number>,
  tris: ArrayLike<number>,
  cut: ArrayLike<number>,
  color: ArrayLike<number>,
  level: number,
  from: number,
  to: number,
): void {
  const corner = (n: number) => out.vertex(nodes[3 * n], nodes[3 * n + 1], nodes[3 * n + 2], color[n]);
  const between = (a: number, b: number) => {
    const va = cut[a] - level;
    const vb = cut[b] - level;
    const s = va / (va - vb);
    return out.vertex(
      nodes[3 * a] + s * (nodes[3 * b] - nodes[3 * a]),
      nodes[3 * a + 1] + s * (nodes[3 * b + 1] - nodes[3 * a + 1]),
      nodes[3 * a + 2] + s * (nodes[3 * b + 2] - nodes[3 * a + 2]),
      color[a] + s * (color[b] - color[a]),
    );
  };
  for (let t = from; t < to; t++) {
    const v = [tris[3 * t], tris[3 * t + 1], tris[3 * t + 2]];
    const above = v.map((n) => cut[n] > level);
    const count = (above[0] ? 1 : 0) + (above[1] ? 1 : 0) + (above[2] ? 1 : 0);
    if (count === 0) continue;
    if (count === 3) {
      out.triangle(corner(v[0]), corner(v[1]), corner(v[2]));
    } else if (count === 1) {
      const i = above.indexOf(true);
      const a = v[i];
      out.triangle(corner(a), between(a, v[(i + 1) % 3]), between(a, v[(i + 2) % 3]));
    } else {
      const k = above.indexOf(false);
      const below = v[k];
      const above1 = v[(k + 1) % 3];
      const above2 = v[(k + 2) % 3];
      const cut1 = between(above1, below);
      const a1 = corner(above1);
      const a2 = corner(above2);
      const cut2 = between(above2, below);
      out.triangle(cut1, a1, a2);
      out.triangle(cut1, a2, cut2);
    }
  }
}
