// The joint dialog's draft and the stored joint it becomes: a draft from a
// stored joint (its origins found again among the shown bodies), the joint
// from a draft, and the ops that commit it.

import type { MeshBody } from "../mesh/qovr";
import { degreesOf, isFixedType, type JointAxis, type JointType } from "./jointTypes";
import type { PickedKind } from "./jointFrames";

/** A picked face, edge or vertex of a body of an occurrence; `name` is the feature id, "/" and the role. */
export interface PickedOrigin {
  occurrenceId: string;
  bodyId: string;
  kind: PickedKind;
  name: string;
  stored?: false;
}

/** A stored joint's origin whose geometry is not on screen. */
export interface StoredOrigin {
  occurrenceId: string;
  stored: true;
}

export type DraftOrigin = PickedOrigin | StoredOrigin;

export interface DegreeTexts {
  value: string;
  min: string;
  max: string;
  rest: string;
}

export interface JointDraft {
  type: JointType;
  a: DraftOrigin | null;
  b: DraftOrigin | null;
  axis: JointAxis;
  /** Texts of the first degree of freedom. */
  value: string;
  min: string;
  max: string;
  rest: string;
  /** Texts of the other degrees, by degree name. */
  extra: Record<string, DegreeTexts>;
  flip: boolean;
  asBuilt: boolean;
  suppressed: boolean;
  name: string;
}

export interface OriginSpec {
  occurrence_id: string;
  geometry: { feature_id: string; role: string; kind: string; [key: string]: unknown };
  offset?: Record<string, unknown> | null;
  [key: string]: unknown;
}

export interface StoredJoint {
  id: string;
  name?: string;
  a: OriginSpec;
  b: OriginSpec;
  motion: { type: string; axis?: string; [field: string]: unknown };
  suppressed?: boolean;
  as_built?: boolean;
  visible?: boolean;
  solved?: { ok?: boolean; message?: string; redundant?: boolean; value?: number | null } | null;
  [key: string]: unknown;
}

export const DRAFT_TEXTS = {
  sameComponent: "Both origins are on the same component",
  pickBoth: "pick both joint origins",
} as const;

/** Half a turn about X on origin b: the faces mate. */
export const FLIP_OFFSET = Object.freeze({ kind: "quat", rotation: [0, 1, 0, 0], translation: [0, 0, 0] });

export function isFlipOffset(offset: unknown): boolean {
  if (typeof offset !== "object" || offset === null) return false;
  const o = offset as { kind?: unknown; rotation?: unknown; translation?: unknown };
  const same = (a: unknown, b: readonly number[]) =>
    Array.isArray(a) &&
    a.length === b.length &&
    a.every((v, i) => typeof v === "number" && Math.abs(v - b[i]) < 1e-9);
  return (
    o.kind === "quat" &&
    same(o.rotation, FLIP_OFFSET.rotation) &&
    same(o.translation ?? [0, 0, 0], FLIP_OFFSET.translation)
  );
}

const EMPTY_TEXTS: DegreeTexts = { value: "", min: "", max: "", rest: "" };

export function freshDraft(type: JointType = "revolute", asBuilt = false): JointDraft {
  return {
    type,
    a: null,
    b: null,
    axis: "Z",
    value: "",
    min: "",
    max: "",
    rest: "",
    extra: {},
    flip: false,
    asBuilt,
    suppressed: false,
    name: "",
  };
}

/** The texts of one degree of the draft: the first degree's are on the draft itself. */
export function degreeTexts(draft: JointDraft, index: number, name: string): DegreeTexts {
  if (index === 0) return { value: draft.value, min: draft.min, max: draft.max, rest: draft.rest };
  return draft.extra[name] ?? EMPTY_TEXTS;
}

export function withDegreeTexts(
  draft: JointDraft,
  index: number,
  name: string,
  texts: Partial<DegreeTexts>,
): JointDraft {
  if (index === 0) return { ...draft, ...texts };
  return { ...draft, extra: { ...draft.extra, [name]: { ...degreeTexts(draft, index, name), ...texts } } };
}

const text = (value: unknown) =>
  typeof value === "string" ? value : typeof value === "number" ? String(value) : "";

const originName = (spec: OriginSpec) => spec.geometry.feature_id + "/" + spec.geometry.role;

/** The stored origin found again among the shown bodies of its occurrence, else a stored origin. */
export function findOrigin(spec: OriginSpec, bodies: readonly MeshBody[]): DraftOrigin {
  const kind = spec.geometry.kind as PickedKind;
  const name = originName(spec);
  for (const body of bodies) {
    const meta = body.meta;
    if (meta.kind !== undefined || meta.occurrence_id !== spec.occurrence_id) continue;
    const list =
      kind === "face" ? meta.faces : kind === "edge" ? meta.edges : kind === "vertex" ? meta.vertices : [];
    if (list.some((e) => e.name === name))
      return { occurrenceId: spec.occurrence_id, bodyId: meta.id, kind, name };
  }
  return { occurrenceId: spec.occurrence_id, stored: true };
}

/** The draft of a stored joint: its origins, flip, motion texts and flags; the name stays empty ("unchanged"). */
export function draftFromJoint(joint: StoredJoint, bodies: readonly MeshBody[]): JointDraft {
  const type = (joint.motion?.type ?? "rigid") as JointType;
  const motion = joint.motion ?? { type };
  const draft: JointDraft = {
    ...freshDraft(type, joint.as_built === true),
    a: findOrigin(joint.a, bodies),
    b: findOrigin(joint.b, bodies),
    axis: (motion.axis === "X" || motion.axis === "Y" ? motion.axis : "Z") as JointAxis,
    flip: isFlipOffset(joint.b.offset),
    suppressed: joint.suppressed === true,
  };
  return degreesOf(type).reduce(
    (d, degree, index) =>
      withDegreeTexts(d, index, degree.name, {
        value: text(motion[degree.fields.value]),
        min: text(motion[degree.fields.min]),
        max: text(motion[degree.fields.max]),
        rest: degree.fields.rest ? text(motion[degree.fields.rest]) : "",
      }),
    draft,
  );
}

/** Whether a pick may stand for an origin: the other origin must be on another occurrence. */
export function originError(draft: JointDraft, which: "a" | "b", origin: DraftOrigin): string | null {
  const other = which === "a" ? draft.b : draft.a;
  return other && other.occurrenceId === origin.occurrenceId ? DRAFT_TEXTS.sameComponent : null;
}

function sameOrigin(origin: DraftOrigin, spec: OriginSpec): boolean {
  if (origin.occurrenceId !== spec.occurrence_id) return false;
  if (origin.stored) return true;
  return origin.kind === spec.geometry.kind && origin.name === originName(spec);
}

function specOf(origin: DraftOrigin, stored: OriginSpec | null): OriginSpec | null {
  if (stored && sameOrigin(origin, stored)) return { ...stored };
  if (origin.stored) return null;
  const slash = origin.name.indexOf("/");
  const [feature_id, role] =
    slash < 0 ? [origin.name, ""] : [origin.name.slice(0, slash), origin.name.slice(slash + 1)];
  return { occurrence_id: origin.occurrenceId, geometry: { feature_id, role, kind: origin.kind } };
}

function motionOf(draft: JointDraft): StoredJoint["motion"] {
  if (isFixedType(draft.type)) return { type: draft.type };
  const motion: StoredJoint["motion"] = { type: draft.type, axis: draft.axis };
  degreesOf(draft.type).forEach((degree, index) => {
    const texts = degreeTexts(draft, index, degree.name);
    const field = (t: string) => (t.trim() === "" ? null : t.trim());
    motion[degree.fields.value] = field(texts.value);
    motion[degree.fields.min] = field(texts.min);
    motion[degree.fields.max] = field(texts.max);
    if (degree.fields.rest) motion[degree.fields.rest] = field(texts.rest);
  });
  return motion;
}

/** The joint a draft stands for; a stored origin is only taken over when editing. */
export function jointFromDraft(
  draft: JointDraft,
  editing: StoredJoint | null,
): { joint: Record<string, unknown> } | { error: string } {
  if (!draft.a || !draft.b) return { error: DRAFT_TEXTS.pickBoth };
  const a = specOf(draft.a, editing?.a ?? null);
  const b = specOf(draft.b, editing?.b ?? null);
  if (!a || !b) return { error: DRAFT_TEXTS.pickBoth };
  if (draft.flip) {
    if (!isFlipOffset(b.offset))
      b.offset = { ...FLIP_OFFSET, rotation: [...FLIP_OFFSET.rotation], translation: [0, 0, 0] };
  } else if (isFlipOffset(b.offset)) delete b.offset;
  const motion = motionOf(draft);
  const name = draft.name.trim();
  if (!editing) return { joint: { id: "", name, a, b, motion } };
  return {
    joint: {
      id: editing.id,
      name: name === "" ? (editing.name ?? "") : name,
      a,
      b,
      motion,
      suppressed: draft.suppressed,
      as_built: draft.asBuilt ? (editing.as_built ?? false) : null,
    },
  };
}

/** The op that commits a draft: edit or create, as built when the draft is and the stored joint was not. */
export function commitOp(
  draft: JointDraft,
  editing: StoredJoint | null,
): { op: { op: string; [key: string]: unknown } } | { error: string } {
  const made = jointFromDraft(draft, editing);
  if ("error" in made) return made;
  const asBuilt = draft.asBuilt && (editing === null || editing.as_built !== true);
  return {
    op: {
      op: editing ? "joint.edit" : "joint.create",
      joint: made.joint,
      ...(asBuilt ? { as_built: true } : {}),
    },
  };
}

/** The stored joint minus its solve state, with a change: rename and suppress send this. */
export function editedJoint(joint: StoredJoint, change: Partial<StoredJoint>): Record<string, unknown> {
  const copy: Record<string, unknown> = { ...joint, ...change };
  delete copy.solved;
  return copy;
}
