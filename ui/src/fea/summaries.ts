// One-line summaries of a study's conditions, contact pairs, connectors and
// welds, as the browser rows, the markers and their legend show them.

import { asList, asRecord, isFiniteNumber } from "../base/json";
import { CONTACT_KINDS, labelOf, weldKind } from "./catalogue";

type Rec = Record<string, unknown>;

/** A number to 5 significant digits; "-" when there is none. */
export function num5(value: unknown): string {
  return isFiniteNumber(value) ? String(Number(value.toPrecision(5))) : "-";
}

/** A vector as "(x, y, z)". */
export function vecText(value: unknown): string {
  return "(" + asList(value).map(num5).join(", ") + ")";
}

const AXES = ["x", "y", "z"] as const;
const ROTATIONS = ["rx", "ry", "rz"] as const;

function setComponents(load: Rec, names: readonly string[], unit: string): string[] {
  return names.filter((n) => isFiniteNumber(load[n])).map((n) => n + " = " + num5(load[n]) + unit);
}

/** What the page shows for a condition; `studyName` names the CFD study an aerodynamic load reads. */
export function conditionSummary(
  load: Rec,
  studyName: (id: string) => string | undefined = () => undefined,
): string {
  switch (load.kind) {
    case "fixed":
      return "all directions";
    case "frictionless":
      return "normal direction";
    case "displacement": {
      const set = setComponents(load, AXES, "");
      return set.length === 0 ? "-" : set.join(", ") + " mm";
    }
    case "force": {
      const unit = load.per_area === true ? "MPa" : "N";
      return load.direction === "normal"
        ? num5(load.magnitude) + " " + unit + " along the normal"
        : vecText(load.vector) + " " + unit;
    }
    case "pressure": {
      const cavity = load.cavity === null || load.cavity === undefined ? null : asRecord(load.cavity);
      if (cavity && isFiniteNumber(cavity.volume)) return num5(cavity.volume) + " mm³ injected, fluid cavity";
      return num5(load.magnitude) + " MPa" + (cavity ? ", fluid cavity" : "");
    }
    case "moment":
      return vecText(load.vector) + " N mm";
    case "remote_force": {
      const coupling =
        typeof load.coupling === "string" && load.coupling !== "distributed" ? ", " + load.coupling : "";
      return vecText(load.vector) + " N at " + vecText(load.point) + coupling;
    }
    case "bearing_load":
      return vecText(load.vector) + " N radial";
    case "remote_displacement":
      return [
        ...setComponents(load, AXES, " mm"),
        ...setComponents(load, ROTATIONS, "°"),
        typeof load.coupling === "string" ? load.coupling : "rigid",
      ].join(", ");
    case "gravity":
    case "acceleration":
      return vecText(load.vector) + " mm/s²";
    case "initial_velocity":
      return vecText(load.vector) + " mm/s at t = 0";
    case "temperature":
    case "body_temperature":
      return num5(load.magnitude) + " °C";
    case "heat_flux":
      return num5(load.magnitude) + " W/m²";
    case "convection":
      return "h " + num5(load.magnitude) + " W/(m² K), " + num5(load.ambient) + " °C";
    case "heat_source":
      return num5(load.magnitude) + (load.per_volume === true ? " W/m³" : " W");
    case "aerodynamic": {
      if (typeof load.source_study !== "string" || load.source_study === "") return "no CFD study chosen";
      const run = typeof load.source_job === "string" ? " (run " + load.source_job.slice(0, 8) + ")" : "";
      const factor = isFiniteNumber(load.magnitude) ? load.magnitude : 1;
      return (
        "from CFD study " + (studyName(load.source_study) || load.source_study) + run + " × " + num5(factor)
      );
    }
    case "bolt_preload":
      return boltPreloadSummary(load);
    default:
      return "";
  }
}

function boltPreloadSummary(load: Rec): string {
  const parts = [
    isFiniteNumber(load.adjustment)
      ? "shortened " + num5(load.adjustment) + " mm"
      : isFiniteNumber(load.torque)
        ? num5(load.torque) + " N m torque"
        : !isFiniteNumber(load.magnitude)
          ? "nominal preload of the screw"
          : num5(load.magnitude) + " N preload",
  ];
  if (isFiniteNumber(load.tightening_factor))
    parts.push("αA " + num5(load.tightening_factor) + " (" + (load.scatter ?? "mean") + ")");
  if (asList(load.thread).length > 0) parts.push("thread");
  if (isFiniteNumber(load.sequence) && load.sequence > 1) parts.push("step " + load.sequence);
  return parts.join(", ");
}

/** A contact pair's behaviour; a frictional pair without its own μ takes the study's. */
export function contactSummary(pair: Rec, studyFriction: number): string {
  const kind = typeof pair.kind === "string" ? pair.kind : "frictional";
  let text: string;
  if (kind !== "frictional") text = labelOf(CONTACT_KINDS, kind);
  else {
    const mu = isFiniteNumber(pair.friction) ? pair.friction : studyFriction;
    text = mu === 0 ? "Frictionless (μ 0)" : "Frictional, μ " + num5(mu);
  }
  if (isFiniteNumber(pair.interference)) text += ", fit " + num5(pair.interference) + " mm";
  return text;
}

/** The pair's own numerics, where it overrides the study's; empty when it overrides none. */
export function contactNumerics(pair: Rec): string {
  const parts: string[] = [];
  if (isFiniteNumber(pair.penalty)) parts.push("stiffness " + num5(pair.penalty));
  if (typeof pair.sliding === "string") parts.push(pair.sliding + " sliding");
  if (typeof pair.stabilize === "string")
    parts.push(
      "stabilization " +
        pair.stabilize +
        (pair.stabilize === "factor" && isFiniteNumber(pair.stabilize_factor)
          ? " " + num5(pair.stabilize_factor)
          : ""),
    );
  return parts.join(", ");
}

export function connectorSummary(connector: Rec): string {
  if (connector.kind === "mass") return num5(connector.mass ?? 0) + " kg";
  if (connector.kind === "coupling") {
    const coupling = asRecord(connector.a).coupling;
    return (typeof coupling === "string" ? coupling : "rigid") + " coupling";
  }
  const stiffness: [string, string][] = [
    ["axial", " N/mm"],
    ["shear", " N/mm"],
    ["torsion", " N mm/rad"],
    ["bending", " N mm/rad"],
  ];
  let text = stiffness
    .filter(([name]) => isFiniteNumber(connector[name]) && connector[name] !== 0)
    .map(([name, unit]) => name + " " + num5(connector[name]) + unit)
    .join(", ");
  if (connector.b === null || connector.b === undefined) text += ", to the ground";
  if (isFiniteNumber(connector.preload) && connector.preload !== 0)
    text += ", preload " + num5(connector.preload) + " N";
  return text;
}

export function weldSummary(weld: Rec): string {
  const kind = weldKind(weld.kind);
  if (!kind.seam) {
    const where = asList(weld.holes).length > 0 ? "through 2 holes" : "at " + vecText(weld.point);
    return "d " + num5(weld.diameter) + " mm " + where;
  }
  let text =
    kind.id === "fillet" && isFiniteNumber(weld.leg)
      ? "z " + num5(weld.leg) + " mm"
      : isFiniteNumber(weld.throat)
        ? "a " + num5(weld.throat) + " mm"
        : kind.id === "butt"
          ? "full penetration"
          : "a - mm";
  if (weld.sides === "double") text += ", both sides";
  const intermittent =
    weld.intermittent === null || weld.intermittent === undefined ? null : asRecord(weld.intermittent);
  if (intermittent)
    text +=
      ", " +
      num5(intermittent.count) +
      " x " +
      num5(intermittent.length) +
      " (" +
      num5(intermittent.gap) +
      ")";
  if (weld.rest === "none") text += ", rest free";
  return text;
}
