import { describe, expect, it } from "vitest";
import { buildZarevora, unitTetrahedron } from "../resultFixtures";
import { decodeResult, type FeaResult } from "../resultFile";
import { buildBvh, displacementBoxes } from "./bvh";
import { uniqueEdges } from "./edges";
import { flowGrid, flowScalar, flowSlice, seedPoints, streamlines } from "./flowGrid";
import { buildLod } from "./lod";
import { clipTriangles, marchTets, PieceBuilder } from "./marching";
import { EXTRACT_TEXTS, planeDistance } from "./scalars";

const TET_NODES = [0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1];

function march(cut: number[], color: number[], level: number) {
  const out = new PieceBuilder();
  marchTets(out, TET_NODES, [0, 1, 2, 3], cut, color, level, 0, 1);
  return out.piece();
}

describe("marching tetrahedra", () => {
  it("cuts the unit tetrahedron where z = 0.5 with one triangle at the interpolated value", () => {
    const z = [0, 0, 0, 1];
    const piece = march(z, z, 0.5);
    expect([...piece.positions]).toEqual([0, 0, 0.5, 0.5, 0, 0.5, 0, 0.5, 0.5]);
    expect([...piece.values]).toEqual([0.5, 0.5, 0.5]);
    expect([...piece.indices]).toEqual([0, 1, 2]);
  });

  it("cuts two corners above the level as a quad of two triangles", () => {
    const piece = march([0, 1, 2, 3], [0, 1, 2, 3], 1.5);
    expect(piece.positions.length / 3).toBe(4);
    expect([...piece.indices]).toEqual([0, 1, 2, 0, 2, 3]);
    expect([...piece.values].every((v) => v === 1.5)).toBe(true);
  });

  it.each([
    { name: "+Z through z 0.25", normal: [0, 0, 1], positions: [0, 0, 0.25, 0.75, 0, 0.25, 0, 0.75, 0.25] },
    { name: "a zero normal", normal: [0, 0, 0], positions: [] },
  ])("slices with $name", ({ normal, positions }) => {
    const cut = planeDistance(TET_NODES, [0, 0, 0.25], normal);
    expect([...cut].some(Number.isNaN)).toBe(false);
    const piece = march([...cut], [1, 2, 3, 4], 0);
    expect([...piece.positions]).toEqual(positions);
  });

  it("grows its buffers past 4,096 vertices", () => {
    const out = new PieceBuilder();
    const tets = new Uint32Array(4 * 3000);
    for (let t = 0; t < 3000; t++) tets.set([0, 1, 2, 3], 4 * t);
    marchTets(out, TET_NODES, tets, [0, 1, 2, 3], [0, 1, 2, 3], 1.5, 0, 3000);
    const piece = out.piece();
    expect(piece.positions.length).toBe(3 * 4 * 3000);
    expect(piece.indices.length).toBe(6 * 3000);
    expect(piece.indices[piece.indices.length - 1]).toBe(4 * 3000 - 1);
  });
});

/** The normal of a triangle of a piece (unnormalised). */
function normalOf(positions: ArrayLike<number>, [a, b, c]: number[]) {
  const p = (i: number) => [positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]];
  const [pa, pb, pc] = [p(a), p(b), p(c)];
  const u = pb.map((v, i) => v - pa[i]);
  const w = pc.map((v, i) => v - pa[i]);
  return [u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]];
}

describe("design clip", () => {
  // One triangle in the z = 0 plane facing +Z.
  const nodes = [0, 0, 0, 1, 0, 0, 0, 1, 0];
  const tri = [0, 1, 2];
  it.each([
    { above: [1, 1, 1], triangles: 1 },
    { above: [1, 0, 0], triangles: 1 },
    { above: [0, 1, 0], triangles: 1 },
    { above: [1, 1, 0], triangles: 2 },
    { above: [0, 1, 1], triangles: 2 },
    { above: [1, 0, 1], triangles: 2 },
    { above: [0, 0, 0], triangles: 0 },
  ])("keeps the part above the level, winding as the surface: $above", ({ above, triangles }) => {
    const out = new PieceBuilder();
    clipTriangles(out, nodes, tri, above, above, 0.5, 0, 1);
    const piece = out.piece();
    expect(piece.indices.length / 3).toBe(triangles);
    for (let t = 0; t < triangles; t++) {
      const n = normalOf(piece.positions, [...piece.indices.slice(3 * t, 3 * t + 3)]);
      expect(n[2]).toBeGreaterThan(0);
    }
    // The cut points sit halfway along their edges.
    for (let v = 0; v < piece.values.length; v++) expect([0.5, 1]).toContain(piece.values[v]);
  });
});

describe("flow grid", () => {
  /** A grid of dims with pressure x and a uniform velocity (1, 0, 0). */
  function gridResult(dims: [number, number, number], withPressure = true): FeaResult {
    const count = dims[0] * dims[1] * dims[2];
    const velocity: number[] = [];
    const pressure: number[] = [];
    for (let k = 0; k < dims[2]; k++)
      for (let j = 0; j < dims[1]; j++)
        for (let i = 0; i < dims[0]; i++) {
          velocity.push(1, 0, 0);
          pressure.push(i);
        }
    return decodeResult(
      unitTetrahedron({
        header: {
          analysis: "cfd",
          grid: {
            origin: [0, 0, 0],
            axes: [
              [1, 0, 0],
              [0, 1, 0],
              [0, 0, 1],
            ],
            dims,
            spacing: 1,
          },
        },
        arrays: {
          "grid:velocity": { dtype: "f32", shape: [count, 3], data: velocity },
          ...(withPressure ? { "grid:pressure": { dtype: "f32", shape: [count, 1], data: pressure } } : {}),
        },
      }),
    );
  }

  it("slices across the stream at the middle plane", () => {
    const grid = flowGrid(gridResult([3, 3, 3]));
    const speed = flowSlice(grid, flowScalar(grid, "speed", undefined), 0, 0.5);
    expect(speed.positions.length / 3).toBe(9);
    expect(speed.indices.length / 3).toBe(8);
    expect([...speed.values].every((v) => v === 1)).toBe(true);
    expect(speed.range).toEqual([1, 1]);
    expect([...speed.positions.filter((_, i) => i % 3 === 0)].every((x) => x === 1)).toBe(true);
    const cp = flowSlice(grid, flowScalar(grid, "cp", 2), 0, 0.5);
    expect(cp.values[0]).toBe(0.5);
  });

  it("has no pressure values without a fitting pressure, and no cells to draw", () => {
    const grid = flowGrid(gridResult([3, 3, 3], false));
    const slice = flowSlice(grid, flowScalar(grid, "pressure", 1), 0, 0.5);
    expect(slice.indices.length).toBe(0);
    expect(slice.range).toEqual([0, 0]);
  });

  it.each([
    { seeds: 4, lines: 4 },
    { seeds: 1, lines: 1 },
  ])("draws $lines streamline(s) from $seeds seed(s)", ({ seeds, lines }) => {
    const grid = flowGrid(gridResult([5, 3, 3]));
    for (const method of ["rk2", "rk4"]) {
      const answer = streamlines(grid, { seeds, method });
      expect(answer.lines).toBe(lines);
      expect(answer.range).toEqual([1, 1]);
      // Half-spacing steps from x 1 to the grid's end at x 4: six segments per line.
      expect(answer.positions.length / 6).toBe(6 * lines);
    }
  });

  it("puts a single seed in the middle of its row and column", () => {
    const grid = flowGrid(gridResult([5, 3, 3]));
    expect(seedPoints(grid, 1)).toEqual([[1, 1, 1]]);
    for (const p of seedPoints(grid, 6)) expect(p.every(Number.isFinite)).toBe(true);
  });

  it("refuses a result sampled without a grid", () => {
    const plain = decodeResult(unitTetrahedron());
    expect(() => flowGrid(plain)).toThrow(EXTRACT_TEXTS.noFlow);
  });
});

describe("surface structure", () => {
  it("lists each edge of two triangles once, sorted", () => {
    expect([...uniqueEdges([0, 1, 2, 0, 2, 3], 4)]).toEqual([0, 1, 0, 2, 0, 3, 1, 2, 2, 3]);
  });

  /** A strip of n triangles along x. */
  function strip(n: number) {
    const nodes: number[] = [];
    const tris: number[] = [];
    for (let i = 0; i <= n + 1; i++) nodes.push(i, 0, 0, i, 1, 0);
    for (let t = 0; t < n; t++) tris.push(2 * t, 2 * t + 1, 2 * t + 2);
    return { nodes: Float32Array.from(nodes), tris: Uint32Array.from(tris) };
  }

  it.each([
    { n: 8, child: [0, 8] },
    { n: 9, child: [2, 0, 0, 4, 4, 5] },
    { n: 0, child: [] },
  ])("builds a tree over $n triangles", ({ n, child }) => {
    const { nodes, tris } = strip(n);
    const bvh = buildBvh(nodes, tris);
    expect([...bvh.child]).toEqual(child);
    expect(bvh.bounds.length).toBe(3 * child.length);
    expect([...bvh.order].sort((a, b) => a - b)).toEqual([...Array(n).keys()]);
  });

  it("bounds each node by its triangles and splits at the median of the widest axis", () => {
    const { nodes, tris } = strip(9);
    const bvh = buildBvh(nodes, tris);
    expect([...bvh.bounds.slice(0, 6)]).toEqual([0, 0, 0, 9, 1, 0]);
    // The first leaf holds the four leftmost triangles.
    expect([...bvh.order.slice(0, 4)].sort()).toEqual([0, 1, 2, 3]);
    expect([...bvh.bounds.slice(6, 12)]).toEqual([0, 0, 0, 4, 1, 0]);
  });

  it("boxes the displacements per node, inner nodes the union", () => {
    const { nodes, tris } = strip(9);
    const bvh = buildBvh(nodes, tris);
    const data = new Float32Array(nodes.length);
    for (let v = 0; v < nodes.length / 3; v++) data[3 * v + 2] = v;
    const boxes = displacementBoxes(bvh, tris, data, 3);
    expect(boxes[2]).toBe(0);
    expect(boxes[5]).toBe(18);
    expect(boxes[6 + 5]).toBe(8);
  });

  it("keeps a coarse list near the target, faces apart", () => {
    // A 100 x 100 grid of quads on two faces (left and right halves).
    const n = 100;
    const nodes: number[] = [];
    const tris: number[] = [];
    const faces: number[] = [];
    for (let j = 0; j <= n; j++) for (let i = 0; i <= n; i++) nodes.push(i, j, 0);
    for (let j = 0; j < n; j++)
      for (let i = 0; i < n; i++) {
        const a = j * (n + 1) + i;
        tris.push(a, a + 1, a + n + 2, a, a + n + 2, a + n + 1);
        faces.push(i < n / 2 ? 0 : 1, i < n / 2 ? 0 : 1);
      }
    const lod = buildLod(Float32Array.from(nodes), Uint32Array.from(tris), Int32Array.from(faces), 2000);
    expect(lod.tri.length).toBeGreaterThan(0);
    expect(lod.tri.length).toBeLessThanOrEqual(1.3 * 2000);
    expect(lod.index.length).toBe(3 * lod.tri.length);
    // Vertices on the border between the faces stay on it.
    const border = new Set<number>();
    for (let j = 0; j <= n; j++) border.add(j * (n + 1) + n / 2);
    for (const v of lod.index) {
      const x = nodes[3 * v];
      if (x === n / 2) expect(border.has(v)).toBe(true);
    }
  });
});

describe("fixture result", () => {
  it("has arrays the builder wrote", () => {
    expect(
      decodeResult(
        buildZarevora({
          arrays: {
            nodes: { dtype: "f32", data: [] },
            tets: { dtype: "u32", data: [] },
            tet_body: { dtype: "u32", data: [] },
            tris: { dtype: "u32", data: [] },
            tri_face: { dtype: "i32", data: [] },
          },
        }),
      ).nodes.length,
    ).toBe(0);
  });
});

describe("block fixture", () => {
  it("cuts the block's linear field exactly: a slice carries the interpolated values of its plane", async () => {
    const { blockArrays } = await import("./blockFixture");
    const a = blockArrays({ n: 3, size: 3 });
    const out = new PieceBuilder();
    const cut = planeDistance(a.nodes, [0, 0, 1.5], [0, 0, 1]);
    marchTets(out, a.nodes, a.tets, cut, a.scalar, 0, 0, a.tets.length / 4);
    const piece = out.piece();
    expect(piece.indices.length).toBeGreaterThan(0);
    for (let v = 0; v < piece.values.length; v++) {
      const [x, y, z] = piece.positions.slice(3 * v, 3 * v + 3);
      expect(z).toBeCloseTo(1.5, 5);
      expect(piece.values[v]).toBeCloseTo(x + 2 * y + 3 * z, 4);
    }
    // The boundary triangles: 12 per side cube face, each on its side's face.
    expect(a.tris.length / 3).toBe(12 * 9);
    expect(new Set(a.triFace)).toEqual(new Set([0, 1, 2, 3, 4, 5]));
  });
});
