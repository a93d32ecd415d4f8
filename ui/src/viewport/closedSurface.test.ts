import { describe, expect, it } from "vitest";
import { boxWithHole, demoBodies, syntheticBodies } from "../mesh/demoBodies";
import { decodeQovr, encodeQovr } from "../mesh/qovr";
import { closedSurface } from "./closedSurface";
import { BodyGeometryCache, checkClosedNow } from "./geometryCache";

// A unit cube wound outward, corners shared between its faces.
const CORNERS = [
  [0, 0, 0],
  [1, 0, 0],
  [1, 1, 0],
  [0, 1, 0],
  [0, 0, 1],
  [1, 0, 1],
  [1, 1, 1],
  [0, 1, 1],
];
const QUADS = [
  [0, 3, 2, 1],
  [4, 5, 6, 7],
  [0, 1, 5, 4],
  [1, 2, 6, 5],
  [2, 3, 7, 6],
  [3, 0, 4, 7],
];
const cubeTriangles = () => QUADS.flatMap(([a, b, c, d]) => [a, b, c, a, c, d]);

/** The cube's arrays: shared corners, or each face with copies of its own (as tessellated faces come). */
function cube(own = false, offset = [0, 0, 0]) {
  const corner = (i: number) => CORNERS[i].map((v, k) => v + offset[k]);
  if (!own)
    return { positions: new Float32Array(CORNERS.flatMap((_, i) => corner(i))), indices: cubeTriangles() };
  const positions: number[] = [];
  const indices: number[] = [];
  for (const quad of QUADS) {
    const base = positions.length / 3;
    for (const i of quad) positions.push(...corner(i));
    indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
  }
  return { positions: new Float32Array(positions), indices };
}

function join(a: { positions: Float32Array; indices: number[] }, b: typeof a) {
  const count = a.positions.length / 3;
  return {
    positions: Float32Array.from([...a.positions, ...b.positions]),
    indices: [...a.indices, ...b.indices.map((i) => i + count)],
  };
}

/** The mesh with its first vertex (one face's copy of a corner) moved along x. */
function moved(mesh: { positions: Float32Array; indices: number[] }, by: number) {
  const positions = Float32Array.from(mesh.positions);
  positions[0] += by;
  return { positions, indices: mesh.indices };
}

const flip = (indices: number[], triangle: number) => {
  const out = [...indices];
  [out[3 * triangle + 1], out[3 * triangle + 2]] = [out[3 * triangle + 2], out[3 * triangle + 1]];
  return out;
};
const flipAll = (indices: number[]) => indices.map((_, i) => indices[i - (i % 3) + [0, 2, 1][i % 3]]);

describe("closed surfaces", () => {
  it.each([
    ["a cube with shared corners", cube(), true],
    ["a cube whose faces carry their own corners", cube(true), true],
    ["a cube far from the origin", cube(true, [1e5, -2e5, 3e4]), true],
    ["two cubes apart", join(cube(true), cube(true, [3, 0, 0])), true],
    ["a cube wound inward", { ...cube(), indices: flipAll(cubeTriangles()) }, false],
    ["a cube with one triangle flipped", { ...cube(), indices: flip(cubeTriangles(), 4) }, false],
    ["an open box (one face missing)", { ...cube(), indices: cubeTriangles().slice(6) }, false],
    ["a cube with a triangle twice", { ...cube(), indices: [...cubeTriangles(), 0, 3, 2] }, false],
    ["a cube with a triangle without area", { ...cube(), indices: [...cubeTriangles(), 0, 0, 1] }, true],
    ["a cube with one face's corner off by a billionth", moved(cube(true), 1e-9), true],
    ["a cube with one face's corner off by a ten-thousandth", moved(cube(true), 1e-4), false],
    ["an index past the vertices", { ...cube(), indices: [...cubeTriangles().slice(3), 0, 3, 99] }, false],
    ["a single triangle", { positions: new Float32Array(9), indices: [0, 1, 2] }, false],
    ["nothing", { positions: new Float32Array(0), indices: [] }, false],
  ])("%s: %s", (_, mesh, closed) => {
    expect(closedSurface(mesh.positions, mesh.indices)).toBe(closed);
  });

  it("finds the demonstration solids and the synthetic spheres closed, and a plate with its top cut off open", () => {
    for (const body of [...demoBodies(), ...syntheticBodies(20_000, 2)])
      expect(closedSurface(body.positions, body.indices), body.meta.name).toBe(true);
    const box = boxWithHole();
    const top = box.meta.faces[0];
    const open = [...box.indices].filter(
      (_, i) => i < 3 * top.tri_start || i >= 3 * (top.tri_start + top.tri_count),
    );
    expect(closedSurface(box.positions, open)).toBe(false);
  });
});

describe("closed levels in the geometry cache", () => {
  it("marks each level's faces once checked, and forgets the levels of a released entry", () => {
    const cache = new BodyGeometryCache();
    const [solid, sheet] = decodeQovr(
      encodeQovr([boxWithHole(), { ...boxWithHole(), meta: { ...boxWithHole().meta, id: "sheet" } }]),
    ).bodies;
    const kept = cache.acquire(solid);
    const open = cache.acquire({ ...sheet, indices: sheet.indices.slice(3) } as typeof sheet);
    const released = cache.acquire(
      decodeQovr(encodeQovr([{ ...boxWithHole(), meta: { ...boxWithHole().meta, id: "gone" } }])).bodies[0],
    );
    expect(kept.levels[0].faces.userData.closed, "not yet checked").toBeUndefined();
    cache.release(released);
    checkClosedNow();
    expect(kept.levels[0].faces.userData.closed).toBe(true);
    expect(open.levels[0].faces.userData.closed).toBe(false);
    expect(released.levels[0].faces.userData.closed).toBeUndefined();
  });
});
