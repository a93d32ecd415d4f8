/**
 * Bodies built in code for the mock mode's demonstration mesh, for tests and for
 * the decoder benchmark. Loaded on demand; nothing in the running page needs it.
 */
import { cross, dot, sub } from "../base/vec3";
import {
  encodeQovr,
  type EdgeRange,
  type FaceRange,
  type QovrBody,
  type Rgba,
  type Vec3,
  type VertexRef,
} from "./qovr";
import { triangulatePolygon, type Triangle, type Vec2 } from "./triangulate";

export type PointMap = (p: Vec3) => Vec3;

/** A body as the encoder takes it: a QOVR body before it has a hash. */
export type BuiltBody = Omit<QovrBody, "hash" | "lods" | "level">;

const normalize = (a: Vec3): Vec3 => {
  const l = Math.hypot(a[0], a[1], a[2]) || 1;
  return [a[0] / l, a[1] / l, a[2] / l];
};
const identity: PointMap = (p) => p;

/** Collects one body's arrays and its named faces, edges and vertices. */
export class BodyBuilder {
  private readonly positions: number[] = [];
  private readonly normals: number[] = [];
  private readonly indices: number[] = [];
  private readonly edgePoints: number[] = [];
  private readonly vertexPoints: number[] = [];
  private readonly faces: FaceRange[] = [];
  private readonly edges: EdgeRange[] = [];
  private readonly vertices: VertexRef[] = [];

  constructor(private readonly map: PointMap = identity) {}

  /**
   * Adds a face. Each triangle is turned to agree with its vertex normals, so
   * callers need not care about winding.
   */
  face(name: string, points: Vec3[], normals: Vec3[], triangles: Triangle[]): this {
    const base = this.positions.length / 3;
    const origin = this.map([0, 0, 0]);
    const p = points.map(this.map);
    const n = normals.map((v) => sub(this.map(v), origin));
    for (let i = 0; i < p.length; i++) {
      this.positions.push(p[i][0], p[i][1], p[i][2]);
      this.normals.push(n[i][0], n[i][1], n[i][2]);
    }
    const triStart = this.indices.length / 3;
    for (const [i, j, k] of triangles) {
      const geometric = cross(sub(p[j], p[i]), sub(p[k], p[i]));
      const summed: Vec3 = [
        n[i][0] + n[j][0] + n[k][0],
        n[i][1] + n[j][1] + n[k][1],
        n[i][2] + n[j][2] + n[k][2],
      ];
      if (dot(geometric, summed) < 0) this.indices.push(base + i, base + k, base + j);
      else this.indices.push(base + i, base + j, base + k);
    }
    this.faces.push({ name, tri_start: triStart, tri_count: triangles.length });
    return this;
  }

  /** A flat face: the outline minus the holes, triangulated in the plane's own basis. */
  planar(name: string, outline: Vec3[], normal: Vec3, holes: Vec3[][] = []): this {
    const u = normalize(cross(normal, Math.abs(normal[2]) >= 0.9 ? [1, 0, 0] : [0, 0, 1]));
    const v = cross(normal, u);
    const flat = (q: Vec3): Vec2 => [dot(q, u), dot(q, v)];
    const triangles = triangulatePolygon(
      outline.map(flat),
      holes.map((hole) => hole.map(flat)),
    );
    const points = [...outline, ...holes.flat()];
    return this.face(
      name,
      points,
      points.map(() => normal),
      triangles,
    );
  }

  /** A band of quads around an axis parallel to Z, normals pointing away from the axis (or toward it). */
  cylinder(
    name: string,
    centre: Vec2,
    radius: number,
    z0: number,
    z1: number,
    segments: number,
    inward = false,
    startAngle = 0,
    endAngle = 2 * Math.PI,
  ): this {
    const points: Vec3[] = [];
    const normals: Vec3[] = [];
    const sign = inward ? -1 : 1;
    for (let i = 0; i <= segments; i++) {
      const a = startAngle + ((endAngle - startAngle) * i) / segments;
      const c = Math.cos(a);
      const s = Math.sin(a);
      points.push(
        [centre[0] + radius * c, centre[1] + radius * s, z0],
        [centre[0] + radius * c, centre[1] + radius * s, z1],
      );
      normals.push([sign * c, sign * s, 0], [sign * c, sign * s, 0]);
    }
    const triangles: Triangle[] = [];
    for (let i = 0; i < segments; i++) {
      const b0 = 2 * i;
      triangles.push([b0, b0 + 2, b0 + 3], [b0, b0 + 3, b0 + 1]);
    }
    return this.face(name, points, normals, triangles);
  }

  edge(name: string, points: Vec3[]): this {
    this.edges.push({ name, pt_start: this.edgePoints.length / 3, pt_count: points.length });
    for (const p of points) this.edgePoints.push(...this.map(p));
    return this;
  }

  vertex(name: string, point: Vec3): this {
    this.vertices.push({ name, index: this.vertexPoints.length / 3 });
    this.vertexPoints.push(...this.map(point));
    return this;
  }

  build(id: string, name: string, featureId: string | null, color: Rgba): BuiltBody {
    return {
      meta: {
        id,
        name,
        feature_id: featureId,
        color,
        faces: this.faces,
        edges: this.edges,
        vertices: this.vertices,
      },
      positions: new Float32Array(this.positions),
      normals: new Float32Array(this.normals),
      indices: new Uint32Array(this.indices),
      edgePoints: new Float32Array(this.edgePoints),
      vertexPoints: new Float32Array(this.vertexPoints),
    };
  }
}

/** Points around a circle in the plane at height z; a closed one repeats its first point. */
export function circle(centre: Vec2, radius: number, z: number, segments: number, closed = true): Vec3[] {
  const points: Vec3[] = [];
  const count = closed ? segments + 1 : segments;
  for (let i = 0; i < count; i++) {
    const a = (2 * Math.PI * (i % segments)) / segments;
    points.push([centre[0] + radius * Math.cos(a), centre[1] + radius * Math.sin(a), z]);
  }
  return points;
}

const HOLE_SEGMENTS = 48;

interface PrismOptions {
  sides: string[];
  bottom?: string;
  top?: string;
  holes?: { name: string; centre: Vec2; radius: number }[];
}

/**
 * Extrudes an outline from z0 to z1, naming every face, edge and corner. An edge or
 * corner is named after the faces that meet there, so selections can find it.
 */
function prism(builder: BodyBuilder, outline: Vec2[], z0: number, z1: number, options: PrismOptions): void {
  const { sides, bottom = "bottom", top = "top", holes = [] } = options;
  const n = outline.length;
  const at = (p: Vec2, z: number): Vec3 => [p[0], p[1], z];
  let twiceArea = 0;
  for (let i = 0; i < n; i++) {
    const [a, b] = [outline[i], outline[(i + 1) % n]];
    twiceArea += a[0] * b[1] - b[0] * a[1];
  }
  const outward = twiceArea >= 0 ? 1 : -1;

  const holeLoops = (z: number) => holes.map((h) => circle(h.centre, h.radius, z, HOLE_SEGMENTS, false));
  builder.planar(
    bottom,
    outline.map((p) => at(p, z0)),
    [0, 0, -1],
    holeLoops(z0),
  );
  builder.planar(
    top,
    outline.map((p) => at(p, z1)),
    [0, 0, 1],
    holeLoops(z1),
  );
  for (let i = 0; i < n; i++) {
    const p = outline[i];
    const q = outline[(i + 1) % n];
    const normal = normalize([outward * (q[1] - p[1]), -outward * (q[0] - p[0]), 0]);
    builder.face(
      sides[i],
      [at(p, z0), at(q, z0), at(q, z1), at(p, z1)],
      [normal, normal, normal, normal],
      [
        [0, 1, 2],
        [0, 2, 3],
      ],
    );
  }
  for (const hole of holes)
    builder.cylinder(hole.name, hole.centre, hole.radius, z0, z1, HOLE_SEGMENTS, true);

  for (let i = 0; i < n; i++) {
    const p = outline[i];
    const q = outline[(i + 1) % n];
    builder.edge(bottom + "." + sides[i], [at(p, z0), at(q, z0)]);
    builder.edge(top + "." + sides[i], [at(p, z1), at(q, z1)]);
    builder.edge(sides[i] + "." + sides[(i + 1) % n], [at(q, z0), at(q, z1)]);
  }
  for (const hole of holes) {
    builder.edge(bottom + "." + hole.name, circle(hole.centre, hole.radius, z0, HOLE_SEGMENTS));
    builder.edge(top + "." + hole.name, circle(hole.centre, hole.radius, z1, HOLE_SEGMENTS));
  }
  for (let i = 0; i < n; i++) {
    const corner = sides[(i + n - 1) % n] + "." + sides[i];
    builder.vertex(corner + "." + bottom, at(outline[i], z0));
    builder.vertex(corner + "." + top, at(outline[i], z1));
  }
}

export function boxWithHole(): BuiltBody {
  const builder = new BodyBuilder();
  const outline: Vec2[] = [
    [-20, -15],
    [20, -15],
    [20, 15],
    [-20, 15],
  ];
  prism(builder, outline, 0, 10, {
    sides: ["front", "right", "back", "left"],
    holes: [{ name: "hole", centre: [0, 0], radius: 6 }],
  });
  return builder.build("box", "Box with hole", "Extrude1", [0.62, 0.68, 0.76, 1]);
}

export function cylinder(): BuiltBody {
  const centre: Vec2 = [50, 0];
  const [radius, z0, z1, segments] = [12, 0, 25, 64];
  const builder = new BodyBuilder();
  builder.cylinder("side", centre, radius, z0, z1, segments);
  builder.planar("top", circle(centre, radius, z1, segments, false), [0, 0, 1]);
  builder.planar("bottom", circle(centre, radius, z0, segments, false), [0, 0, -1]);
  builder.edge("top.side", circle(centre, radius, z1, segments));
  builder.edge("bottom.side", circle(centre, radius, z0, segments));
  return builder.build("cyl", "Cylinder", "Revolve1", [0.78, 0.6, 0.42, 1]);
}

export function lBracket(): BuiltBody {
  const builder = new BodyBuilder(([x, y, z]) => [x - 75, -z, y]);
  const outline: Vec2[] = [
    [0, 0],
    [30, 0],
    [30, 5],
    [5, 5],
    [5, 25],
    [0, 25],
  ];
  prism(builder, outline, -10, 10, {
    sides: ["base_bottom", "base_end", "base_top", "upright_inner", "upright_top", "upright_outer"],
    bottom: "back",
    top: "front",
  });
  return builder.build("bracket", "L-bracket", "Extrude2", [0.55, 0.7, 0.58, 1]);
}

export function beam(length = 600, size = 12, x = 0, y = 40): BuiltBody {
  const h = size / 2;
  const builder = new BodyBuilder();
  const outline: Vec2[] = [
    [x - h, y - h],
    [x + h, y - h],
    [x + h, y + h],
    [x - h, y + h],
  ];
  prism(builder, outline, 0, length, { sides: ["front", "right", "back", "left"] });
  return builder.build("beam", "Beam", "Extrude3", [0.78, 0.6, 0.42, 1]);
}

export function demoBodies(): BuiltBody[] {
  return [boxWithHole(), cylinder(), lBracket()];
}

export function demoQovr(): Uint8Array<ArrayBuffer> {
  return encodeQovr(demoBodies());
}

const SPHERE_RADIUS = 20;
const SPHERE_SPACING = 50;
const BANDS = 8;

function sphere(i: number, centre: Vec3, rings: number): BuiltBody {
  const segments = 2 * rings;
  const perBand = rings / BANDS;
  const builder = new BodyBuilder();
  const point = (j: number, s: number): Vec3 => {
    const theta = (Math.PI * j) / rings;
    const phi = (2 * Math.PI * (s % segments)) / segments;
    return [
      centre[0] + SPHERE_RADIUS * Math.sin(theta) * Math.cos(phi),
      centre[1] + SPHERE_RADIUS * Math.sin(theta) * Math.sin(phi),
      centre[2] + SPHERE_RADIUS * Math.cos(theta),
    ];
  };
  const normalAt = (p: Vec3): Vec3 => normalize(sub(p, centre));

  for (let k = 0; k < BANDS; k++) {
    const j0 = k * perBand;
    const points: Vec3[] = [];
    for (let j = j0; j <= j0 + perBand; j++) for (let s = 0; s <= segments; s++) points.push(point(j, s));
    const at = (row: number, s: number) => row * (segments + 1) + s;
    const triangles: Triangle[] = [];
    for (let row = 0; row < perBand; row++) {
      const j = j0 + row;
      for (let s = 0; s < segments; s++) {
        // The pole rows collapse to a point, so they get one triangle per segment.
        if (j !== 0) triangles.push([at(row, s), at(row, s + 1), at(row + 1, s + 1)]);
        if (j !== rings - 1) triangles.push([at(row, s), at(row + 1, s + 1), at(row + 1, s)]);
      }
    }
    builder.face("band" + k, points, points.map(normalAt), triangles);
  }
  for (let k = 1; k < BANDS; k++) {
    const ring: Vec3[] = [];
    for (let s = 0; s <= segments; s++) ring.push(point(k * perBand, s));
    builder.edge("band" + (k - 1) + ".band" + k, ring);
  }
  builder.vertex("north", [centre[0], centre[1], centre[2] + SPHERE_RADIUS]);
  builder.vertex("south", [centre[0], centre[1], centre[2] - SPHERE_RADIUS]);
  const color: Rgba = [0.5 + 0.03 * (i % 8), 0.62, 0.75 - 0.03 * (i % 5), 1];
  return builder.build("sphere" + i, "Sphere " + i, null, color);
}

/** `count` UV spheres on a grid, about `triangles` triangles in all: the load the viewport must bear. */
export function syntheticBodies(triangles = 1_000_000, count = 16): BuiltBody[] {
  const rings = Math.max(8, Math.round(Math.sqrt(triangles / count / 4) / 8) * 8);
  const columns = Math.ceil(Math.sqrt(count));
  const bodies: BuiltBody[] = [];
  for (let i = 0; i < count; i++) {
    const centre: Vec3 = [
      (i % columns) * SPHERE_SPACING,
      Math.floor(i / columns) * SPHERE_SPACING,
      SPHERE_RADIUS,
    ];
    bodies.push(sphere(i, centre, rings));
  }
  return bodies;
}

/** The box and two placed copies of it 50 mm apart along X, drawn as one instanced batch. */
export function placedCopies(): BuiltBody[] {
  const box = boxWithHole();
  const copy = (n: number): BuiltBody => ({
    meta: {
      ...box.meta,
      id: box.meta.id + "-copy" + n,
      name: box.meta.name + " copy " + n,
      faces: [],
      edges: [],
      vertices: [],
      instance_of: box.meta.id,
      instance_matrix: [1, 0, 0, 50 * n, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
    },
    positions: new Float32Array(0),
    normals: new Float32Array(0),
    indices: new Uint32Array(0),
    edgePoints: new Float32Array(0),
    vertexPoints: new Float32Array(0),
  });
  return [box, copy(1), copy(2)];
}

export function fixtureQovr(name: string): Uint8Array<ArrayBuffer> {
  if (name === "demo") return demoQovr();
  if (name === "copies") return encodeQovr(placedCopies());
  return encodeQovr(syntheticBodies());
}
