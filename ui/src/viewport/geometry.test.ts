import { describe, expect, it } from "vitest";
import { splitFaces, stateTextureSize } from "./faceSplit";
import { boundaryLoops, plainMeshBody } from "./plainMesh";
import { cylindricalFace, edgeLabelPoint, isLinearEdge, isPlanarFace } from "./entityGeometry";
import { cylinder, boxWithHole } from "../mesh/demoBodies";

describe("face splitting", () => {
  // Two triangles of face 0 and one of face 1 sharing vertices 1 and 2 with face 0.
  const positions = [0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 2, 0];
  const normals = positions.map((_, i) => (i % 3 === 2 ? 1 : 0));

  it("copies shared vertices once for the later face and re-indexes its triangles", () => {
    const indices = [0, 1, 2, 1, 3, 2, 2, 1, 4];
    const out = splitFaces(positions, normals, indices, [
      { tri_start: 0, tri_count: 2 },
      { tri_start: 2, tri_count: 1 },
    ]);
    expect(Array.from(out.indices)).toEqual([0, 1, 2, 1, 3, 2, 5, 6, 4]);
    expect(Array.from(out.faceOf)).toEqual([0, 0, 0, 0, 1, 1, 1]);
    expect(Array.from(out.positions.slice(15, 21))).toEqual([0, 1, 0, 1, 0, 0]);
  });

  it("leaves out-of-range indices alone and without a face; unused vertices own no face", () => {
    const out = splitFaces(
      positions,
      normals,
      [0, 1, 9, 3, 1, 0],
      [
        { tri_start: 0, tri_count: 1 },
        { tri_start: 1, tri_count: 1 },
      ],
    );
    expect(Array.from(out.indices)).toEqual([0, 1, 9, 3, 5, 6]);
    expect(Array.from(out.faceOf)).toEqual([0, 0, -1, 1, -1, 1, 1]);
  });

  it.each([
    [0, 1, 1],
    [1, 1, 1],
    [2048, 2048, 1],
    [2049, 2048, 2],
    [3000, 2048, 2],
  ])("a body of %i faces gets a %i x %i state texture", (faces, width, height) => {
    expect(stateTextureSize(faces)).toEqual({ width, height });
  });
});

describe("plain meshes", () => {
  it("makes one face per connected triangle set with its boundary loops", () => {
    // Two separate quads.
    const positions = [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 5, 0, 0, 6, 0, 0, 6, 1, 0];
    const { body, dropped } = plainMeshBody({ positions, indices: [0, 1, 2, 0, 2, 3, 4, 5, 6] });
    expect(dropped).toBe(0);
    expect(body.meta).toMatchObject({ id: "demo", name: "Demo part", color: [0.6, 0.65, 0.72, 1] });
    expect(body.meta.faces.map((f) => [f.name, f.tri_start, f.tri_count])).toEqual([
      ["face1", 0, 2],
      ["face2", 2, 1],
    ]);
    expect(body.meta.edges.map((e) => [e.name, e.pt_count])).toEqual([
      ["face1.loop1", 5],
      ["face2.loop1", 4],
    ]);
    expect(body.meta.vertices).toEqual([]);
  });

  it("drops and counts triangles naming vertices that do not exist", () => {
    const positions = [0, 0, 0, 1, 0, 0, 0, 1, 0];
    const { body, dropped } = plainMeshBody({ positions, indices: [0, 1, 2, 0, 1, 3, 0, -1, 2, 0, 1.5, 2] });
    expect(dropped).toBe(3);
    expect(Array.from(body.indices)).toEqual([0, 1, 2]);
  });

  it("closes a loop around a hole as well as the outline", () => {
    // A square ring: outer 0..3, inner 4..7.
    const ring = [0, 1, 5, 0, 5, 4, 1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7];
    const loops = boundaryLoops(ring);
    expect(loops).toHaveLength(2);
    for (const loop of loops) {
      expect(loop).toHaveLength(5);
      expect(loop[0]).toBe(loop[4]);
    }
  });
});

describe("entity shapes", () => {
  it("tells planar faces, linear edges and cylinders on the demonstration bodies", () => {
    const cyl = cylinder();
    const side = cyl.meta.faces.findIndex((f) => f.name.includes("side"));
    const top = cyl.meta.faces.findIndex((f) => f.name.includes("top"));
    const body = { ...cyl, edgePoints: cyl.edgePoints ?? [] };
    expect(isPlanarFace(body, cyl.meta.faces[top])).toBe(true);
    expect(isPlanarFace(body, cyl.meta.faces[side])).toBe(false);
    const fit = cylindricalFace(body, cyl.meta.faces[side]);
    expect(fit).not.toBeNull();
    expect(Math.abs(fit!.axis[2])).toBeCloseTo(1, 6);
    expect(cylindricalFace(body, cyl.meta.faces[top])).toBeNull();

    const box = boxWithHole();
    const boxBody = { ...box, edgePoints: box.edgePoints ?? [] };
    const straight = box.meta.edges.filter((e) => isLinearEdge(boxBody, e));
    const curved = box.meta.edges.filter((e) => !isLinearEdge(boxBody, e));
    expect(straight.length).toBeGreaterThanOrEqual(12);
    expect(curved.length).toBeGreaterThanOrEqual(2);
  });

  it("labels an edge at the midpoint of its middle segment", () => {
    const body = {
      positions: [],
      normals: [],
      indices: [],
      edgePoints: [0, 0, 0, 2, 0, 0, 2, 2, 0, 2, 4, 0],
    };
    expect(edgeLabelPoint(body, { name: "e", pt_start: 0, pt_count: 4 })).toEqual([2, 1, 0]);
    expect(edgeLabelPoint(body, { name: "e", pt_start: 0, pt_count: 2 })).toEqual([1, 0, 0]);
  });
});
