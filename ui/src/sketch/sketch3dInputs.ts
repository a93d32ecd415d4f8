// A 3D sketch's inputs as the feature dialog holds them, and what the dialog's preview tells of
// their solve: the dialog reads these before the 3D sketch editor itself has loaded.

import type { Vec3 } from "../base/vec3";

export type Point3d = { id: string; x: number; y: number; z: number };
export type Curve3d =
  | { type: "line"; id: string; start: string; end: string }
  | { type: "arc"; id: string; start: string; via: string; end: string }
  | { type: "spline"; id: string; points: string[]; closed: boolean };
export type Constraint3d = { type: string; id: string; [field: string]: unknown };

export type Sketch3dInputs = {
  type: "sketch3d";
  points: Point3d[];
  curves: Curve3d[];
  constraints: Constraint3d[];
  drag?: { point: string; to: Vec3 };
  [key: string]: unknown;
};

// ---- what the preview tells the editor ------------------------------------------------------------

type PreviewBody = {
  meta: {
    id: string;
    vertices: readonly { name: string; index: number }[];
    sketch3d?: { dof: number; free: string[] };
  };
  vertexPoints: ArrayLike<number>;
};

export type Sketch3dSolve = { solved: Record<string, Vec3>; dof: number | null; free: string[] };

/**
 * The solved point positions (vertices named feature id + "/entity:" + point id, of any body)
 * and the DOF the feature's curve body reports.
 */
export function previewSolve(featureId: string, bodies: readonly PreviewBody[]): Sketch3dSolve {
  const prefix = featureId + "/entity:";
  const out: Sketch3dSolve = { solved: {}, dof: null, free: [] };
  for (const body of bodies) {
    for (const v of body.meta.vertices) {
      if (!v.name.startsWith(prefix)) continue;
      const i = v.index * 3;
      const p = body.vertexPoints;
      if (i + 2 < p.length) out.solved[v.name.slice(prefix.length)] = [p[i], p[i + 1], p[i + 2]];
    }
    if (body.meta.id === featureId + "/curve" && body.meta.sketch3d) {
      out.dof = body.meta.sketch3d.dof;
      out.free = [...body.meta.sketch3d.free];
    }
  }
  return out;
}

// ---- the editor inside the feature dialog ---------------------------------------------------------

const listOf = <T>(value: unknown): T[] => (Array.isArray(value) ? (value as T[]) : []);

/**
 * The dialog's inputs as a 3D sketch: lists a form default left out become empty, and a drag
 * (which only previews carry) is dropped.
 */
export function sketch3dInputs(inputs: Record<string, unknown>): Sketch3dInputs {
  const rest = { ...inputs };
  delete rest.drag;
  return {
    ...rest,
    type: "sketch3d",
    points: listOf<Point3d>(inputs.points),
    curves: listOf<Curve3d>(inputs.curves),
    constraints: listOf<Constraint3d>(inputs.constraints),
  };
}
