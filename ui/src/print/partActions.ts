// What the placement tools do to a part's matrix, as functions of the matrix
// and of the box its bodies have under a matrix: dropping, centring, mirroring,
// scaling, laying flat, the panel's fields, rows of new parts, copies, the
// build direction of the overhang check and the gizmo's steps.
import { boxCentre, type Box } from "./plateModel";
import {
  aboutPoint,
  apply3,
  axisRotation,
  cross,
  decompose,
  dot,
  eulerAngles,
  keepPoint,
  linearOf,
  normalised,
  recompose,
  rotationOfAngles,
  translated,
  translation,
  transpose3,
  type Mat3,
  type Matrix,
  type Vec3,
} from "./transforms";

export type BoxOf = (m: readonly number[]) => Box | null;

/** The part moved so that its box bottom is at z = 0. */
export function dropped(m: readonly number[], boxOf: BoxOf): Matrix {
  const box = boxOf(m);
  return box ? translated(m, [0, 0, -box.min[2]]) : [...m];
}

/** Box XY centre to the plate centre, bottom to 0. */
export function centred(m: readonly number[], boxOf: BoxOf, centre: readonly number[]): Matrix {
  const box = boxOf(m);
  if (!box) return [...m];
  const c = boxCentre(box);
  return translated(m, [centre[0] - c[0], centre[1] - c[1], -box.min[2]]);
}

function aboutBox(m: readonly number[], linear: Mat3, boxOf: BoxOf): Matrix {
  const box = boxOf(m);
  const centre = box ? boxCentre(box) : [m[3], m[7], m[11]];
  return dropped(aboutPoint(linear, centre, m), boxOf);
}

export function mirrored(m: readonly number[], axis: 0 | 1 | 2, boxOf: BoxOf): Matrix {
  const flip = [1, 0, 0, 0, 1, 0, 0, 0, 1];
  flip[axis * 4] = -1;
  return aboutBox(m, flip, boxOf);
}

export const scaleOf = (m: readonly number[]) => decompose(m).scale;

/** Scaled to s (s > 0) about the box centre, then dropped. */
export function scaledTo(m: readonly number[], s: number, boxOf: BoxOf): Matrix {
  const k = s / scaleOf(m);
  return aboutBox(m, [k, 0, 0, 0, k, 0, 0, 0, k], boxOf);
}

/** The rotation turning a unit vector onto another. */
export function rotationOnto(from: readonly number[], to: readonly number[]): Mat3 {
  const d = dot(from, to);
  if (d > 1 - 1e-12) return [1, 0, 0, 0, 1, 0, 0, 0, 1];
  if (d < -1 + 1e-12) {
    const helper = Math.abs(from[0]) < 0.9 ? [1, 0, 0] : [0, 1, 0];
    return axisRotation(normalised(cross(from, helper)), Math.PI);
  }
  return axisRotation(normalised(cross(from, to)), Math.acos(Math.max(-1, Math.min(1, d))));
}

/** Laid on the face whose normal (in body coordinates) is given: the normal turned onto −Z about the box centre, then dropped. */
export function laidFlat(m: readonly number[], normal: readonly number[], boxOf: BoxOf): Matrix {
  const world = normalised(apply3(linearOf(m), normal));
  return aboutBox(m, rotationOnto(world, [0, 0, -1]), boxOf);
}

/** A face's normal: the sum of its triangles' cross products. */
export function faceNormalSum(
  positions: ArrayLike<number>,
  indices: ArrayLike<number>,
  start: number,
  count: number,
): Vec3 {
  const sum: Vec3 = [0, 0, 0];
  const at = (i: number): Vec3 => [positions[i * 3], positions[i * 3 + 1], positions[i * 3 + 2]];
  for (let t = start; t < start + count; t++) {
    const a = at(indices[t * 3]);
    const b = at(indices[t * 3 + 1]);
    const c = at(indices[t * 3 + 2]);
    const n = cross([b[0] - a[0], b[1] - a[1], b[2] - a[2]], [c[0] - a[0], c[1] - a[1], c[2] - a[2]]);
    for (let i = 0; i < 3; i++) sum[i] += n[i];
  }
  return sum;
}

/** What the position fields show: box centre x and y and bottom z, else the translation. */
export function positionOf(m: readonly number[], box: Box | null): Vec3 {
  if (!box) return [m[3], m[7], m[11]];
  const c = boxCentre(box);
  return [c[0], c[1], box.min[2]];
}

export function movedTo(m: readonly number[], box: Box | null, next: readonly number[]): Matrix {
  const now = positionOf(m, box);
  return translated(m, [next[0] - now[0], next[1] - now[1], next[2] - now[2]]);
}

export const anglesOf = (m: readonly number[]): Vec3 => eulerAngles(decompose(m).rotation);

/** The rotation replaced by the angles' (scale and mirroring kept), the box centre kept, then dropped. */
export function rotatedTo(m: readonly number[], angles: readonly number[], boxOf: BoxOf): Matrix {
  const parts = decompose(m);
  return withKeptCentre(m, recompose({ ...parts, rotation: rotationOfAngles(angles) }), boxOf);
}

/** Back to the model's orientation and size, where it is on the plate. */
export function reset(m: readonly number[], boxOf: BoxOf): Matrix {
  return withKeptCentre(
    m,
    recompose({ rotation: [1, 0, 0, 0, 1, 0, 0, 0, 1], scale: 1, mirrored: false, translation: [0, 0, 0] }),
    boxOf,
  );
}

function withKeptCentre(m: readonly number[], next: readonly number[], boxOf: BoxOf): Matrix {
  const box = boxOf(m);
  const centre = box ? boxCentre(box) : [m[3], m[7], m[11]];
  return dropped(keepPoint(m, linearOf(next), centre), boxOf);
}

export const PART_SPACING = 5;

/** New parts in a row along X, 5 mm apart, centred on the plate, each standing on it. */
export function rowMatrices(boxes: readonly (Box | null)[], centre: readonly number[]): Matrix[] {
  const widths = boxes.map((b) => (b ? b.max[0] - b.min[0] : 0));
  const total = widths.reduce((a, b) => a + b, 0) + PART_SPACING * Math.max(0, boxes.length - 1);
  let x = centre[0] - total / 2;
  return boxes.map((box, i) => {
    const slot = x + widths[i] / 2;
    x += widths[i] + PART_SPACING;
    if (!box) return translation(slot, centre[1], 0);
    const c = boxCentre(box);
    return translation(slot - c[0], centre[1] - c[1], -box.min[2]);
  });
}

/** The model's arrangement kept: its union box's XY centre to the plate centre, its bottom to 0. */
export function arrangementMatrix(box: Box | null, centre: readonly number[]): Matrix {
  if (!box) return translation(0, 0, 0);
  const c = boxCentre(box);
  return translation(centre[0] - c[0], centre[1] - c[1], -box.min[2]);
}

const SUFFIX = / \((\d+)\)$/;

/** Names of n copies: the label without its " (n)", then the first free numbers from 2. */
export function copyNames(label: string, taken: readonly string[], n: number): string[] {
  const base = label.replace(SUFFIX, "");
  const used = new Set(taken);
  const names: string[] = [];
  for (let k = 2; names.length < n; k++) {
    const name = base + " (" + k + ")";
    if (used.has(name)) continue;
    used.add(name);
    names.push(name);
  }
  return names;
}

/** The shifts along +X of n copies. */
export function copyShifts(box: Box | null, spacing: number, n: number): number[] {
  const step = (box ? box.max[0] - box.min[0] : 10) + spacing;
  return Array.from({ length: n }, (_, k) => (k + 1) * step);
}

/** The build direction in the part's own axes: world Z through its rotation, x negated when mirrored. */
export function overhangDirection(m: readonly number[]): Vec3 {
  const parts = decompose(m);
  const d = apply3(transpose3(parts.rotation), [0, 0, 1]);
  if (parts.mirrored) d[0] = -d[0];
  return normalised(d).map((v) => v + 0) as Vec3;
}

/** Gizmo move: pointer travel in pixels to millimetres, 1 mm steps (0.1 with Shift). */
export function moveStep(pixels: number, pixelsPerMm: number, fine: boolean): number {
  const step = fine ? 0.1 : 1;
  const mm = pixelsPerMm > 0 ? pixels / pixelsPerMm : 0;
  return Math.round(Math.round(mm / step) * step * 10) / 10;
}

export const moveLabel = (mm: number, fine: boolean) => mm.toFixed(fine ? 1 : 0) + " mm";

/** Gizmo rotate: the pointer's turn wrapped to ±180°, negated when the axis faces the camera, 15° steps (1° with Shift). */
export function rotateStep(degrees: number, facingCamera: boolean, fine: boolean): number {
  let a = ((((degrees + 180) % 360) + 360) % 360) - 180;
  if (facingCamera) a = -a;
  const step = fine ? 1 : 15;
  return Math.round(a / step) * step + 0;
}

export const rotateLabel = (degrees: number) => degrees + "°";
