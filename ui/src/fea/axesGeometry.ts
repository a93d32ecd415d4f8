// Material axes taken from the model and drawn over it: the direction of a
// picked face or edge, the axis of a picked cylindrical face or a circular or
// straight edge, cylindrical axes at a point, and the arrows that show a body's
// axes (three from the centre of its box, or per 60° sector around a cylinder's
// axis with the axis line over the body's extent).

import { add, cross, dot, length, scale, sub, unit, type Vec3 } from "../base/vec3";
import { axesFromRows, type AxisSet } from "./materialAxes";
import { faceAxis, type Gathered } from "./markers";

export const PICK_TEXTS = {
  pickFaceOrEdge: "pick a face or an edge",
  pickAxis: "pick a cylindrical face or an edge for the axis",
  notCylindrical: "that face is not cylindrical: pick a cylindrical face, a circular or a straight edge",
} as const;

export type CylinderRole = "radial" | "tangential" | "axial";

export interface Cylinder {
  origin: Vec3;
  axis: Vec3;
}

/** Axes as the view shows them, in the model's coordinates. */
export type ShownAxes =
  | { kind: "constant"; axes: AxisSet }
  | { kind: "cylinder"; origin: Vec3; axis: Vec3; axis1: CylinderRole; axis2: CylinderRole };

/** A polyline's plane normal (Newell), unnormalised; zero for a straight line. */
function planeNormal(points: readonly Vec3[]): Vec3 {
  const c = scale(points.reduce(add, [0, 0, 0] as Vec3), 1 / points.length);
  let n: Vec3 = [0, 0, 0];
  for (let i = 0; i < points.length; i++)
    n = add(n, cross(sub(points[i], c), sub(points[(i + 1) % points.length], c)));
  return n;
}

/** The direction of the first picked face (its area-weighted normal) or edge (start to end, or its plane's normal when closed). */
export function pickedDirection(g: Gathered): Vec3 | null {
  const face = g.faces[0];
  if (face && face.length > 0) {
    let sum: Vec3 = [0, 0, 0];
    for (const t of face) sum = add(sum, scale(t.normal, t.area));
    return unit(sum);
  }
  const edge = g.edges[0];
  if (edge && edge.length > 1) return unit(sub(edge[edge.length - 1], edge[0])) ?? unit(planeNormal(edge));
  return null;
}

/** Two unit vectors across a direction. */
function across(axis: Vec3): [Vec3, Vec3] {
  const least = [0, 1, 2].reduce((best, k) => (Math.abs(axis[k]) < Math.abs(axis[best]) ? k : best), 0);
  const e: Vec3 = [0, 0, 0];
  e[least] = 1;
  const u = unit(sub(e, scale(axis, dot(e, axis)))) as Vec3;
  return [u, cross(axis, u)];
}

/** The least-squares circle through points projected on the plane across `axis`: its centre. */
function circleCentre(points: readonly Vec3[], axis: Vec3): Vec3 | null {
  const [u, v] = across(axis);
  const base = points[0];
  // Solve for D, E, F in x² + y² + D x + E y + F = 0 by the normal equations.
  const m = [
    [0, 0, 0],
    [0, 0, 0],
    [0, 0, 0],
  ];
  const r = [0, 0, 0];
  for (const p of points) {
    const d = sub(p, base);
    const row = [dot(d, u), dot(d, v), 1];
    const rhs = -(row[0] * row[0] + row[1] * row[1]);
    for (let i = 0; i < 3; i++) {
      r[i] += row[i] * rhs;
      for (let j = 0; j < 3; j++) m[i][j] += row[i] * row[j];
    }
  }
  const det = (a: number[][]) =>
    a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
    a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
    a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  const d0 = det(m);
  if (!(Math.abs(d0) > 1e-300)) return null;
  const solve = (k: number) => det(m.map((row, i) => row.map((value, j) => (j === k ? r[i] : value)))) / d0;
  const cx = -solve(0) / 2;
  const cy = -solve(1) / 2;
  if (!Number.isFinite(cx) || !Number.isFinite(cy)) return null;
  return add(base, add(scale(u, cx), scale(v, cy)));
}

/** The axis of a picked cylindrical face, circular edge or straight edge. */
export function pickedCylinder(g: Gathered): Cylinder | { problem: string } {
  const face = g.faces[0];
  if (face && face.length > 0) {
    const axis = faceAxis(face);
    if (!axis) return { problem: PICK_TEXTS.notCylindrical };
    const centre = circleCentre(
      face.flatMap((t) => [t.a, t.b, t.c]),
      axis,
    );
    return centre ? { origin: centre, axis } : { problem: PICK_TEXTS.notCylindrical };
  }
  const edge = g.edges[0];
  if (edge && edge.length > 1) {
    const chord = sub(edge[edge.length - 1], edge[0]);
    const size = Math.max(...edge.map((p) => length(sub(p, edge[0]))));
    const straight = unit(chord);
    const off = straight ? Math.max(...edge.map((p) => length(cross(sub(p, edge[0]), straight)))) : Infinity;
    if (straight && off <= 1e-6 * Math.max(size, 1e-9)) return { origin: edge[0], axis: straight };
    const axis = unit(planeNormal(edge));
    const centre = axis ? circleCentre(edge, axis) : null;
    if (axis && centre) return { origin: centre, axis };
  }
  return { problem: PICK_TEXTS.pickAxis };
}

/** The cylindrical axes at a point: radial from the axis (or across it on the axis), tangential, axial. */
export function cylindricalAxes(
  point: readonly number[],
  cylinder: Cylinder,
  roles: { axis1: CylinderRole; axis2: CylinderRole },
): AxisSet | null {
  const axis = unit(cylinder.axis);
  if (!axis || roles.axis1 === roles.axis2) return null;
  const d = sub(point, cylinder.origin);
  const radial = unit(sub(d, scale(axis, dot(d, axis))), 1e-9) ?? across(axis)[0];
  const byRole: Record<CylinderRole, Vec3> = { radial, tangential: cross(axis, radial), axial: axis };
  const set = axesFromRows(
    { axis: 1, direction: byRole[roles.axis1] },
    { axis: 2, direction: byRole[roles.axis2] },
  );
  return "problem" in set ? null : set;
}

// ---- drawing ----------------------------------------------------------------------------

export type AxisRole = "axis1" | "axis2" | "axis3";

export interface AxisGlyph {
  shape: "arrow";
  role: AxisRole;
  at: Vec3;
  dir: Vec3;
  size: number;
  from: true;
}

export interface AxesDrawing {
  glyphs: AxisGlyph[];
  /** The cylinder's axis line: two ends, x y z each. */
  line: Vec3[];
}

export const AXES_SIZE = 72;
const SECTORS = 6;

const arrows = (at: Vec3, set: AxisSet, size: number): AxisGlyph[] =>
  (["axis1", "axis2", "axis3"] as const).map((role) => ({
    shape: "arrow",
    role,
    at,
    dir: set[role],
    size,
    from: true,
  }));

/** The arrows of a body's axes over its positions (model coordinates, x y z each). */
export function axesDrawing(positions: ArrayLike<number>, shown: ShownAxes): AxesDrawing {
  const count = Math.floor(positions.length / 3);
  const at = (i: number): Vec3 => [positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]];
  if (shown.kind === "constant") {
    if (count === 0) return { glyphs: [], line: [] };
    const lo: Vec3 = [Infinity, Infinity, Infinity];
    const hi: Vec3 = [-Infinity, -Infinity, -Infinity];
    for (let i = 0; i < count; i++)
      for (let k = 0; k < 3; k++) {
        lo[k] = Math.min(lo[k], positions[3 * i + k]);
        hi[k] = Math.max(hi[k], positions[3 * i + k]);
      }
    return { glyphs: arrows(scale(add(lo, hi), 0.5), shown.axes, AXES_SIZE), line: [] };
  }
  const axis = unit(shown.axis);
  if (!axis || count === 0) return { glyphs: [], line: [] };
  const [u, v] = across(axis);
  // One point per sector: the one farthest from the axis; the extent along it.
  const best: { i: number; r: number }[] = Array.from({ length: SECTORS }, () => ({ i: -1, r: -1 }));
  let lo = Infinity;
  let hi = -Infinity;
  for (let i = 0; i < count; i++) {
    const d = sub(at(i), shown.origin);
    const along = dot(d, axis);
    lo = Math.min(lo, along);
    hi = Math.max(hi, along);
    const x = dot(d, u);
    const y = dot(d, v);
    const angle = Math.atan2(y, x) + Math.PI;
    const sector = Math.min(SECTORS - 1, Math.floor(angle / ((2 * Math.PI) / SECTORS)));
    const r = Math.hypot(x, y);
    if (r > best[sector].r) best[sector] = { i, r };
  }
  const glyphs: AxisGlyph[] = [];
  for (const { i } of best) {
    if (i < 0) continue;
    const set = cylindricalAxes(at(i), shown, shown);
    if (set) glyphs.push(...arrows(at(i), set, AXES_SIZE * 0.6));
  }
  const margin = 0.1 * (hi - lo);
  return {
    glyphs,
    line: [add(shown.origin, scale(axis, lo - margin)), add(shown.origin, scale(axis, hi + margin))],
  };
}
