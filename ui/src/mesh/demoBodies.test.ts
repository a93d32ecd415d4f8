import { describe, expect, it } from "vitest";
import {
  BodyBuilder,
  beam,
  boxWithHole,
  circle,
  demoBodies,
  demoQovr,
  fixtureQovr,
  lBracket,
  syntheticBodies,
  type BuiltBody,
} from "./demoBodies";
import { decodeQovr, type QovrBody } from "./qovr";

type V = [number, number, number];
const at = (a: ArrayLike<number>, i: number): V => [a[3 * i], a[3 * i + 1], a[3 * i + 2]];
const sub = (a: V, b: V): V => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const cross = (a: V, b: V): V => [
  a[1] * b[2] - a[2] * b[1],
  a[2] * b[0] - a[0] * b[2],
  a[0] * b[1] - a[1] * b[0],
];
const dot = (a: V, b: V) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];

function faceArea(
  body: { positions: ArrayLike<number>; indices: ArrayLike<number> },
  start: number,
  count: number,
): number {
  let total = 0;
  for (let t = start; t < start + count; t++) {
    const [a, b, c] = [0, 1, 2].map((k) => at(body.positions, body.indices[3 * t + k]));
    total += Math.hypot(...cross(sub(b, a), sub(c, a))) / 2;
  }
  return total;
}

/** Every triangle faces the way its vertex normals point, and the faces cover every triangle once. */
function expectSound(body: BuiltBody | QovrBody) {
  const triangles = body.indices.length / 3;
  for (let t = 0; t < triangles; t++) {
    const [i, j, k] = [0, 1, 2].map((n) => body.indices[3 * t + n]);
    const geometric = cross(
      sub(at(body.positions, j), at(body.positions, i)),
      sub(at(body.positions, k), at(body.positions, i)),
    );
    const normal = at(body.normals, i);
    expect(dot(geometric, normal)).toBeGreaterThan(0);
  }
  let next = 0;
  for (const face of body.meta.faces) {
    expect(face.tri_start).toBe(next);
    next += face.tri_count;
  }
  expect(next).toBe(triangles);
}

describe("demonstration bodies", () => {
  it("round-trips through the encoder and decoder unchanged", () => {
    const built = demoBodies();
    const decoded = decodeQovr(demoQovr()).bodies as QovrBody[];
    expect(decoded.map((b) => b.meta.id)).toEqual(["box", "cyl", "bracket"]);
    decoded.forEach((body, i) => {
      expect(body.meta).toEqual(built[i].meta);
      expect(body.positions).toEqual(built[i].positions);
      expect(body.normals).toEqual(built[i].normals);
      expect(body.indices).toEqual(built[i].indices);
      expect(body.edgePoints).toEqual(built[i].edgePoints);
      expect(body.vertexPoints).toEqual(built[i].vertexPoints);
      expectSound(body);
    });
    expect(fixtureQovr("demo")).toEqual(demoQovr());
  });

  it("names the box's faces, edges and corners after its sides", () => {
    const box = boxWithHole();
    expect(box.meta.faces.map((f) => f.name)).toEqual([
      "bottom",
      "top",
      "front",
      "right",
      "back",
      "left",
      "hole",
    ]);
    expect(box.meta.edges.map((e) => e.name)).toEqual([
      "bottom.front",
      "top.front",
      "front.right",
      "bottom.right",
      "top.right",
      "right.back",
      "bottom.back",
      "top.back",
      "back.left",
      "bottom.left",
      "top.left",
      "left.front",
      "bottom.hole",
      "top.hole",
    ]);
    expect(box.meta.vertices.map((v) => v.name)).toEqual([
      "left.front.bottom",
      "left.front.top",
      "front.right.bottom",
      "front.right.top",
      "right.back.bottom",
      "right.back.top",
      "back.left.bottom",
      "back.left.top",
    ]);
    const top = box.meta.faces[1];
    const holeArea = (48 / 2) * 36 * Math.sin((2 * Math.PI) / 48);
    expect(faceArea(box, top.tri_start, top.tri_count)).toBeCloseTo(40 * 30 - holeArea, 3);
    expect(at(box.vertexPoints, 0)).toEqual([-20, -15, 0]);
    const hole = box.meta.edges[12];
    expect(hole.pt_count).toBe(49);
  });

  it("stands the bracket up through its point mapping", () => {
    const bracket = lBracket();
    expectSound(bracket);
    const front = bracket.meta.faces.find((f) => f.name === "front")!;
    const i = bracket.indices[3 * front.tri_start];
    // The outline's z = 10 side becomes y = -10, and its normal +Z becomes -Y.
    expect(at(bracket.positions, i)[1]).toBe(-10);
    expect(at(bracket.normals, i)).toEqual([0, -1, 0]);
    // Edges and corners are named after the faces that meet there, end faces included.
    expect(bracket.meta.edges.slice(0, 3).map((e) => e.name)).toEqual([
      "back.base_bottom",
      "front.base_bottom",
      "base_bottom.base_end",
    ]);
    expect(bracket.meta.vertices.slice(0, 2).map((v) => v.name)).toEqual([
      "upright_outer.base_bottom.back",
      "upright_outer.base_bottom.front",
    ]);
    const xs = Array.from(bracket.positions).filter((_, k) => k % 3 === 0);
    expect([Math.min(...xs), Math.max(...xs)]).toEqual([-75, -45]);
  });

  it("makes a beam of the given length and section", () => {
    const b = beam(100, 10, 5, 0);
    expectSound(b);
    expect(faceArea(b, 0, b.meta.faces[0].tri_count)).toBeCloseTo(100, 9);
    expect(b.meta).toMatchObject({ id: "beam", name: "Beam", feature_id: "Extrude3" });
  });
});

describe("BodyBuilder", () => {
  it("turns triangles to follow their normals and maps normals as vectors", () => {
    const body = new BodyBuilder(([x, y, z]) => [x + 5, y, z])
      .face(
        "f",
        [
          [0, 0, 0],
          [1, 0, 0],
          [0, 1, 0],
        ],
        [
          [0, 0, -1],
          [0, 0, -1],
          [0, 0, -1],
        ],
        [[0, 1, 2]],
      )
      .build("t", "T", null, [1, 1, 1, 1]);
    expect(Array.from(body.indices)).toEqual([0, 2, 1]);
    expect(Array.from(body.normals.slice(0, 3))).toEqual([0, 0, -1]);
    expect(Array.from(body.positions.slice(0, 3))).toEqual([5, 0, 0]);
  });

  it("gives a closed circle its first point again at the end", () => {
    const closed = circle([1, 2], 3, 4, 8);
    expect(closed).toHaveLength(9);
    expect(closed[8]).toEqual(closed[0]);
    expect(circle([1, 2], 3, 4, 8, false)).toHaveLength(8);
  });
});

describe("synthetic bodies", () => {
  it("makes spheres in eight named bands with their ring edges and poles", () => {
    const bodies = syntheticBodies(4 * 4 * 16 * 16, 4);
    expect(bodies.map((b) => b.meta.id)).toEqual(["sphere0", "sphere1", "sphere2", "sphere3"]);
    const s = bodies[3];
    expect(s.meta.name).toBe("Sphere 3");
    expect(s.meta.feature_id).toBeNull();
    expect(s.meta.color).toEqual([0.5 + 0.09, 0.62, 0.75 - 0.09, 1]);
    expect(s.meta.faces.map((f) => f.name)).toEqual([
      "band0",
      "band1",
      "band2",
      "band3",
      "band4",
      "band5",
      "band6",
      "band7",
    ]);
    expect(s.meta.edges.map((e) => e.name)).toEqual(
      [1, 2, 3, 4, 5, 6, 7].map((k) => "band" + (k - 1) + ".band" + k),
    );
    expect(s.meta.vertices).toEqual([
      { name: "north", index: 0 },
      { name: "south", index: 1 },
    ]);
    // Two columns spaced 50, centred at height 20.
    expect(Array.from(s.vertexPoints)).toEqual([50, 50, 40, 50, 50, 0]);
    // 16 rings and 32 segments: two rows of 32 at the poles, the rest of 64.
    expect(s.indices.length / 3).toBe(32 * 2 + 14 * 64);
    expectSound(s);
    for (let i = 0; i < s.positions.length / 3; i++) {
      expect(Math.hypot(...sub(at(s.positions, i), [50, 50, 20]))).toBeCloseTo(20, 4);
    }
  });

  it("uses at least 8 rings", () => {
    expect(syntheticBodies(10, 1)[0].indices.length / 3).toBe(16 * 2 + 6 * 32);
  });
});
