// The feature dialog's rules apart from React: the op it builds, its first
// inputs, which preview method it asks for, the errors it shows where, the
// problems box and the instance markers of pattern previews.

import { defaultValue } from "../forms/defaults";
import { matchErrors, type MatchedErrors } from "../forms/fields";
import { isForbiddenSegment, type Path } from "../forms/paths";
import {
  asList,
  asRecord,
  featureDialogHooks,
  isRecord,
  type Defs,
  type OpError,
  type PreviewKind,
  type SchemaNode,
} from "../schema";

export const DIALOG_TEXTS = {
  fallbackTitle: "Feature",
  unknown: (what: string) => "Unknown feature " + what + ".",
  editTitle: (name: string) => "Edit " + name,
  name: "Name",
  automatic: "automatic",
  cancel: "Cancel",
  ok: "OK",
  previewing: "Previewing…",
  preview: "Preview",
  previewFailed: "Preview failed",
  rejected: "rejected",
  failedOn: "Failed on",
  tried: (names: string[]) => "Tried: " + names.join(", "),
  limitButton: (limit: string) => "Use " + limit,
  wouldFail: (name: string, message: string) => name + " would fail: " + message,
} as const;

export const PREVIEW_DEBOUNCE_MS = 150;
export const INVALID_INPUT = "invalid_input";
export const ROOT_PATH: Path = ["inputs"];
export const NAME_PATH: Path = ["name"];

export type FeatureDialogRequest =
  | { kind: "feature"; mode: "create"; featureType: string; inputs?: Record<string, unknown> }
  | { kind: "feature"; mode: "edit"; featureId: string };

export interface DialogFeature {
  id: string;
  name: string;
  inputs: { type: string; [key: string]: unknown };
  component?: string | null;
}

/** A new feature's id: "f-" and 8 lowercase hexadecimal digits from 4 random bytes. */
export function newFeatureId(
  random: (bytes: Uint8Array) => Uint8Array = (b) => crypto.getRandomValues(b),
): string {
  const bytes = random(new Uint8Array(4));
  return "f-" + Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

/** An edited feature's inputs, copied, as its type's dialog hooks start an edit. */
export function editInputs(feature: DialogFeature): Record<string, unknown> {
  const inputs = structuredClone(feature.inputs) as Record<string, unknown>;
  const start = featureDialogHooks(inputs.type).editInputs;
  return start ? start(inputs) : inputs;
}

/** A new feature's inputs: the definition's defaults with the request's values laid over them. */
export function createInputs(
  definition: SchemaNode,
  defs: Defs,
  given?: Record<string, unknown>,
): Record<string, unknown> {
  const base = asRecord(defaultValue(definition, defs));
  const out: Record<string, unknown> = { ...base };
  for (const [key, value] of Object.entries(given ?? {})) {
    if (!isForbiddenSegment(key)) out[key] = structuredClone(value);
  }
  return out;
}

export interface OpSource {
  mode: "create" | "edit";
  featureId: string;
  inputs: unknown;
  name: string;
  /** The edited feature's name when the dialog opened. */
  originalName?: string;
}

/** The op the dialog previews (without a name) or applies. */
export function buildOp(forApply: boolean, source: OpSource): Record<string, unknown> {
  const op: Record<string, unknown> = {
    op: source.mode === "edit" ? "feature.edit" : "feature.create",
    feature_id: source.featureId,
    inputs: source.inputs,
  };
  if (!forApply) return op;
  if (source.mode === "edit") {
    if (source.name !== source.originalName && source.name.trim() !== "") op.name = source.name;
  } else if (source.name.trim() !== "") {
    op.name = source.name.trim();
  }
  return op;
}

export function previewKind(inputs: unknown): PreviewKind {
  const record = asRecord(inputs);
  return featureDialogHooks(record.type).preview?.(record) ?? "feature";
}

/** The features of revealed types (sketches, construction features) the inputs refer to, sorted. */
export function revealedSketches(values: readonly unknown[], features: readonly DialogFeature[]): string[] {
  const shown = new Set(features.filter((f) => featureDialogHooks(f.inputs.type).revealed).map((f) => f.id));
  const found = new Set<string>();
  const walk = (value: unknown) => {
    if (Array.isArray(value)) value.forEach(walk);
    else if (isRecord(value)) {
      for (const [key, sub] of Object.entries(value)) {
        if ((key === "sketch_id" || key === "feature_id") && typeof sub === "string" && shown.has(sub))
          found.add(sub);
        else walk(sub);
      }
    }
  };
  values.forEach(walk);
  return [...found].sort();
}

// ---- errors ------------------------------------------------------------------

export interface PreviewOutcome {
  ok?: boolean;
  errors?: OpError[];
  downstream_errors?: { feature_id: string; message: string }[];
  instances?: { index: number; point: number[] }[];
  report?: Record<string, unknown>;
}

/** The dialog's own errors when it has any, else the settled preview's. */
export function shownErrors(
  own: readonly OpError[],
  preview: PreviewOutcome | null,
  pending: boolean,
): OpError[] {
  if (own.length > 0) return [...own];
  if (pending || !preview) return [];
  return asList(preview.errors).filter((e): e is OpError => isRecord(e) && typeof e.message === "string");
}

/** Errors under the name row and the form's drawn fields; the rest go below the form. */
export function routeErrors(errors: readonly OpError[], fieldPaths: readonly Path[]): MatchedErrors<OpError> {
  const below = fieldPaths.filter((p) => p.length > ROOT_PATH.length && p[0] === ROOT_PATH[0]);
  return matchErrors(errors, [NAME_PATH, ...below]);
}

/** Local findings as errors of the op. */
export function localOpErrors(findings: readonly { path: Path; message: string }[]): OpError[] {
  return findings.map((f) => ({ code: INVALID_INPUT, message: f.message, path: f.path }));
}

export function downstreamLines(
  preview: PreviewOutcome | null,
  featureName: (id: string) => string,
): string[] {
  return asList(preview?.downstream_errors)
    .filter(isRecord)
    .map((e) => DIALOG_TEXTS.wouldFail(featureName(String(e.feature_id ?? "")), String(e.message ?? "")));
}

// ---- the problems box --------------------------------------------------------

export interface Problem {
  ref: { feature_id?: string; role?: string; kind?: string } & Record<string, unknown>;
  reason: string;
  limit: number | null;
  limitInput: Path | null;
  message: string | null;
}

export interface ProblemBox {
  problems: Problem[];
  attempts: string[];
}

const REASON_TEXTS: Record<string, string> = {
  radius_too_large: "radius too large",
  blend_failed: "blend failed",
  corner_failed: "corner failed",
  setback_failed: "setback failed",
  draft_failed: "draft failed",
  offset_failed: "cannot move this far",
  not_removable: "cannot be removed",
  not_planar: "not planar",
  no_intersection: "not crossed by the tool",
  invalid_result: "invalid result",
};

export function reasonText(reason: string): string {
  return Object.hasOwn(REASON_TEXTS, reason) ? REASON_TEXTS[reason] : reason;
}

/** Problems from the errors' details; none when no error carries a list of them. */
export function problemBox(errors: readonly OpError[]): ProblemBox | null {
  const problems: Problem[] = [];
  const attempts: string[] = [];
  let found = false;
  for (const error of errors) {
    const details = asRecord(error.details);
    const list = asList(details.problems);
    if (list.length === 0) continue;
    found = true;
    for (const raw of list.filter(isRecord)) {
      const limitInput = asList(raw.limit_input).filter(
        (s): s is string | number => typeof s === "string" || typeof s === "number",
      );
      problems.push({
        ref: asRecord(raw.ref),
        reason: typeof raw.reason === "string" ? raw.reason : "",
        limit: typeof raw.limit === "number" && Number.isFinite(raw.limit) ? raw.limit : null,
        limitInput: Array.isArray(raw.limit_input) && limitInput.length > 0 ? limitInput : null,
        message: typeof raw.message === "string" ? raw.message : null,
      });
    }
    for (const attempt of asList(details.attempts)) if (typeof attempt === "string") attempts.push(attempt);
  }
  return found ? { problems, attempts } : null;
}

function rounded(value: number, decimals: number): string {
  return String(Number(value.toFixed(decimals)));
}

/**
 * A limit in internal units, written in the field's display unit: a draft's
 * angle in degrees, anything else in millimetres.
 */
export function limitText(problem: Pick<Problem, "reason" | "limit">): string | null {
  if (problem.limit === null) return null;
  if (problem.reason === "draft_failed") return rounded((problem.limit * 180) / Math.PI, 3) + " deg";
  return rounded(problem.limit, 4) + " mm";
}

export function problemLine(problem: Problem): string {
  const limit = limitText(problem);
  return (
    String(problem.ref.kind ?? "") +
    ": " +
    reasonText(problem.reason) +
    (limit !== null ? ", max " + limit : "")
  );
}

export function problemTitle(problem: Problem): string {
  const role = String(problem.ref.role ?? "");
  return String(problem.ref.feature_id ?? "") + "/" + role + (problem.message ? ": " + problem.message : "");
}

/** The names of the attempts: each attempt's text before its first colon. */
export function attemptNames(attempts: readonly string[]): string[] {
  return attempts.map((a) => {
    const colon = a.indexOf(":");
    return colon < 0 ? a : a.slice(0, colon);
  });
}

// ---- instance markers --------------------------------------------------------

export interface Marker {
  index: number;
  point: number[];
  pressed: boolean;
  label: string;
  tooltip: string;
}

export interface MarkerSet {
  key: "remove" | "skip";
  markers: Marker[];
}

/** Pattern previews: a marker per instance, pressed when the inputs remove or skip it. */
export function markersOf(inputs: unknown, preview: PreviewOutcome | null): MarkerSet | null {
  const record = asRecord(inputs);
  const key = Array.isArray(record.remove) ? "remove" : Array.isArray(record.skip) ? "skip" : null;
  const instances = asList(preview?.instances).filter(isRecord);
  if (key === null || instances.length === 0) return null;
  const listed = new Set(asList(record[key]).filter((n): n is number => typeof n === "number"));
  const markers = instances
    .filter((i) => typeof i.index === "number" && Array.isArray(i.point))
    .map((i) => {
      const index = i.index as number;
      const pressed = listed.has(index);
      return { index, point: i.point as number[], pressed, ...markerTexts(key, index, pressed) };
    });
  return { key, markers };
}

export function markerTexts(
  key: "remove" | "skip",
  index: number,
  pressed: boolean,
): { label: string; tooltip: string } {
  if (key === "remove")
    return {
      label: (pressed ? "Keep" : "Remove") + " piece " + index,
      tooltip:
        "Piece " + index + (pressed ? " (removed)" : "") + ": click to " + (pressed ? "keep" : "remove"),
    };
  return {
    label: (pressed ? "Restore" : "Skip") + " instance " + index,
    tooltip:
      "Instance " + index + (pressed ? " (skipped)" : "") + ": click to " + (pressed ? "restore" : "skip"),
  };
}

/** The inputs with the marker's index toggled in their list, kept ascending. */
export function toggleMarker(
  inputs: Record<string, unknown>,
  key: "remove" | "skip",
  index: number,
): Record<string, unknown> {
  const list = asList(inputs[key]).filter((n): n is number => typeof n === "number");
  const next = list.includes(index) ? list.filter((n) => n !== index) : [...list, index];
  return { ...inputs, [key]: next.sort((a, b) => a - b) };
}
