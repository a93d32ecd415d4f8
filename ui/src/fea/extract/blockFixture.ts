// A block of n x n x n cubes, each split into six tetrahedra, with its
// boundary triangles on six model faces and linear fields (so interpolation
// is exact): the result file the browser tests and benchmarks extract from.

import { buildZarevora } from "../resultFixtures";

export interface BlockOptions {
  /** Cubes per side. */
  n: number;
  /** Edge length of the block, mm. */
  size?: number;
  header?: Record<string, unknown>;
}

/** The six tetrahedra of a cube by its corner numbers (bit 0 x, bit 1 y, bit 2 z), around the 0-7 diagonal. */
const KUHN = [
  [0, 1, 3, 7],
  [0, 3, 2, 7],
  [0, 2, 6, 7],
  [0, 6, 4, 7],
  [0, 4, 5, 7],
  [0, 5, 1, 7],
];

export function blockArrays({ n, size = 100 }: BlockOptions) {
  const m = n + 1;
  const nodeCount = m * m * m;
  const at = (i: number, j: number, k: number) => i + m * (j + m * k);
  const nodes = new Float32Array(3 * nodeCount);
  const h = size / n;
  for (let k = 0; k < m; k++)
    for (let j = 0; j < m; j++) for (let i = 0; i < m; i++) nodes.set([i * h, j * h, k * h], 3 * at(i, j, k));
  const tets = new Uint32Array(4 * 6 * n * n * n);
  let t = 0;
  for (let k = 0; k < n; k++)
    for (let j = 0; j < n; j++)
      for (let i = 0; i < n; i++) {
        const corner = (c: number) => at(i + (c & 1), j + ((c >> 1) & 1), k + ((c >> 2) & 1));
        for (const tet of KUHN) for (const c of tet) tets[t++] = corner(c);
      }
  // Boundary quads, two triangles each, wound outward; one model face per side.
  const tris = new Uint32Array(3 * 12 * n * n);
  const triFace = new Int32Array(12 * n * n);
  let s = 0;
  let f = 0;
  const quad = (a: number, b: number, c: number, d: number, face: number) => {
    tris.set([a, b, c, a, c, d], s);
    s += 6;
    triFace[f++] = face;
    triFace[f++] = face;
  };
  for (let p = 0; p < n; p++)
    for (let q = 0; q < n; q++) {
      quad(at(p, q, 0), at(p, q + 1, 0), at(p + 1, q + 1, 0), at(p + 1, q, 0), 0);
      quad(at(p, q, n), at(p + 1, q, n), at(p + 1, q + 1, n), at(p, q + 1, n), 1);
      quad(at(p, 0, q), at(p + 1, 0, q), at(p + 1, 0, q + 1), at(p, 0, q + 1), 2);
      quad(at(p, n, q), at(p, n, q + 1), at(p + 1, n, q + 1), at(p + 1, n, q), 3);
      quad(at(0, p, q), at(0, p, q + 1), at(0, p + 1, q + 1), at(0, p + 1, q), 4);
      quad(at(n, p, q), at(n, p + 1, q), at(n, p + 1, q + 1), at(n, p, q + 1), 5);
    }
  // Linear fields: t = x + 2y + 3z, the displacement (0.001 z, 0, 0.002 x).
  const scalar = new Float32Array(nodeCount);
  const displacement = new Float32Array(3 * nodeCount);
  for (let v = 0; v < nodeCount; v++) {
    const [x, y, z] = [nodes[3 * v], nodes[3 * v + 1], nodes[3 * v + 2]];
    scalar[v] = x + 2 * y + 3 * z;
    displacement.set([0.001 * z, 0, 0.002 * x], 3 * v);
  }
  return { nodes, tets, tris, triFace, scalar, displacement, nodeCount };
}

/** The block as a result file. */
export function blockResult(options: BlockOptions): ArrayBuffer {
  const a = blockArrays(options);
  const tetCount = a.tets.length / 4;
  return buildZarevora({
    header: {
      analysis: "static",
      fields: [
        { name: "von_mises", components: 1, label: "von Mises stress", unit: "MPa" },
        { name: "displacement", components: 3, label: "Displacement", unit: "mm" },
      ],
      ...options.header,
    },
    arrays: {
      nodes: { dtype: "f32", shape: [a.nodeCount, 3], data: a.nodes },
      tets: { dtype: "u32", shape: [tetCount, 4], data: a.tets },
      tet_body: { dtype: "u32", shape: [tetCount, 1], data: new Uint32Array(tetCount) },
      tris: { dtype: "u32", shape: [a.tris.length / 3, 3], data: a.tris },
      tri_face: { dtype: "i32", shape: [a.triFace.length, 1], data: a.triFace },
      "field:von_mises": { dtype: "f32", shape: [a.nodeCount, 1], data: a.scalar },
      "field:displacement": { dtype: "f32", shape: [a.nodeCount, 3], data: a.displacement },
    },
  });
}
