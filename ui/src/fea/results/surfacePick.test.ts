import { describe, expect, it } from "vitest";
import { buildBvh, displacementBoxes } from "../extract/bvh";
import { pickSurface } from "../../viewport/layers/feaSurfacePick";

/** A strip of n unit squares along x in the z = 0 plane, two triangles each. */
function strip(n: number) {
  const nodes: number[] = [];
  const tris: number[] = [];
  for (let i = 0; i <= n; i++) nodes.push(i, 0, 0, i, 1, 0);
  for (let q = 0; q < n; q++) tris.push(2 * q, 2 * q + 2, 2 * q + 3, 2 * q, 2 * q + 3, 2 * q + 1);
  return { nodes: Float32Array.from(nodes), tris: Uint32Array.from(tris) };
}

describe("picking the result surface", () => {
  const { nodes, tris } = strip(20);
  const bvh = buildBvh(nodes, tris);
  // Every node lifted by its x: the drawn strip is a ramp z = scale * x / 10.
  const data = new Float32Array(nodes.length);
  for (let v = 0; v < nodes.length / 3; v++) data[3 * v + 2] = nodes[3 * v] / 10;
  const dispBox = displacementBoxes(bvh, tris, data, 3);

  it.each([
    { name: "through every triangle", structure: {} },
    { name: "through the BVH", structure: { bvh } },
  ])("finds the hit triangle and point $name", ({ structure }) => {
    const hit = pickSurface(
      { nodes, tris, disp: null, scale: 0, ...structure },
      [12.25, 0.5, 5],
      [0, 0, -1],
    )!;
    expect(hit.point.map((v) => Number(v.toFixed(6)))).toEqual([12.25, 0.5, 0]);
    expect(Math.floor(hit.tri / 2)).toBe(12);
    expect(
      pickSurface({ nodes, tris, disp: null, scale: 0, ...structure }, [25, 0.5, 5], [0, 0, -1]),
    ).toBeNull();
  });

  it.each([
    { name: "through every triangle", structure: {} },
    { name: "through the BVH widened by the displacement boxes", structure: { bvh, dispBox } },
  ])("hits the deformed surface and names the undeformed point $name", ({ structure }) => {
    const surface = { nodes, tris, disp: { data, components: 3 }, scale: 2, ...structure };
    const hit = pickSurface(surface, [15.5, 0.5, 10], [0, 0, -1])!;
    expect(hit.point[2]).toBeCloseTo((2 * 15.5) / 10, 5);
    expect(hit.base.map((v) => Number(v.toFixed(5)))).toEqual([15.5, 0.5, 0]);
  });
});
