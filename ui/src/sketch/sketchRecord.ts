// The sketch record as the page reads it: entities, constraints, dimensions and
// the solve state, with the sketch's reserved frame (origin and axes).

export type SketchEntity = {
  id: string;
  type: string;
  construction?: boolean;
  projected_from?: unknown;
  [key: string]: unknown;
};

export type SketchConstraint = { id: string; type: string; [key: string]: unknown };

export type SketchDimension = {
  id: string;
  type: string;
  name?: string;
  driving?: boolean;
  expression?: string | null;
  value?: number | null;
  [key: string]: unknown;
};

export type SolveState =
  "unsolved" | "fully_constrained" | "under_constrained" | "over_constrained" | "failed";

export type SketchSolve = {
  state?: SolveState;
  dof?: number | null;
  message?: string;
  conflicting?: string[];
  redundant?: string[];
  ignored?: Record<string, string>;
  warnings?: string[];
};

export type SketchRecord = {
  id: string;
  entities?: SketchEntity[];
  constraints?: SketchConstraint[];
  dimensions?: SketchDimension[];
  solve?: SketchSolve;
};

export const ORIGIN = "origin";
export const X_AXIS = "x_axis";
export const Y_AXIS = "y_axis";

/** The sketch's own frame: never created, edited, dragged or deleted by the page. */
export const RESERVED_IDS: readonly string[] = [
  ORIGIN,
  X_AXIS,
  Y_AXIS,
  X_AXIS + ".start",
  X_AXIS + ".end",
  Y_AXIS + ".start",
  Y_AXIS + ".end",
];

export function isReserved(id: string): boolean {
  return RESERVED_IDS.includes(id);
}

/** The solve state of a sketch that must be solved again. */
export function unsolved(): SketchSolve {
  return { state: "unsolved", dof: null, message: "", conflicting: [] };
}

/** Entity fields that name a point entity, per type. */
const POINT_FIELDS: Readonly<Record<string, readonly string[]>> = {
  line: ["start", "end"],
  circle: ["center"],
  arc: ["center", "start", "end"],
  ellipse: ["center"],
  elliptical_arc: ["center", "start", "end"],
  conic: ["start", "apex", "end"],
  text: ["position"],
};

/** The point ids an entity is built on, in field order. */
export function definingPoints(entity: SketchEntity): string[] {
  if (entity.type === "spline") {
    const ids = entity.control_points;
    return Array.isArray(ids) ? ids.filter((id): id is string => typeof id === "string") : [];
  }
  const fields = POINT_FIELDS[entity.type] ?? [];
  return fields.map((f) => entity[f]).filter((id): id is string => typeof id === "string");
}

/** The fields of a constraint or dimension that name entities. */
const OPERAND_FIELDS = ["a", "b", "at", "point", "line", "curve", "axis", "entity"] as const;

export function operandIds(item: { [key: string]: unknown }): string[] {
  const ids: string[] = [];
  for (const field of OPERAND_FIELDS) {
    const id = item[field];
    if (typeof id === "string" && id !== "") ids.push(id);
  }
  return ids;
}

/** The reserved frame as entities: the origin and the axes with end points at -1 and +1. */
export function referenceEntities(): SketchEntity[] {
  const point = (id: string, x: number, y: number): SketchEntity => ({
    id,
    type: "point",
    x,
    y,
    construction: true,
  });
  return [
    point(ORIGIN, 0, 0),
    point(X_AXIS + ".start", -1, 0),
    point(X_AXIS + ".end", 1, 0),
    point(Y_AXIS + ".start", 0, -1),
    point(Y_AXIS + ".end", 0, 1),
    { id: X_AXIS, type: "line", start: X_AXIS + ".start", end: X_AXIS + ".end", construction: true },
    { id: Y_AXIS, type: "line", start: Y_AXIS + ".start", end: Y_AXIS + ".end", construction: true },
  ];
}

/** The sketch's entities with the reserved frame added where the sketch lacks it. */
export function withReferences(entities: readonly SketchEntity[]): SketchEntity[] {
  const have = new Set(entities.map((e) => e.id));
  return [...referenceEntities().filter((e) => !have.has(e.id)), ...entities];
}
