// Edit Fastener: the inserted standard part behind an occurrence, and the
// resize request, which goes out only when size or length changed.

import { asRecord } from "../base/json";
import type { Document } from "../schema";

export const EDIT_FASTENER_TEXTS = {
  title: "Edit Fastener",
  layoutKey: "fastener-edit",
  notAPart: (path: string) => path + " is no inserted standard part.",
  size: "Size",
  length: "Length",
  applyTo: "Apply to",
  everyStack: "Every stack inserted with it",
  holesToo: "Resize the standard holes too",
  ok: "OK",
  cancel: "Cancel",
} as const;

export interface FastenerPart {
  family: string;
  size: string;
  length: number | null;
  grade: string;
}

/** A length as a plain millimetre number: "20 mm" or "20"; anything else has none. */
export function millimetres(value: unknown): number | null {
  if (typeof value === "number") return Number.isFinite(value) ? value : null;
  if (typeof value !== "string") return null;
  const m = /^\s*(\d+(?:\.\d+)?)\s*(?:mm)?\s*$/.exec(value);
  return m ? Number(m[1]) : null;
}

type FastenerDoc = Pick<Document, "features" | "occurrences">;

/** The part an occurrence inserted: its component holds exactly one feature, a `standard_part`. */
export function fastenerPart(doc: FastenerDoc | null, path: string): FastenerPart | { error: string } {
  const id = path.slice(path.lastIndexOf("/") + 1);
  const occurrence = (doc?.occurrences ?? []).find((o) => o.id === id);
  const component = occurrence?.component_id;
  const features = component ? (doc?.features ?? []).filter((f) => f.component === component) : [];
  if (features.length !== 1 || features[0].inputs.type !== "standard_part")
    return { error: EDIT_FASTENER_TEXTS.notAPart(path) };
  const part = asRecord(features[0].inputs.part);
  return {
    family: typeof part.family === "string" ? part.family : "",
    size: typeof part.size === "string" ? part.size : "",
    length: millimetres(part.length),
    grade: typeof part.grade === "string" ? part.grade : "",
  };
}

export interface ResizeChoice {
  size: string;
  length: number | null;
  allInstances: boolean;
  holes: boolean;
}

/** The dry run of a resize, with only what changed; none when nothing did. */
export function resizeParams(
  docId: string,
  occurrence: string,
  part: FastenerPart,
  choice: ResizeChoice,
): Record<string, unknown> | null {
  const size = choice.size !== part.size ? choice.size : undefined;
  const length = choice.length !== part.length && choice.length !== null ? choice.length : undefined;
  if (size === undefined && length === undefined) return null;
  return {
    doc_id: docId,
    occurrence,
    ...(size !== undefined ? { size } : {}),
    ...(length !== undefined ? { length } : {}),
    all_instances: choice.allInstances,
    holes: choice.holes,
    dry_run: true,
  };
}

/** What the family offers at the part's size: an empty search for the standard at that size. */
export function offersParams(part: FastenerPart): Record<string, unknown> {
  return { query: "", standard: part.family, d: part.size, limit: 1 };
}
