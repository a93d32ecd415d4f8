// A topology study's setup as the study dialog edits it: the constraints
// (read as one volume-fraction limit while none are stored), the bodies' roles,
// the load cases, the manufacturing rules and the obstacles, each change a
// new record so the dialog's draft stays a plain value.

import { asList, isRecord } from "../../base/json";
import { LOAD_CASE_TEXTS, nextLoadCase } from "../loadCases";
import {
  constraintEntry,
  isConstraintKind,
  objectiveEntry,
  type ConstraintKind,
  type ObjectiveKind,
} from "./catalogue";

type Rec = Record<string, unknown>;
export type Vec3 = [number, number, number];

export const TOPOLOGY_TEXTS = {
  everyLoad: "Every load",
  exclusive:
    "A draw direction and an overhang limit exclude each other: switching one on switches the other off.",
} as const;

const copy = <T>(value: T): T => structuredClone(value);

// ---- objective and constraints -----------------------------------------------------------

/** What a topology record without constraints is held to. */
export const DEFAULT_CONSTRAINTS: readonly Rec[] = [{ kind: "volume_fraction", value: 0.3 }];
export const DEFAULT_MAX_ITERATIONS = 200;
export const DEFAULT_THRESHOLD = 0.5;

export function objectiveOf(topology: Rec): { kind: ObjectiveKind; modes: number } {
  const objective = isRecord(topology.objective) ? topology.objective : {};
  const modes = typeof objective.modes === "number" ? objective.modes : 1;
  return { kind: objectiveEntry(objective.kind).kind, modes };
}

/** The constraints the study is held to: the stored list, or one volume fraction of 0.3 while none is stored. */
export function constraintsOf(topology: Rec): Rec[] {
  return Array.isArray(topology.constraints)
    ? topology.constraints.filter(isRecord)
    : DEFAULT_CONSTRAINTS.map(copy);
}

export function newConstraint(kind: ConstraintKind): Rec {
  const start = constraintEntry(kind)?.start ?? 1;
  return kind === "displacement"
    ? { kind, value: start, targets: [], direction: [0, 0, -1] }
    : { kind, value: start };
}

/** A constraint turned into another kind: the new kind's record, keeping the load case where the new kind takes one. */
export function withConstraintKind(constraint: Rec, kind: ConstraintKind): Rec {
  const next = newConstraint(kind);
  const loadCase = constraint.load_case;
  if (constraintEntry(kind)?.perCase && typeof loadCase === "string") next.load_case = loadCase;
  return next;
}

/** "Add constraint": a stress limit, or a displacement limit once a stress limit exists. */
export function addedConstraint(constraints: readonly Rec[]): Rec {
  return newConstraint(constraints.some((c) => c.kind === "stress") ? "displacement" : "stress");
}

/** The value field's step: 0.05 of a volume fraction, a tenth of the start value otherwise. */
export function constraintStep(kind: unknown): number {
  if (kind === "volume_fraction") return 0.05;
  return (constraintEntry(kind)?.start ?? 1) / 10;
}

/** The value field's largest value: a volume fraction is at most the whole design space. */
export function constraintMax(kind: unknown): number | undefined {
  return kind === "volume_fraction" ? 1 : undefined;
}

export const isPerCase = (kind: unknown) => isConstraintKind(kind) && constraintEntry(kind)!.perCase;

// ---- body roles ----------------------------------------------------------------------------

export type BodyRole = "design" | "preserve" | "keep";

export const BODY_ROLES: readonly { role: BodyRole; label: string }[] = [
  { role: "design", label: "Design space" },
  { role: "preserve", label: "Preserved" },
  { role: "keep", label: "As is" },
];

const ids = (value: unknown) => asList(value).filter((v): v is string => typeof v === "string");

/** A body's role: preserved when listed so, design space when no body is listed as design or it is, else as is. */
export function bodyRole(topology: Rec, bodyId: string): BodyRole {
  if (ids(topology.preserve_bodies).includes(bodyId)) return "preserve";
  const design = ids(topology.design_bodies);
  return design.length === 0 || design.includes(bodyId) ? "design" : "keep";
}

/** The record with one body's role set: both lists rewritten from every body's role, the design list empty while no body is kept as is. */
export function withBodyRole(topology: Rec, bodies: readonly string[], bodyId: string, role: BodyRole): Rec {
  const roles = bodies.map((id) => [id, id === bodyId ? role : bodyRole(topology, id)] as const);
  const design = roles.filter(([, r]) => r === "design").map(([id]) => id);
  const keep = roles.some(([, r]) => r === "keep");
  return {
    ...topology,
    preserve_bodies: roles.filter(([, r]) => r === "preserve").map(([id]) => id),
    design_bodies: keep ? design : [],
  };
}

// ---- load cases ----------------------------------------------------------------------------

export function loadCasesOf(topology: Rec): Rec[] {
  return asList(topology.load_cases).filter(isRecord);
}

/** A case's name as shown: its own, or "Load case " and its position. */
export function caseName(loadCase: Rec, index: number): string {
  return typeof loadCase.name === "string" && loadCase.name !== ""
    ? loadCase.name
    : LOAD_CASE_TEXTS.caseName(index + 1);
}

/** "lc-" and 8 random hexadecimal digits: constraints name a case by its id before the study is saved. */
export function newCaseId(): string {
  const bytes = new Uint8Array(4);
  crypto.getRandomValues(bytes);
  return "lc-" + [...bytes].map((b) => b.toString(16).padStart(2, "0")).join("");
}

/** The case "Split into load cases" / "Add load case" appends, under its own id. */
export function nextCase(cases: readonly Rec[], loads: readonly Rec[], id: string): Rec {
  return { id, ...nextLoadCase(cases, loads) };
}

/** The record without the case at an index; constraints that named it hold for every case again. */
export function withoutCase(topology: Rec, index: number): Rec {
  const cases = loadCasesOf(topology);
  const gone = cases[index];
  if (!gone) return topology;
  const next: Rec = { ...topology, load_cases: cases.filter((_, i) => i !== index) };
  if (Array.isArray(topology.constraints) && typeof gone.id === "string" && gone.id !== "")
    next.constraints = constraintsOf(topology).map((c) =>
      c.load_case === gone.id ? { ...c, load_case: null } : c,
    );
  return next;
}

// ---- manufacturing ---------------------------------------------------------------------------

export const MAX_SYMMETRY_PLANES = 3;

export const NEW_DRAW = { direction: [0, 0, 1], two_sided: false } as const;
export const NEW_OVERHANG = { build_direction: [0, 0, 1], angle: 45 } as const;
export const NEW_EXTRUSION: Vec3 = [0, 0, 1];
export const NEW_PLANE = { origin: [0, 0, 0], normal: [1, 0, 0] } as const;
export const DEFAULT_MAX_TEMPERATURE = 1000;

export function manufacturingOf(topology: Rec): Rec {
  return isRecord(topology.manufacturing) ? topology.manufacturing : {};
}

/** The rules with the draw direction on (a new one) or off; on switches the overhang limit off. */
export function withDraw(manufacturing: Rec, on: boolean): Rec {
  return on ? { ...manufacturing, draw: copy(NEW_DRAW), overhang: null } : { ...manufacturing, draw: null };
}

/** The rules with the overhang limit on (a new one) or off; on switches the draw direction off. */
export function withOverhang(manufacturing: Rec, on: boolean): Rec {
  return on
    ? { ...manufacturing, overhang: copy(NEW_OVERHANG), draw: null }
    : { ...manufacturing, overhang: null };
}

/** The rules with one more symmetry plane, unless three are set. */
export function withPlaneAdded(manufacturing: Rec): Rec {
  const planes = asList(manufacturing.symmetry).filter(isRecord);
  if (planes.length >= MAX_SYMMETRY_PLANES) return manufacturing;
  return { ...manufacturing, symmetry: [...planes, copy(NEW_PLANE)] };
}

export const DIRECTIONS: readonly (readonly [string, Vec3])[] = [
  ["+X", [1, 0, 0]],
  ["-X", [-1, 0, 0]],
  ["+Y", [0, 1, 0]],
  ["-Y", [0, -1, 0]],
  ["+Z", [0, 0, 1]],
  ["-Z", [0, 0, -1]],
];

export const CUSTOM_DIRECTION = "custom";

/** The axis a direction is after normalising (within 1e-9), or "custom". */
export function directionName(direction: unknown): string {
  const v = asList(direction).map(Number);
  if (v.length !== 3 || !v.every(Number.isFinite)) return CUSTOM_DIRECTION;
  const length = Math.hypot(v[0], v[1], v[2]);
  if (length === 0) return CUSTOM_DIRECTION;
  const unit = v.map((c) => c / length);
  const found = DIRECTIONS.find(([, axis]) => axis.every((c, i) => Math.abs(c - unit[i]) <= 1e-9));
  return found ? found[0] : CUSTOM_DIRECTION;
}

export function directionOf(name: string): Vec3 | undefined {
  const found = DIRECTIONS.find(([n]) => n === name);
  return found ? [...found[1]] : undefined;
}

// ---- obstacles -------------------------------------------------------------------------------

export type ObstacleKind = "body" | "box" | "cylinder" | "sphere";

export const OBSTACLE_KINDS: readonly { kind: ObstacleKind; label: string }[] = [
  { kind: "body", label: "Body" },
  { kind: "box", label: "Box" },
  { kind: "cylinder", label: "Cylinder" },
  { kind: "sphere", label: "Sphere" },
];

export const OBSTACLE_RADIUS = 5;

export function newObstacle(kind: ObstacleKind, firstBody: string | null): Rec {
  switch (kind) {
    case "body":
      return { kind, body: firstBody };
    case "box":
      return { kind, min: [-5, -5, -5], max: [5, 5, 5] };
    case "cylinder":
      return { kind, p0: [0, 0, -5], p1: [0, 0, 5], radius: OBSTACLE_RADIUS };
    case "sphere":
      return { kind, center: [0, 0, 0], radius: OBSTACLE_RADIUS };
  }
}

/** A typed radius: a radius that is not positive falls back to 5. */
export function obstacleRadius(value: number): number {
  return Number.isFinite(value) && value > 0 ? value : OBSTACLE_RADIUS;
}

/** The bodies an obstacle can be: the displayed solid bodies outside the study, or all of them when each is in it. */
export function obstacleBodies<B extends { id: string }>(
  solids: readonly B[],
  studyBodies: readonly string[],
): B[] {
  const inStudy = new Set(studyBodies);
  const outside = solids.filter((b) => !inStudy.has(b.id));
  return outside.length > 0 ? outside : [...solids];
}
