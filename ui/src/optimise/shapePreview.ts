// A free-shape row as the viewport and the results show it: the cage motion a row reports
// turned into the form's vertex move, its motion summary, and which rows can be reviewed.

import { formatValue, isRunning, type Job, type JobRow, type JsonRecord } from "./optimiseRules";
import type { ShapeRegion } from "./rangeRules";
import { isFiniteNumber } from "../base/json";

export const SHAPE_RESULT_TEXTS = {
  live: "Live shape",
  previewRow: "Preview row",
  clearPreview: "Clear preview",
  reviewBest: "Review best",
  reviewRow: (n: number) => "Review row " + n,
  apply: "Apply",
  discard: "Discard",
  reviewLine: (row: number, branch: string) =>
    "Row " + row + " on " + branch + " (visual diff in the viewport)",
  reviewLabel: (row: number) => "Optimised shape (row " + row + ")",
  reviewToast: (row: number, branch: string) =>
    "Row " + row + " is on " + branch + ": review the change, then apply or discard it",
} as const;

/** A run that moves a form's cage rather than parameters. */
export const isShapeJob = (job: Job | null): boolean =>
  job !== null && (job.method === "free-shape" || job.shape !== undefined);

const shapeOf = (row: JobRow | undefined): JsonRecord =>
  row?.shape && typeof row.shape === "object" ? (row.shape as JsonRecord) : {};

/** The limits a row may report beside its motion, with the words and unit the summary gives them. */
const LIMITS: readonly (readonly [key: string, text: string, unit: string])[] = [
  ["area_kept", "area kept", ""],
  ["min_wall", "thinnest wall", " mm"],
  ["clearance", "clearance", " mm"],
  ["design_space", "inside the design space by", " mm"],
];

/** How far a row moved the region and where it stands against the region's limits. */
export function motionSummary(row: JobRow): string {
  const shape = shapeOf(row);
  const parts: string[] = [];
  if (isFiniteNumber(shape.max_move)) parts.push("moved up to " + formatValue(shape.max_move) + " mm");
  for (const [key, text, unit] of LIMITS) {
    const v = shape[key];
    if (isFiniteNumber(v)) parts.push(text + " " + formatValue(v, 3) + unit);
  }
  return parts.join(" · ");
}

const isOffset = (v: unknown): v is [number, number, number] =>
  Array.isArray(v) && v.length === 3 && v.every(isFiniteNumber);

/**
 * The vertex move that shows a row: the row's offsets come one per region vertex, in the
 * region's order; only the vertices that moved are sent. Null when none moved or the row
 * carries no offsets that fit the region.
 */
export function shapePreviewOp(
  featureId: string,
  vertices: readonly number[],
  row: JobRow,
): JsonRecord | null {
  const offsets = shapeOf(row).offsets;
  if (!Array.isArray(offsets) || offsets.length !== vertices.length || !offsets.every(isOffset)) return null;
  const moved: number[] = [];
  const moves: [number, number, number][] = [];
  offsets.forEach((offset, i) => {
    if (offset.some((c) => c !== 0)) {
      moved.push(vertices[i]);
      moves.push([offset[0], offset[1], offset[2]]);
    }
  });
  if (moved.length === 0) return null;
  return { op: "form.move_vertices", feature_id: featureId, vertices: moved, offsets: moves };
}

/** What previewing needs of the page: the form preview and clearing any preview. */
export interface ShapePreviewer {
  preview(op: JsonRecord | null): void;
  previewForm(op: JsonRecord, featureId: string): void;
}

/** Shows a row's shape; a row that moved nothing shows the model as it is. */
export function previewShapeRow(backend: ShapePreviewer, region: ShapeRegion, row: JobRow): void {
  const op = shapePreviewOp(region.featureId, region.vertices, row);
  if (op) backend.previewForm(op, region.featureId);
  else backend.preview(null);
}

/** Whether a row can go to review: a finished run's ok row that moved from the start (row 0). */
export const reviewable = (job: Job, row: JobRow | undefined): row is JobRow =>
  !isRunning(job) && row !== undefined && row.ok !== false && row.index !== 0;
