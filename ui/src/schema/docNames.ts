// Texts that op titles and feature summaries take from loosely typed JSON: scalar
// values as they read inside a line, and names looked up in the document.

import { asList, asRecord, isRecord } from "../base/json";
import type { DocumentLike } from "./types";

/** Text of a scalar as it is shown inside a title; absent values show as nothing. */
export function text(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return JSON.stringify(value);
}

function findById(list: unknown, id: unknown): Record<string, unknown> | undefined {
  return asList(list).find((item): item is Record<string, unknown> => isRecord(item) && item.id === id);
}

function nameOr(item: Record<string, unknown> | undefined, fallback: unknown): string {
  return item !== undefined && typeof item.name === "string" ? item.name : text(fallback);
}

export function featureName(doc: DocumentLike | null | undefined, id: unknown): string {
  return nameOr(findById(doc?.features, id), id);
}

export function componentName(doc: DocumentLike | null | undefined, id: unknown): string {
  return nameOr(findById(doc?.components, id), id);
}

/** An occurrence by id, else by the last element of an occurrence path, else the text given. */
export function occurrenceName(doc: DocumentLike | null | undefined, ref: unknown): string {
  const direct = findById(doc?.occurrences, ref);
  if (direct !== undefined) return nameOr(direct, ref);
  if (typeof ref === "string" && ref.includes("/")) {
    const last = ref.slice(ref.lastIndexOf("/") + 1);
    const byPath = findById(doc?.occurrences, last);
    if (byPath !== undefined) return nameOr(byPath, ref);
  }
  return text(ref);
}

export function configurationRowName(doc: DocumentLike | null | undefined, id: unknown): string {
  for (const table of asList(doc?.configurations)) {
    const row = findById(asRecord(table).rows, id);
    if (row !== undefined) return nameOr(row, id);
  }
  return text(id);
}

/** A parameter's name, prefixed by its component's name when it belongs to one. */
export function scopedName(doc: DocumentLike | null | undefined, component: unknown, name: unknown): string {
  const hasComponent = component !== undefined && component !== null && component !== "";
  return (hasComponent ? componentName(doc, component) + "." : "") + text(name);
}
