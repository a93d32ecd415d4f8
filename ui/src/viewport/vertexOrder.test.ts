import { describe, expect, it } from "vitest";
import { BufferGeometry } from "three";
import {
  cacheOrder,
  drawInCacheOrder,
  givenIndex,
  reorderAttribute,
  restoreGivenOrders,
  setDrawOrders,
} from "./vertexOrder";

/** A w × h grid of quads in the plane z = 0, two triangles a quad, listed row by row. */
function grid(w: number, h: number) {
  const positions: number[] = [];
  for (let y = 0; y <= h; y++) for (let x = 0; x <= w; x++) positions.push(x, y, 0);
  const indices: number[] = [];
  const at = (x: number, y: number) => y * (w + 1) + x;
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      indices.push(at(x, y), at(x + 1, y), at(x + 1, y + 1));
      indices.push(at(x, y), at(x + 1, y + 1), at(x, y + 1));
    }
  return { positions: new Float32Array(positions), indices: new Uint32Array(indices) };
}

/** Each triangle as its corners' positions, in list order. */
function listedCorners(positions: ArrayLike<number>, indices: ArrayLike<number>, vertexCount: number) {
  return Array.from(indices, (v) =>
    v < vertexCount ? [0, 1, 2].map((a) => positions[3 * v + a]).join(",") : `past ${v}`,
  );
}

/** Each triangle as its corners' positions, turned to start at its least corner (keeping the winding). */
function corners(positions: ArrayLike<number>, indices: ArrayLike<number>, vertexCount: number) {
  const list: string[] = [];
  for (let t = 0; t + 2 < indices.length; t += 3) {
    const tri = [indices[t], indices[t + 1], indices[t + 2]].map((v) =>
      v < vertexCount ? [0, 1, 2].map((a) => positions[3 * v + a]).join(",") : `past ${v}`,
    );
    const turns = [0, 1, 2].map((first) => [0, 1, 2].map((k) => tri[(first + k) % 3]).join(" | "));
    list.push(turns.sort()[0]);
  }
  return list.sort();
}

describe("cacheOrder", () => {
  const unused = {
    // Vertex 3 is used by no triangle; index 9 lies past the vertices.
    positions: new Float32Array([0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5, 1, 1, 0]),
    indices: new Uint32Array([4, 2, 1, 0, 1, 2, 0, 9, 2]),
  };
  it.each([
    ["a grid listed row by row", grid(40, 30)],
    ["a mesh with an unused vertex and an index past the vertices", unused],
    ["no triangles", { positions: new Float32Array([1, 2, 3]), indices: new Uint32Array(0) }],
  ])("keeps every triangle, its winding and its corners' values: %s", (_, mesh) => {
    const count = mesh.positions.length / 3;
    const order = cacheOrder(mesh.positions, mesh.indices, count);
    const moved = reorderAttribute(mesh.positions, 3, order.source);
    expect(corners(moved, order.indices, count)).toEqual(corners(mesh.positions, mesh.indices, count));
    expect(listedCorners(moved, order.listed, count)).toEqual(
      listedCorners(mesh.positions, mesh.indices, count),
    );
    expect([...order.source].sort((a, b) => a - b)).toEqual([...Array(count).keys()]);
  });

  it("numbers the vertices in the order the triangles first use them, the unused ones last", () => {
    const order = cacheOrder(unused.positions, unused.indices, 5);
    const used = [...order.indices].filter((v) => v < 5);
    const firsts = used.filter((v, i) => used.indexOf(v) === i);
    expect(firsts).toEqual([0, 1, 2, 3]);
    expect(order.source[4]).toBe(3);
    expect([...order.indices]).toContain(9);
  });

  it("gathers each run of triangles into a compact patch that uses fewer vertices than a run of rows", () => {
    const mesh = grid(200, 100);
    const order = cacheOrder(mesh.positions, mesh.indices, mesh.positions.length / 3);
    // Distinct vertices used by each run of 128 triangles, summed over the runs.
    const distinct = (indices: Uint32Array) => {
      let sum = 0;
      for (let start = 0; start < indices.length; start += 3 * 128)
        sum += new Set(indices.subarray(start, start + 3 * 128)).size;
      return sum;
    };
    expect(distinct(order.indices)).toBeLessThan(0.75 * distinct(mesh.indices));
  });

  it("draws a geometry in its given order but where a frame asks for the cache's, until the frame ends", () => {
    const mesh = grid(4, 3);
    const order = cacheOrder(mesh.positions, mesh.indices, mesh.positions.length / 3);
    const geometry = new BufferGeometry();
    setDrawOrders(geometry, order);
    const drawn = () =>
      Array.from(
        geometry.index!.array.slice(
          geometry.drawRange.start,
          geometry.drawRange.start + geometry.drawRange.count,
        ),
      );
    expect(drawn()).toEqual([...order.listed]);
    expect(Array.from(givenIndex(geometry)!.array)).toEqual([...order.listed]);
    drawInCacheOrder(geometry);
    expect(drawn()).toEqual([...order.indices]);
    expect(Array.from(givenIndex(geometry)!.array)).toEqual([...order.listed]);
    restoreGivenOrders();
    expect(drawn()).toEqual([...order.listed]);
    // A geometry without the two orders is left as it is.
    const plain = new BufferGeometry();
    drawInCacheOrder(plain);
    expect(plain.drawRange.count).toBe(Infinity);
  });
});
