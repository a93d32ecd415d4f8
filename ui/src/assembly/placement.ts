// The placement preview: what an `assembly.drag` answer (or the page's own
// estimate of a joint draft) says about where occurrences stand, the display
// matrices that show it on the bodies, and the preview bodies of patterns and
// mirrors.

import { evaluateAs, type ExprScope } from "../expr";
import type { BodyMeta, MeshBody, QovrBody } from "../mesh/qovr";
import { readFrame, flipped, frameMatrix, withAxis, type Frame } from "./jointFrames";
import { degreesOf, type JointAxis, type JointType } from "./jointTypes";
import {
  det3,
  identity,
  invert,
  isIdentity,
  multiply,
  product,
  rotationZ,
  transformPoint,
  transformVector,
  translation,
  type Mat4,
} from "./matrix";

export interface PlacementPreview {
  /** Occurrence path -> world matrix. */
  world: Record<string, Mat4>;
  values: Record<string, number>;
  dofValues: Record<string, Record<string, number>>;
  atLimit: Record<string, boolean>;
  frames: Record<string, Frame>;
  previewJoint: string | null;
  /** Null while live; else the revision whose mesh ends it. */
  untilRevision: number | null;
}

export const emptyPreview = (): PlacementPreview => ({
  world: {},
  values: {},
  dofValues: {},
  atLimit: {},
  frames: {},
  previewJoint: null,
  untilRevision: null,
});

const isMatrix = (v: unknown): v is Mat4 =>
  Array.isArray(v) && v.length === 16 && v.every((n) => typeof n === "number" && Number.isFinite(n));

const numbers = (value: unknown): Record<string, number> =>
  Object.fromEntries(
    Object.entries(typeof value === "object" && value !== null ? value : {}).filter(
      (e): e is [string, number] => typeof e[1] === "number",
    ),
  );

/** A contact of an answer: two occurrence paths whose bodies touch. */
export interface Contact {
  a: string;
  b: string;
}

export interface DragAnswer {
  preview: PlacementPreview;
  contacts: Contact[];
}

/** The preview of an `assembly.drag` answer. */
export function readDragAnswer(answer: unknown): DragAnswer {
  const a = (typeof answer === "object" && answer !== null ? answer : {}) as Record<string, unknown>;
  const world: Record<string, Mat4> = {};
  for (const [path, m] of Object.entries((a.matrices ?? {}) as Record<string, unknown>))
    if (isMatrix(m)) world[path] = [...m];
  const dofValues: Record<string, Record<string, number>> = {};
  for (const [id, dofs] of Object.entries((a.dof_values ?? {}) as Record<string, unknown>))
    dofValues[id] = numbers(dofs);
  const frames: Record<string, Frame> = {};
  for (const [id, f] of Object.entries((a.joint_frames ?? {}) as Record<string, unknown>)) {
    const frame = readFrame(f);
    if (frame) frames[id] = frame;
  }
  const atLimit: Record<string, boolean> = {};
  for (const [id, flag] of Object.entries((a.at_limit ?? {}) as Record<string, unknown>))
    atLimit[id] = flag === true;
  const contacts = (Array.isArray(a.contacts) ? a.contacts : []).flatMap((c) => {
    const { a: x, b: y } = (c ?? {}) as { a?: unknown; b?: unknown };
    return typeof x === "string" && typeof y === "string" ? [{ a: x, b: y }] : [];
  });
  return {
    preview: {
      world,
      values: numbers(a.joint_values),
      dofValues,
      atLimit,
      frames,
      previewJoint: typeof a.preview_joint === "string" ? a.preview_joint : null,
      untilRevision: null,
    },
    contacts,
  };
}

/**
 * Display matrices of the bodies a preview moves: world x inverse(the body's own
 * transform); a matrix equal to the identity is left out.
 */
export function displayMatrices(
  metas: readonly BodyMeta[],
  world: Readonly<Record<string, Mat4>>,
): Map<string, Mat4> {
  const out = new Map<string, Mat4>();
  for (const meta of metas) {
    const path = meta.occurrence_id;
    if (path === undefined || !world[path]) continue;
    const own = isMatrix(meta.transform) ? invert(meta.transform) : identity();
    const display = multiply(world[path], own);
    if (!isIdentity(display)) out.set(meta.id, display);
  }
  return out;
}

/** The value of a draft's first degree: its value text, else its rest text, as a length or angle; 0 when neither evaluates. */
export function draftValueOf(type: JointType, value: string, rest: string, scope: ExprScope): number {
  const kind = degreesOf(type)[0]?.kind ?? "length";
  const text = value.trim() !== "" ? value : rest;
  if (text.trim() === "") return 0;
  try {
    return evaluateAs(text, scope, kind);
  } catch {
    return 0;
  }
}

/**
 * Where the moving occurrence would stand, estimated here when the backend cannot
 * preview: Fa x M x inverse(Fb) x its current transform, with the axis choice and
 * the flip applied and M the draft's motion about (or along) Z.
 */
export function estimatePlacement(
  fa: Frame,
  fb: Frame,
  draft: { type: JointType; axis: JointAxis; flip: boolean },
  value: number,
  current: Mat4 | null,
): Mat4 {
  const a = withAxis(fa, draft.axis);
  let b = withAxis(fb, draft.axis);
  if (draft.flip) b = flipped(b);
  const turns = ["revolute", "cylindrical", "pin_slot", "planar"].includes(draft.type);
  const motion = turns ? rotationZ(value) : draft.type === "slider" ? translation(0, 0, value) : identity();
  return product(frameMatrix(a), motion, invert(frameMatrix(b)), current ?? identity());
}

// ---- preview bodies ---------------------------------------------------------------------------------------

/** One placed instance of a pattern or mirror answer. */
export interface PreviewInstance {
  path: string;
  /** The occurrence path whose bodies are copied. */
  source: string;
  matrix: Mat4;
}

const inside = (path: string | undefined, source: string) =>
  path !== undefined && (path === source || path.startsWith(source + "/"));

function mapped(flat: ArrayLike<number>, m: Mat4, isPoint: boolean): Float32Array {
  const out = new Float32Array(flat.length);
  for (let i = 0; i + 2 < flat.length; i += 3) {
    const p = [flat[i], flat[i + 1], flat[i + 2]];
    const q = isPoint ? transformPoint(m, p) : transformVector(m, p);
    out[i] = q[0];
    out[i + 1] = q[1];
    out[i + 2] = q[2];
  }
  return out;
}

/**
 * Copies of the source occurrence's model bodies placed by each instance's matrix:
 * id "preview:" + path + ":" + body id, shown as new tool bodies; a mirror keeps
 * its triangles facing out by swapping their second and third corners.
 */
export function previewBodies(
  bodies: readonly MeshBody[],
  instances: readonly PreviewInstance[],
): QovrBody[] {
  const out: QovrBody[] = [];
  for (const instance of instances) {
    const m = instance.matrix;
    const mirror = det3(m) < 0;
    const key = m.map((v) => v.toFixed(6)).join(",");
    for (const body of bodies) {
      const meta = body.meta;
      if (meta.kind !== undefined || !inside(meta.occurrence_id, instance.source)) continue;
      const own: BodyMeta = {
        ...meta,
        id: "preview:" + instance.path + ":" + meta.id,
        preview: "tool",
        operation: "new",
      };
      delete own.occurrence_id;
      delete own.transform;
      const indices = Uint32Array.from(body.indices);
      if (mirror)
        for (let t = 0; t + 2 < indices.length; t += 3)
          [indices[t + 1], indices[t + 2]] = [indices[t + 2], indices[t + 1]];
      out.push({
        meta: own,
        positions: mapped(body.positions, m, true),
        normals: mapped(body.normals, m, false),
        indices,
        edgePoints: mapped(body.edgePoints, m, true),
        vertexPoints: mapped(body.vertexPoints, m, true),
        hash: body.hash + ":" + key,
      });
    }
  }
  return out;
}
