// What the simulation's editing dialogs allow and start from: when OK is
// enabled, the records a new contact pair, connector, bolt or weld begins as,
// and how a field change carries over to the rest of a record (weld kinds,
// coupled weld sizes, spot weld positions, bolt preload modes).

import { asList, asRecord, isRecord, isFiniteNumber } from "../base/json";
import { conditionKind, weldKind } from "./catalogue";

type Rec = Record<string, unknown>;

const hasTargets = (value: unknown) => asList(value).length > 0;
const unsetOrPositive = (value: unknown) =>
  value === null || value === undefined || (isFiniteNumber(value) && value > 0);

export const EDIT_TEXTS = {
  cavityVolume: "volume control needs the injected volume",
  cavityBulk: "the bulk modulus must be positive (empty: incompressible)",
} as const;

/** The fluid cavity as the load dialog edits it: the switch, the control and the two values. */
export interface CavityDraft {
  on: boolean;
  volumeControl: boolean;
  volume: number | null;
  bulkModulus: number | null;
}

export function cavityDraft(load: Rec): CavityDraft {
  const cavity = isRecord(load.cavity) ? load.cavity : null;
  return {
    on: cavity !== null,
    volumeControl: cavity !== null && isFiniteNumber(cavity.volume),
    volume: cavity && isFiniteNumber(cavity.volume) ? cavity.volume : null,
    bulkModulus: cavity && isFiniteNumber(cavity.bulk_modulus) ? cavity.bulk_modulus : null,
  };
}

export function cavityProblem(draft: CavityDraft): string | null {
  if (!draft.on) return null;
  if (draft.volumeControl && !isFiniteNumber(draft.volume)) return EDIT_TEXTS.cavityVolume;
  if (draft.bulkModulus !== null && !(isFiniteNumber(draft.bulkModulus) && draft.bulkModulus > 0))
    return EDIT_TEXTS.cavityBulk;
  return null;
}

/** The saved cavity: only while the switch is on, the volume under volume control, a positive bulk modulus. */
export function savedCavity(draft: CavityDraft): Rec | null {
  if (!draft.on) return null;
  return {
    ...(draft.volumeControl && isFiniteNumber(draft.volume) ? { volume: draft.volume } : {}),
    ...(isFiniteNumber(draft.bulkModulus) && draft.bulkModulus > 0
      ? { bulk_modulus: draft.bulkModulus }
      : {}),
  };
}

/** Whether a condition can be saved. */
export function conditionValid(load: Rec): boolean {
  const kind = String(load.kind);
  if (kind === "aerodynamic") return typeof load.source_study === "string" && load.source_study !== "";
  if (conditionKind(kind)?.on === "bodies") return true;
  if (!hasTargets(load.targets)) return false;
  switch (kind) {
    case "displacement":
      return ["x", "y", "z"].some((c) => isFiniteNumber(load[c]));
    case "remote_displacement":
      return ["x", "y", "z", "rx", "ry", "rz"].some((c) => isFiniteNumber(load[c]));
    case "pressure":
      return cavityProblem(cavityDraft(load)) === null;
    case "bolt_preload":
      return unsetOrPositive(load.magnitude) && unsetOrPositive(load.torque);
    default:
      return true;
  }
}

/**
 * Which amplitude a condition takes, if any: in a transient study the loads
 * other than bolt preloads and initial velocities (a remote force only while
 * carried as a traction), under transient heat conduction the heat loads.
 */
export function amplitudeUse(load: Rec, study: Rec | null | undefined): "load" | "heat" | null {
  const kind = conditionKind(String(load.kind));
  if (!kind || !study) return null;
  if (kind.group === "load" && study.analysis === "transient") {
    if (kind.kind === "bolt_preload" || kind.kind === "initial_velocity") return null;
    if (kind.kind === "remote_force" && load.coupling !== null && load.coupling !== undefined)
      return load.coupling === "distributed" ? "load" : null;
    return "load";
  }
  if (kind.group === "thermal" && isRecord(asRecord(study.solver).heat_transient)) return "heat";
  return null;
}

/** The saved record: body kinds carry no targets; a pressure carries its cavity only while the switch is on. */
export function loadToSave(load: Rec, cavity: CavityDraft): Rec {
  const out = { ...load };
  if (conditionKind(String(load.kind))?.on === "bodies") delete out.targets;
  if (load.kind === "pressure") out.cavity = savedCavity(cavity);
  else delete out.cavity;
  return out;
}

export const pairValid = (pair: Rec) => hasTargets(pair.a) && hasTargets(pair.b);

export function connectorValid(connector: Rec): boolean {
  if (!hasTargets(asRecord(connector.a).targets)) return false;
  if (isRecord(connector.b) && !hasTargets(connector.b.targets)) return false;
  const value = (key: string) => (isFiniteNumber(connector[key]) ? (connector[key] as number) : 0);
  if (connector.kind === "spring")
    return value("axial") + value("shear") + value("torsion") + value("bending") > 0;
  if (connector.kind === "mass") return value("mass") > 0;
  return true;
}

/** A thread size: "M" and a digit first ("M8", "M10x1.25"). */
export const boltSizeValid = (size: unknown) => typeof size === "string" && /^M\d/.test(size);

export const boltValid = (bolt: Rec) =>
  hasTargets(bolt.head) && hasTargets(bolt.nut) && boltSizeValid(bolt.size);

export function weldValid(weld: Rec): boolean {
  const kind = weldKind(weld.kind);
  if (kind.seam) {
    if (!hasTargets(weld.edges)) return false;
    if (kind.id === "fillet") return isFiniteNumber(weld.leg) || isFiniteNumber(weld.throat);
    if (kind.id === "partial_penetration") return isFiniteNumber(weld.throat);
    return true;
  }
  const atPoint = Array.isArray(weld.point);
  const throughHoles = asList(weld.holes).length === 2;
  return isFiniteNumber(weld.diameter) && atPoint !== throughHoles;
}

// ---- new records -------------------------------------------------------------------

export const newPair = (): Rec => ({ a: [], b: [], kind: "frictional" });

export function newConnector(kind: string): Rec {
  const record: Rec = { kind, a: { targets: [], coupling: "rigid" } };
  if (kind === "spring") record.axial = 1000;
  if (kind === "mass") record.mass = 1;
  return record;
}

export const newBolt = (): Rec => ({ level: "virtual", head: [], nut: [], size: "M8", grade: "8.8" });

export function newWeld(kind: string): Rec {
  switch (kind) {
    case "partial_penetration":
      return { kind, edges: [], throat: 3 };
    case "butt":
      return { kind, edges: [] };
    case "spot":
      return { kind, diameter: 5, point: [0, 0, 0], holes: [] };
    case "rivet":
      return { kind, diameter: 4, point: null, holes: [] };
    default:
      return { kind: "fillet", edges: [], leg: 4 };
  }
}

/** Another weld kind: its new record, with the name and what the two kinds share. */
export function withWeldKind(old: Rec, kind: string): Rec {
  const next = newWeld(kind);
  for (const key of ["id", "name", "suppressed"]) if (old[key] !== undefined) next[key] = old[key];
  if (weldKind(kind).seam) {
    if (weldKind(old.kind).seam) next.edges = asList(old.edges);
    next.sides = old.sides ?? "single";
    if (old.intermittent !== undefined) next.intermittent = old.intermittent;
    next.rest = old.rest ?? "contact";
  } else {
    if (old.point !== undefined && old.point !== null) next.point = old.point;
    if (old.holes !== undefined) next.holes = asList(old.holes);
  }
  return next;
}

const SQRT2 = Math.SQRT2;

/** The fillet leg z and throat a are one size (z = a √2): entering one clears the other. */
export function withWeldSize(weld: Rec, which: "leg" | "throat", value: number | null): Rec {
  return { ...weld, [which]: value, [which === "leg" ? "throat" : "leg"]: null };
}

/** Both sizes as shown: the entered one, and the other one derived from it. */
export function weldSizes(weld: Rec): { leg: number | null; throat: number | null } {
  if (isFiniteNumber(weld.leg)) return { leg: weld.leg, throat: weld.leg / SQRT2 };
  if (isFiniteNumber(weld.throat)) return { leg: weld.throat * SQRT2, throat: weld.throat };
  return { leg: null, throat: null };
}

export const INTERMITTENT_START = { count: 3, length: 20, gap: 20 } as const;

/** An intermittent weld's field: the count rounded and at least 1; an emptied length or gap is 1. */
export function withIntermittent(weld: Rec, key: "count" | "length" | "gap", value: number | null): Rec {
  const current = { ...INTERMITTENT_START, ...asRecord(weld.intermittent) };
  const next =
    key === "count"
      ? Math.max(1, Math.round(isFiniteNumber(value) ? value : 1))
      : isFiniteNumber(value) && value > 0
        ? value
        : 1;
  return { ...weld, intermittent: { ...current, [key]: next } };
}

/** The holes of a spot weld or rivet: the last two picked. */
export const keptHoles = (picked: readonly unknown[]) => picked.slice(-2);

/** A spot weld placed at a point, or through two holes. */
export const withSpotPlace = (weld: Rec, place: "point" | "holes"): Rec =>
  place === "point" ? { ...weld, point: [0, 0, 0], holes: [] } : { ...weld, point: null };

export type PreloadMode = "nominal" | "force" | "torque" | "shortening";

export function preloadMode(record: Rec): PreloadMode {
  if (isFiniteNumber(record.adjustment)) return "shortening";
  if (isFiniteNumber(record.torque)) return "torque";
  if (isFiniteNumber(record.magnitude)) return "force";
  return "nominal";
}

/** A bolt preload's mode with its starting value: 10,000 N (or the force it had), 20 N m, 0.02 mm. */
export function withPreloadMode(record: Rec, mode: PreloadMode): Rec {
  const next: Rec = { ...record, magnitude: null, torque: null, adjustment: null };
  if (mode === "force") next.magnitude = isFiniteNumber(record.magnitude) ? record.magnitude : 10_000;
  if (mode === "torque") next.torque = 20;
  if (mode === "shortening") next.adjustment = 0.02;
  return next;
}

/** A tightening step: whole, from 1 to 100. */
export const preloadStep = (value: number | null) =>
  Math.min(100, Math.max(1, Math.round(isFiniteNumber(value) ? value : 1)));

/** A wear coefficient as typed: k and K cleared when negative, H and q unless positive. */
export function wearCoefficient(key: string, value: number | null): number | null {
  if (value === null) return null;
  if (key === "hardness" || key === "q") return value > 0 ? value : null;
  return value < 0 ? null : value;
}

/**
 * A pair's own wear with one value set on both sides (`side` null) or on one
 * side; null clears it. What holds nothing of the pair's own is left out, and
 * a record left empty is null: the study's wear.
 */
export function withPairWear(pair: Rec, side: "a" | "b" | null, key: string, value: unknown): Rec {
  const wear: Rec = { ...asRecord(pair.wear) };
  const target: Rec = side ? { ...asRecord(wear[side]) } : wear;
  if (value === null || value === undefined) delete target[key];
  else target[key] = value;
  if (side) wear[side] = target;
  for (const k of Object.keys(wear)) {
    const v = wear[k];
    if (v === null || v === undefined || (isRecord(v) && Object.keys(v).length === 0)) delete wear[k];
  }
  if (wear.enabled === true) delete wear.enabled;
  return { ...pair, wear: Object.keys(wear).length > 0 ? wear : null };
}
