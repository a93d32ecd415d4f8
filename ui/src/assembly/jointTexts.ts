// What lists and markers say about a joint: its problem, its value and its
// limits, read from the assembly status (or the placement preview) and the
// stored joint.

import { degreesOf, isFixedType, jointTitle } from "./jointTypes";
import type { StoredJoint } from "./jointDraft";
import { occurrenceDof } from "./assemblyStore";

/** One joint of the `assembly.status` answer. */
export interface StatusJoint {
  id: string;
  type: string;
  /** The moving occurrence. */
  b?: string;
  value?: number | null;
  min?: number | null;
  max?: number | null;
  dofs?: { name: string; kind: string; value: number }[];
  at_limit?: boolean;
  error?: string | null;
  conflicting?: boolean;
  redundant?: boolean;
  frame?: unknown;
  [key: string]: unknown;
}

export interface AssemblyStatus {
  revision: number;
  joints: StatusJoint[];
  [key: string]: unknown;
}

export const PROBLEM_TEXTS = {
  conflicting: "over-constrained: conflicts with other joints",
  redundant: "over-constrained: other joints already fix what it fixes",
  failed: "failed to solve",
} as const;

/** Reads an `assembly.status` answer; joints without an id are left out. */
export function readStatus(answer: unknown): AssemblyStatus | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { revision, joints } = answer as { revision?: unknown; joints?: unknown };
  const list = Array.isArray(joints)
    ? joints.filter(
        (j): j is StatusJoint =>
          typeof j === "object" && j !== null && typeof (j as StatusJoint).id === "string",
      )
    : [];
  return { ...(answer as object), revision: typeof revision === "number" ? revision : -1, joints: list };
}

/** None for a suppressed joint; the status's error or over-constraint, else the stored solve's failure. */
export function problemText(joint: StoredJoint, entry: StatusJoint | undefined): string | null {
  if (joint.suppressed === true) return null;
  if (entry) {
    if (entry.error) return entry.error;
    if (entry.conflicting) return PROBLEM_TEXTS.conflicting;
    if (entry.redundant) return PROBLEM_TEXTS.redundant;
    return null;
  }
  const solved = joint.solved;
  if (solved && solved.ok === false) return solved.message || PROBLEM_TEXTS.failed;
  if (solved?.redundant) return PROBLEM_TEXTS.redundant;
  return null;
}

const degrees = (radians: number) => (radians * 180) / Math.PI;

/** An angle in degrees with one decimal and "°"; a length with the given decimals. */
function quantityText(value: number, kind: string, lengthDecimals: number, unit: boolean): string {
  if (kind === "angle") return degrees(value).toFixed(1) + "°";
  return value.toFixed(lengthDecimals) + (unit ? " mm" : "");
}

/** The values of a joint's degrees of freedom, by degree name. */
export type DofValues = Record<string, number>;

/**
 * The value text: none for rigid and ball; one degree as "45.0°" or "12.50 mm";
 * several as each value (lengths with one decimal) joined by a blank.
 */
export function valueText(type: string, value: number | null | undefined, dofs?: DofValues | null): string {
  const list = degreesOf(type);
  if (isFixedType(type)) return "";
  if (list.length === 1) {
    const v = value ?? dofs?.[list[0].name];
    return typeof v === "number" ? quantityText(v, list[0].kind, 2, true) : "";
  }
  return list
    .flatMap((d, i) => {
      const v = dofs?.[d.name] ?? (i === 0 ? value : undefined);
      return typeof v === "number" ? [quantityText(v, d.kind, 1, false)] : [];
    })
    .join(" ");
}

/** The degree values of a status entry. */
export function statusDofs(entry: StatusJoint | undefined): DofValues | null {
  if (!entry?.dofs) return null;
  const out: DofValues = {};
  for (const d of entry.dofs) if (typeof d.value === "number") out[d.name] = d.value;
  return out;
}

/** "[" min " .. " max "]", "…" for a missing side; angles in degrees. */
export function limitsText(
  type: string,
  min: number | null | undefined,
  max: number | null | undefined,
): string {
  const kind = degreesOf(type)[0]?.kind ?? "length";
  const side = (v: number | null | undefined) =>
    typeof v === "number" ? quantityText(v, kind, 2, kind === "length") : "…";
  return "[" + side(min) + " .. " + side(max) + "]";
}

/** A joint row's title: its problem, else its type and limits. */
export function rowTitle(joint: StoredJoint, entry: StatusJoint | undefined): string {
  const problem = problemText(joint, entry);
  if (problem) return problem;
  const type = joint.motion?.type ?? "rigid";
  if (isFixedType(type)) return jointTitle(type);
  return jointTitle(type) + " " + limitsText(type, entry?.min, entry?.max);
}

// ---- animation --------------------------------------------------------------------------------------------

export const ANIMATION_STEPS = 24;

/** [min, max] of the status entry; a missing side is value -/+ 50 (slider, planar) or a quarter turn. */
export function animationRange(entry: StatusJoint): [number, number] | null {
  if (isFixedType(entry.type)) return null;
  const value = typeof entry.value === "number" ? entry.value : 0;
  const r = entry.type === "slider" || entry.type === "planar" ? 50 : Math.PI / 2;
  const low = typeof entry.min === "number" ? entry.min : value - r;
  const high = typeof entry.max === "number" ? entry.max : value + r;
  return [low, high];
}

/** The 25 values an animation sweeps through. */
export function animationValues([low, high]: [number, number]): number[] {
  return Array.from({ length: ANIMATION_STEPS + 1 }, (_, s) => low + ((high - low) * s) / ANIMATION_STEPS);
}

export { occurrenceDof };
