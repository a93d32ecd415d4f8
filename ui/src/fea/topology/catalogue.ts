// The topology optimisation's vocabulary: what a design can be optimised for
// and what it can be held to, with the labels, units, bounds, start values and
// hints the study dialog, its summary, the run monitor and the results show.

export type ObjectiveKind = "compliance" | "mass" | "volume" | "frequency";

export interface ObjectiveEntry {
  kind: ObjectiveKind;
  label: string;
  hint: string;
}

export const OBJECTIVES: readonly ObjectiveEntry[] = [
  {
    kind: "compliance",
    label: "Stiffness",
    hint: "minimise the compliance (the weighted sum over the load cases): the stiffest design for the material allowed",
  },
  {
    kind: "mass",
    label: "Mass",
    hint: "minimise the mass: the lightest design that meets the constraints (give a stress, displacement or frequency constraint)",
  },
  {
    kind: "volume",
    label: "Volume",
    hint: "minimise the volume: the smallest design that meets the constraints",
  },
  {
    kind: "frequency",
    label: "Frequency",
    hint: "maximise the lowest natural frequencies (supports only; repeated frequencies handled)",
  },
];

export type ConstraintKind =
  "volume_fraction" | "mass" | "stress" | "displacement" | "compliance" | "frequency";

export interface ConstraintEntry {
  kind: ConstraintKind;
  label: string;
  unit: string;
  /** How the value bounds the design's: at most or at least. */
  bound: "≤" | "≥";
  /** The value of a new constraint of the kind. */
  start: number;
  /** Whether it can hold for one load case. */
  perCase: boolean;
  hint: string;
}

export const CONSTRAINTS: readonly ConstraintEntry[] = [
  {
    kind: "volume_fraction",
    label: "Volume fraction",
    unit: "share",
    bound: "≤",
    start: 0.3,
    perCase: false,
    hint: "the share of the design space kept (0..1)",
  },
  {
    kind: "mass",
    label: "Mass",
    unit: "kg",
    bound: "≤",
    start: 1,
    perCase: false,
    hint: "the mass of the design space at most",
  },
  {
    kind: "stress",
    label: "Stress",
    unit: "MPa",
    bound: "≤",
    start: 200,
    perCase: true,
    hint: "the largest von Mises stress (a p-norm of the relaxed stress) of one case or every case",
  },
  {
    kind: "displacement",
    label: "Displacement",
    unit: "mm",
    bound: "≤",
    start: 0.5,
    perCase: true,
    hint: "the displacement of a point (or the mean of faces, or a remote force's reference point) along a direction, either sign",
  },
  {
    kind: "compliance",
    label: "Compliance",
    unit: "N mm",
    bound: "≤",
    start: 1000,
    perCase: true,
    hint: "a case's compliance (or the weighted sum of every case)",
  },
  {
    kind: "frequency",
    label: "Frequency",
    unit: "Hz",
    bound: "≥",
    start: 100,
    perCase: false,
    hint: "the first natural frequency at least",
  },
];

const OBJECTIVE_BY_KIND = new Map(OBJECTIVES.map((o) => [o.kind, o]));
const CONSTRAINT_BY_KIND = new Map(CONSTRAINTS.map((c) => [c.kind, c]));

export function isConstraintKind(value: unknown): value is ConstraintKind {
  return typeof value === "string" && CONSTRAINT_BY_KIND.has(value as ConstraintKind);
}

/** The objective of a kind; an unknown kind reads as the record's default, stiffness. */
export function objectiveEntry(kind: unknown): ObjectiveEntry {
  return OBJECTIVE_BY_KIND.get(kind as ObjectiveKind) ?? OBJECTIVES[0];
}

/** An objective's label; an unknown kind shows as it is. */
export function objectiveLabel(kind: unknown): string {
  return OBJECTIVE_BY_KIND.get(kind as ObjectiveKind)?.label ?? String(kind);
}

export function constraintEntry(kind: unknown): ConstraintEntry | undefined {
  return CONSTRAINT_BY_KIND.get(kind as ConstraintKind);
}

/** A constraint's label; an unknown kind shows as it is. */
export function constraintLabel(kind: unknown): string {
  return CONSTRAINT_BY_KIND.get(kind as ConstraintKind)?.label ?? String(kind);
}
