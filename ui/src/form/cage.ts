// A form's or freeform's control cage as the page reads it, the names of its
// elements on the cage body, and the picked elements (`CageSelection`): their
// vertices, centre, normal and summary, and which of them still exist.

import { asList, isRecord } from "../base/json";
import { add, cross, isVec3, mean, splitMatrix, sub, unit, type Vec3 } from "../base/vec3";
import type { MeshBody } from "../mesh/qovr";
import type { PickRef } from "../selection";
import { plural } from "../base/words";

export interface Cage {
  vertices: Vec3[];
  /** Vertex loops; a freeform's quads. */
  faces: number[][];
  /** Creased edges as vertex pairs (a freeform's only those of sharpness 10 or more). */
  creases: [number, number][];
}

export type CageElement =
  | { kind: "vertex"; index: number }
  | { kind: "edge"; pair: [number, number] }
  | { kind: "face"; index: number };

/** A freeform's crease at this sharpness or more is a sharp (C0) edge. */
export const SHARP = 10;

export const cageBodyId = (featureId: string) => featureId + "/cage";

const LETTER = { vertex: "v", edge: "e", face: "f" } as const;

/** The element's name on the cage body: feature id, "/cage.", the letter and the index in brackets. */
export function cageElementName(featureId: string, element: CageElement): string {
  const index = element.kind === "edge" ? element.pair.join("-") : String(element.index);
  return featureId + "/cage." + LETTER[element.kind] + "[" + index + "]";
}

const NAME = /^(.*)\/cage\.([vef])\[(\d+)(?:-(\d+))?\]$/;

export function parseCageName(name: string): { featureId: string; element: CageElement } | null {
  const m = NAME.exec(name);
  if (!m) return null;
  const [, featureId, letter, a, b] = m;
  if (letter === "e")
    return b === undefined ? null : { featureId, element: { kind: "edge", pair: [Number(a), Number(b)] } };
  if (b !== undefined) return null;
  return { featureId, element: { kind: letter === "v" ? "vertex" : "face", index: Number(a) } };
}

export function cageRef(featureId: string, element: CageElement): PickRef {
  return { bodyId: cageBodyId(featureId), kind: element.kind, name: cageElementName(featureId, element) };
}

/** How the panel lists a picked element: "vertex 3", "edge 1-2", "face 0". */
export function elementLabel(element: CageElement): string {
  return element.kind === "edge" ? "edge " + element.pair.join("-") : element.kind + " " + element.index;
}

const indexList = (value: unknown): number[] =>
  asList(value).filter((i): i is number => Number.isInteger(i) && (i as number) >= 0);

/** The cage of a form's or freeform's inputs; a freeform lists its quads as faces and only its sharp creases. */
export function inputsCage(inputs: Record<string, unknown>): Cage {
  const cage = isRecord(inputs.cage) ? inputs.cage : {};
  const freeform = inputs.type === "freeform";
  const vertices = asList(cage.vertices).filter(isVec3);
  const faces = asList(freeform ? cage.quads : cage.faces).map(indexList);
  const creases = asList(cage.creases).flatMap((c): [number, number][] => {
    const list = asList(c);
    const [i, j] = list;
    if (!Number.isInteger(i) || !Number.isInteger(j)) return [];
    if (freeform && !(typeof list[2] === "number" && list[2] >= SHARP)) return [];
    return [[i as number, j as number]];
  });
  return { vertices, faces, creases };
}

const IDENTITY = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];

/** Cage coordinates to the world through `cage_transform` (identity when absent). */
export function toWorld(point: Vec3, matrix: readonly number[] | undefined): Vec3 {
  const { r, t } = splitMatrix(matrix && matrix.length === 16 ? matrix : IDENTITY);
  return add(
    [
      r[0][0] * point[0] + r[0][1] * point[1] + r[0][2] * point[2],
      r[1][0] * point[0] + r[1][1] * point[1] + r[1][2] * point[2],
      r[2][0] * point[0] + r[2][1] * point[1] + r[2][2] * point[2],
    ],
    t,
  );
}

/** A cage direction in the world: rotated by the matrix, not moved. */
export function directionToWorld(direction: Vec3, matrix: readonly number[] | undefined): Vec3 {
  const { r } = splitMatrix(matrix && matrix.length === 16 ? matrix : IDENTITY);
  return [
    r[0][0] * direction[0] + r[0][1] * direction[1] + r[0][2] * direction[2],
    r[1][0] * direction[0] + r[1][1] * direction[1] + r[1][2] * direction[2],
    r[2][0] * direction[0] + r[2][1] * direction[1] + r[2][2] * direction[2],
  ];
}

/** A world point in cage coordinates: minus the translation, rotated back by the transposed matrix. */
export function fromWorld(point: Vec3, matrix: readonly number[] | undefined): Vec3 {
  const { r, t } = splitMatrix(matrix && matrix.length === 16 ? matrix : IDENTITY);
  const d = sub(point, t);
  return [
    r[0][0] * d[0] + r[1][0] * d[1] + r[2][0] * d[2],
    r[0][1] * d[0] + r[1][1] * d[1] + r[2][1] * d[2],
    r[0][2] * d[0] + r[1][2] * d[1] + r[2][2] * d[2],
  ];
}

/**
 * The cage as it stands now: the inputs' cage with its vertices taken from the
 * cage body's vertex points when their count matches (the backend's positions
 * after the last recompute).
 */
export function currentCage(inputs: Record<string, unknown>, body: MeshBody | null | undefined): Cage {
  const cage = inputsCage(inputs);
  const p = body?.vertexPoints;
  if (!p || p.length !== cage.vertices.length * 3) return cage;
  const matrix = body.meta.cage_transform;
  const vertices: Vec3[] = cage.vertices.map((_, i) =>
    fromWorld([p[i * 3], p[i * 3 + 1], p[i * 3 + 2]], matrix),
  );
  return { ...cage, vertices };
}

/** Whether two vertices are joined by a side of some face. */
export function isCageEdge(cage: Cage, [i, j]: [number, number]): boolean {
  return cage.faces.some((loop) =>
    loop.some((a, k) => {
      const b = loop[(k + 1) % loop.length];
      return (a === i && b === j) || (a === j && b === i);
    }),
  );
}

function exists(cage: Cage, element: CageElement): boolean {
  if (element.kind === "vertex") return element.index < cage.vertices.length;
  if (element.kind === "face") return element.index < cage.faces.length;
  return element.pair.every((v) => v < cage.vertices.length) && isCageEdge(cage, element.pair);
}

/** The picks that still name an element of the cage; picks of other features are kept as they are. */
export function dropMissing(picks: readonly PickRef[], featureId: string, cage: Cage): PickRef[] {
  return picks.filter((pick) => {
    const parsed = parseCageName(pick.name);
    return !parsed || parsed.featureId !== featureId || exists(cage, parsed.element);
  });
}

export interface CageSelection {
  vertices: number[];
  edges: [number, number][];
  faces: number[];
  /** The picked vertices, the ends of picked edges and the corners of picked faces, sorted. */
  vertexSet: number[];
  centre: Vec3 | null;
  /** The unit sum of the picked faces' Newell normals; null without faces or when it cancels. */
  normal: Vec3 | null;
  summary: string;
}

/** A face loop's Newell normal (not normalised). */
export function newellNormal(loop: readonly number[], vertices: readonly Vec3[]): Vec3 {
  let n: Vec3 = [0, 0, 0];
  for (let k = 0; k < loop.length; k++) {
    const a = vertices[loop[k]];
    const b = vertices[loop[(k + 1) % loop.length]];
    if (!a || !b) continue;
    n = add(n, cross(a, b));
  }
  return n;
}

/** "1 face, 2 edges, 1 vertex", the non-zero counts in that order, or "nothing". */
export function selectionSummary(faces: number, edges: number, vertices: number): string {
  const parts: string[] = [];
  if (faces) parts.push(plural(faces, "face", "faces"));
  if (edges) parts.push(plural(edges, "edge", "edges"));
  if (vertices) parts.push(plural(vertices, "vertex", "vertices"));
  return parts.length ? parts.join(", ") : "nothing";
}

export function cageSelection(picks: readonly PickRef[], featureId: string, cage: Cage): CageSelection {
  const vertices: number[] = [];
  const edges: [number, number][] = [];
  const faces: number[] = [];
  for (const pick of picks) {
    const parsed = parseCageName(pick.name);
    if (!parsed || parsed.featureId !== featureId) continue;
    const e = parsed.element;
    if (e.kind === "vertex") vertices.push(e.index);
    else if (e.kind === "edge") edges.push(e.pair);
    else faces.push(e.index);
  }
  const set = new Set<number>(vertices);
  for (const [i, j] of edges) set.add(i).add(j);
  for (const f of faces) for (const v of cage.faces[f] ?? []) set.add(v);
  const vertexSet = [...set].sort((a, b) => a - b);
  const known = vertexSet.map((v) => cage.vertices[v]).filter((p): p is Vec3 => p !== undefined);
  let normal: Vec3 | null = null;
  if (faces.length > 0) {
    let sum: Vec3 = [0, 0, 0];
    for (const f of faces) sum = add(sum, newellNormal(cage.faces[f] ?? [], cage.vertices));
    normal = unit(sum, 1e-12);
  }
  return {
    vertices,
    edges,
    faces,
    vertexSet,
    centre: known.length ? mean(known) : null,
    normal,
    summary: selectionSummary(faces.length, edges.length, vertices.length),
  };
}
