// The quality lines of the form and freeform panels and of a conversion's
// result, from the backend's status and report records.

import { asList, isRecord, isFiniteNumber } from "../base/json";
import { plural } from "../base/words";

const count = (v: unknown) => (isFiniteNumber(v) ? String(v) : "-");
const fixed = (v: unknown, digits: number) => (isFiniteNumber(v) ? v.toFixed(digits) : "-");

export const STATUS_TEXTS = {
  checking: "Checking the body…",
  selection: (summary: string) => "Selection: " + summary,
  continuity: (angle: string) =>
    "Exact (C2) where the cage is regular; at extraordinary vertices G1 at the vertex, up to " +
    angle +
    "° normal deviation along their edges.",
} as const;

/** "8 vertices, 6 faces, 0 extraordinary vertices, 6 B-spline faces (solid)". */
export function formStatusLine(status: unknown): string | null {
  if (!isRecord(status)) return null;
  const extraordinary = Array.isArray(status.extraordinary_cage_vertices)
    ? status.extraordinary_cage_vertices.length
    : status.extraordinary_cage_vertices;
  return (
    count(status.vertices) +
    " vertices, " +
    count(status.faces) +
    " faces, " +
    count(extraordinary) +
    " extraordinary vertices, " +
    count(status.brep_faces) +
    " B-spline faces" +
    (status.closed ? " (solid)" : " (surface body)")
  );
}

export function formContinuityLine(status: unknown): string | null {
  if (!isRecord(status) || !isRecord(status.continuity)) return null;
  return STATUS_TEXTS.continuity(fixed(status.continuity.max_normal_angle_deg, 2));
}

/** "6 faces, 0 extraordinary vertices, G1 within 0.012°", then the deviation when known. */
export function bodyReportLine(
  brep: unknown,
  deviation?: { max_deviation?: unknown; tolerance?: unknown } | null,
): string | null {
  if (!isRecord(brep)) return null;
  let line =
    count(brep.faces) +
    " faces, " +
    count(brep.extraordinary_vertices) +
    " extraordinary vertices, G1 within " +
    fixed(brep.max_g1_angle_deg, 3) +
    "°";
  if (deviation && isFiniteNumber(deviation.max_deviation)) {
    line += ", deviation " + deviation.max_deviation.toFixed(3) + " mm";
    if (isFiniteNumber(deviation.tolerance)) line += " (" + deviation.tolerance.toFixed(3) + " allowed)";
  }
  return line;
}

/** "24 cage vertices, 22 cage faces, 3 sharp creases". */
export function freeformCageLine(status: unknown): string | null {
  if (!isRecord(status)) return null;
  return (
    count(status.cage_vertices) +
    " cage vertices, " +
    count(status.cage_faces) +
    " cage faces, " +
    count(status.sharp_creases) +
    " sharp creases"
  );
}

export function freeformBodyLine(status: unknown): string | null {
  if (!isRecord(status)) return null;
  const deviation = isRecord(status.deviation) ? status.deviation : null;
  return bodyReportLine(status.brep, deviation);
}

export const CONVERT_TEXTS = {
  notWithin: "The tolerance is not met everywhere: a smaller patch size or a larger tolerance.",
} as const;

/** The rows of a conversion's result, as label and text. */
export function convertRows(report: unknown): [string, string][] {
  if (!isRecord(report)) return [];
  const volume = isFiniteNumber(report.volume_difference)
    ? report.volume_difference.toFixed(2) + " % against the mesh"
    : "-";
  return [
    ["Deviation", fixed(report.max_deviation, 3) + " mm (allowed " + fixed(report.tolerance, 3) + ")"],
    ["Volume", volume],
    ["G1", fixed(report.max_g1_angle_deg, 4) + "° largest normal angle"],
    ["Faces", count(report.faces) + " (cage " + count(report.cage_faces) + ")"],
    ["Extraordinary", count(report.extraordinary_vertices)],
  ];
}

/** The warnings a conversion returned, texts only. */
export function warningsOf(answer: unknown): string[] {
  return isRecord(answer) ? asList(answer.warnings).filter((w): w is string => typeof w === "string") : [];
}

/** "Re-lofted", or how many edits and handles a new topology dropped. */
export function reloftText(report: unknown): string {
  const r = isRecord(report) ? report : {};
  const dropped = isFiniteNumber(r.dropped_edits) ? r.dropped_edits : asList(r.dropped_edits).length;
  const handles = asList(r.dropped_handles).filter((h): h is string => typeof h === "string");
  const changed =
    typeof r.topology_changed === "boolean" ? r.topology_changed : dropped > 0 || handles.length > 0;
  if (!changed) return "Re-lofted";
  let text = "Re-lofted with a new topology: " + plural(dropped, "cage edit") + " dropped";
  if (handles.length) text += " (handles " + handles.join(", ") + "; their parameters stay)";
  return text;
}

/** The loft panel's count of cage edits on the generated cage. */
export function cageEditsText(edits: number): string {
  return (
    plural(edits, "cage edit") +
    " on the generated cage. Re-loft builds a new topology from the current sections (edits are dropped when it changes)."
  );
}
