// The material-axes dialog's draft and what it makes per body: the axes the
// view draws (in the model) and the axes the study stores (in the body's own
// coordinates), or the problem that holds OK back. Presets: two custom rows,
// a sheet's normal and rolling direction, a print's build direction, a
// cylinder's axis, or a coordinate system of the model.

import { asList, asRecord, isRecord } from "../base/json";
import { overhangDirection } from "../print/partActions";
import { decodeTransform } from "../print/transforms";
import type { TopoRef } from "../schema";
import {
  PICK_TEXTS,
  pickedCylinder,
  pickedDirection,
  type CylinderRole,
  type ShownAxes,
} from "./axesGeometry";
import {
  AXES_TEXTS,
  axesFromRows,
  rotate,
  shownOrientation,
  storedCylinder,
  storedOrientation,
  unit,
  type AxesRow,
  type AxisNumber,
  type AxisSet,
  type Placement,
  type Vec3,
} from "./materialAxes";
import type { Gathered } from "./markers";

type Rec = Record<string, unknown>;

export type AxesPreset = "custom" | "sheet" | "am" | "cylindrical" | "csys";
export type RowFrame = "body" | "model" | "pick";

export const PRESET_LABELS: Record<AxesPreset, string> = {
  custom: "Custom",
  sheet: "Sheet (rolling)",
  am: "AM (build direction)",
  cylindrical: "Cylindrical",
  csys: "Coordinate system",
};

export const CYLINDER_ROLE_LABELS: Record<CylinderRole, string> = {
  radial: "Radial",
  tangential: "Tangential (hoop)",
  axial: "Axial",
};

export const MODEL_TEXTS = {
  noCsys: "the model has no coordinate system (Construct > Coordinate System)",
  csysNoResult: "that coordinate system has no result",
  noBuildJob: "no build job places these bodies: the model's +Z",
} as const;

export interface RowDraft {
  axis: AxisNumber;
  frame: RowFrame;
  direction: Vec3;
  pick: TopoRef[];
}

export interface AxesDraft {
  preset: AxesPreset;
  rows: [RowDraft, RowDraft];
  sheet: { face: TopoRef[]; rolling: Vec3 };
  am: { fromJob: boolean; build: Vec3; inLayer: Vec3 };
  cylinder: {
    typed: boolean;
    pick: TopoRef[];
    origin: Vec3;
    axis: Vec3;
    axis1: CylinderRole;
    axis2: CylinderRole;
  };
  system: string | null;
}

/** A coordinate system of the model: its feature and, when it has a result, its axes. */
export interface ModelSystem {
  id: string;
  name: string;
  axes: AxisSet | null;
}

/** What the draft is read against. */
export interface AxesEnv {
  placement(bodyId: string): Placement;
  gather(refs: readonly TopoRef[]): Gathered;
  /** The build direction of the first print part that places the bodies; null: none does. */
  buildDirection: Vec3 | null;
  /** Every body's material is transversely isotropic. */
  transverse: boolean;
  systems: readonly ModelSystem[];
}

export type StoredAxes = { csys: string } | { cylinder: Rec } | { orientation: Rec };

export interface AxesOutcome {
  problem: string | null;
  /** Per body: the axes drawn, and those sent. */
  bodies: Record<string, { shown: ShownAxes; stored: StoredAxes }>;
}

const vec = (v: unknown, fallback: Vec3): Vec3 =>
  Array.isArray(v) && v.length === 3 && v.every((c) => typeof c === "number" && Number.isFinite(c))
    ? (v as Vec3)
    : fallback;

const add = (a: Vec3, b: Vec3): Vec3 => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];

const ROLES: readonly string[] = ["radial", "tangential", "axial"];
const role = (v: unknown, fallback: CylinderRole): CylinderRole =>
  typeof v === "string" && ROLES.includes(v) ? (v as CylinderRole) : fallback;

/** The draft a body's stored axes start from (the first body's). */
export function startingDraft(body: Rec | undefined, placement: Placement): AxesDraft {
  const orientation = asRecord(body?.orientation);
  const cylinder = isRecord(body?.cylinder) ? body.cylinder : null;
  const origin = vec(cylinder?.origin, [0, 0, 0]);
  return {
    preset: typeof body?.csys === "string" ? "csys" : cylinder ? "cylindrical" : "custom",
    rows: [
      { axis: 1, frame: "body", direction: vec(orientation.axis1, [1, 0, 0]), pick: [] },
      { axis: 2, frame: "body", direction: vec(orientation.axis2, [0, 1, 0]), pick: [] },
    ],
    sheet: { face: [], rolling: [1, 0, 0] },
    am: { fromJob: true, build: [0, 0, 1], inLayer: [1, 0, 0] },
    cylinder: {
      typed: cylinder !== null,
      pick: [],
      origin: add(rotate(placement, origin), placement.t),
      axis: rotate(placement, vec(cylinder?.axis, [0, 0, 1])),
      axis1: role(cylinder?.axis1, "tangential"),
      axis2: role(cylinder?.axis2, "axial"),
    },
    system: typeof body?.csys === "string" ? body.csys : null,
  };
}

/** A body's stored axes as the view shows them; null without any (or a coordinate system without a result). */
export function storedShown(
  body: Rec,
  placement: Placement,
  systems: readonly ModelSystem[],
): ShownAxes | null {
  if (typeof body.csys === "string") {
    const axes = systems.find((s) => s.id === body.csys)?.axes;
    return axes ? { kind: "constant", axes } : null;
  }
  if (isRecord(body.cylinder)) {
    const c = body.cylinder;
    const axis = unit(rotate(placement, vec(c.axis, [0, 0, 1])));
    if (!axis) return null;
    return {
      kind: "cylinder",
      origin: add(rotate(placement, vec(c.origin, [0, 0, 0])), placement.t),
      axis,
      axis1: role(c.axis1, "tangential"),
      axis2: role(c.axis2, "axial"),
    };
  }
  const axes = shownOrientation(asRecord(body.orientation), placement);
  return axes && isRecord(body.orientation) ? { kind: "constant", axes } : null;
}

/** The AM preset's material axis along the build direction: 1 for transversely isotropic bodies, else 3. */
export const buildAxis = (transverse: boolean): AxisNumber => (transverse ? 1 : 3);

/** The two rows a preset stands for, in the model (body rows turned by the placement); or the problem. */
function rowsOf(draft: AxesDraft, env: AxesEnv, placement: Placement): [AxesRow, AxesRow] | string {
  switch (draft.preset) {
    case "sheet": {
      const normal = pickedDirection(env.gather(draft.sheet.face));
      if (!normal) return PICK_TEXTS.pickFaceOrEdge;
      return [
        { axis: 3, direction: normal },
        { axis: 1, direction: draft.sheet.rolling },
      ];
    }
    case "am": {
      const axis = buildAxis(env.transverse);
      const build = draft.am.fromJob ? (env.buildDirection ?? [0, 0, 1]) : draft.am.build;
      return [
        { axis, direction: build },
        { axis: axis === 1 ? 2 : 1, direction: draft.am.inLayer },
      ];
    }
    default: {
      const rows: AxesRow[] = [];
      for (const row of draft.rows) {
        let direction: Vec3 | null = row.direction;
        if (row.frame === "body") direction = rotate(placement, row.direction);
        else if (row.frame === "pick") direction = pickedDirection(env.gather(row.pick));
        if (!direction) return PICK_TEXTS.pickFaceOrEdge;
        rows.push({ axis: row.axis, direction });
      }
      return [rows[0], rows[1]];
    }
  }
}

/** The axes of every body, or the first problem. */
export function axesOutcome(draft: AxesDraft, bodyIds: readonly string[], env: AxesEnv): AxesOutcome {
  const fail = (problem: string): AxesOutcome => ({ problem, bodies: {} });
  const bodies: AxesOutcome["bodies"] = {};
  if (draft.preset === "csys") {
    if (env.systems.length === 0) return fail(MODEL_TEXTS.noCsys);
    const system = env.systems.find((s) => s.id === draft.system) ?? env.systems[0];
    if (!system.axes) return fail(MODEL_TEXTS.csysNoResult);
    for (const id of bodyIds)
      bodies[id] = { shown: { kind: "constant", axes: system.axes }, stored: { csys: system.id } };
    return { problem: null, bodies };
  }
  if (draft.preset === "cylindrical") {
    const c = draft.cylinder;
    let cylinder: { origin: Vec3; axis: Vec3 };
    if (c.typed) {
      const axis = unit(c.axis);
      if (!axis) return fail(AXES_TEXTS.noDirection);
      cylinder = { origin: c.origin, axis };
    } else {
      const picked = pickedCylinder(env.gather(c.pick));
      if ("problem" in picked) return fail(picked.problem);
      cylinder = picked;
    }
    if (c.axis1 === c.axis2) return fail(AXES_TEXTS.sameAxis);
    const roles = { axis1: c.axis1, axis2: c.axis2 };
    for (const id of bodyIds)
      bodies[id] = {
        shown: { kind: "cylinder", ...cylinder, ...roles },
        stored: { cylinder: storedCylinder(cylinder.origin, cylinder.axis, roles, env.placement(id)) },
      };
    return { problem: null, bodies };
  }
  for (const id of bodyIds) {
    const placement = env.placement(id);
    const rows = rowsOf(draft, env, placement);
    if (typeof rows === "string") return fail(rows);
    const set = axesFromRows(rows[0], rows[1]);
    if ("problem" in set) return fail(set.problem);
    bodies[id] = {
      shown: { kind: "constant", axes: set },
      stored: { orientation: storedOrientation(set, placement) },
    };
  }
  return { problem: null, bodies };
}

/** A print part's build direction in the model, as the print workspace's overhang check takes it. */
export const partBuildDirection = (transform: unknown): Vec3 => overhangDirection(decodeTransform(transform));

/** The build direction of the first print part (over the document's build jobs and plates) that places one of the bodies. */
export function buildDirectionOf(document: unknown, bodyIds: readonly string[]): Vec3 | null {
  for (const job of asList(asRecord(document).build_jobs).filter(isRecord))
    for (const plate of asList(job.plates).filter(isRecord))
      for (const part of asList(plate.parts).filter(isRecord))
        if (typeof part.body === "string" && bodyIds.includes(part.body))
          return partBuildDirection(part.transform);
  return null;
}

/** The model's coordinate systems: the document's features, each with the axes of its displayed result. */
export function modelSystems(
  features: readonly unknown[],
  metas: readonly { feature_id?: unknown; csys?: { x: Vec3; y: Vec3; z: Vec3 } }[],
): ModelSystem[] {
  return features
    .filter(isRecord)
    .filter((f) => f.type === "construction_csys" && typeof f.id === "string")
    .map((f) => {
      const csys = metas.find((m) => m.feature_id === f.id && m.csys)?.csys;
      return {
        id: String(f.id),
        name: typeof f.name === "string" && f.name !== "" ? f.name : String(f.id),
        axes: csys ? { axis1: csys.x, axis2: csys.y, axis3: csys.z } : null,
      };
    });
}
