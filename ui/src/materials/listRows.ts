/**
 * The rows of `materials.list` read into their declared shape where they come in: the list,
 * its search and its badges then never meet a name that is an object or aliases that are a
 * number. A field of the wrong kind is left out (or read as the kind it should be where that is
 * plain); a row without a usable id is dropped, as nothing could be done with it.
 */
import { asList, asNumber, asRecord, isRecord, asText } from "../base/json";
import { scopeOf } from "./ids";
import type { Designation, Drift, MaterialRow, MaterialScope } from "./types";

const SCOPES: readonly MaterialScope[] = ["builtin", "user", "doc"];
const DRIFTS: readonly Drift[] = ["same", "changed", "missing"];
const COLOUR = /^#[0-9a-f]{6}$/i;

const texts = (value: unknown): string[] => asList(value).filter((v): v is string => typeof v === "string");

/** A category path: a list of names, or one text with "/" between them. */
function category(value: unknown): string[] | undefined {
  if (Array.isArray(value)) return texts(value);
  if (typeof value !== "string") return undefined;
  const parts = value
    .split("/")
    .map((p) => p.trim())
    .filter(Boolean);
  return parts.length > 0 ? parts : undefined;
}

function designations(value: unknown): Designation[] | undefined {
  if (!Array.isArray(value)) return undefined;
  return value.filter(isRecord).flatMap((d) => {
    const system = asText(d.system, undefined);
    const code = asText(d.value, undefined);
    return system !== undefined && code !== undefined ? [{ system, value: code }] : [];
  });
}

function values(value: unknown): Record<string, number> | undefined {
  if (!isRecord(value)) return undefined;
  const out: Record<string, number> = {};
  for (const [key, v] of Object.entries(value)) {
    const n = asNumber(v, undefined);
    if (n !== undefined) out[key] = n;
  }
  return out;
}

/** One row as the list shows it, or null when it has no id the page can use. */
export function readMaterialRow(raw: unknown): MaterialRow | null {
  const r = asRecord(raw);
  const id = asText(r.id, undefined);
  if (!id) return null;
  const scope = SCOPES.find((s) => s === r.scope) ?? scopeOf(id);
  if (scope === null) return null;
  const row: MaterialRow = { id, name: asText(r.name, undefined) || id, scope };
  const set = <K extends keyof MaterialRow>(key: K, value: MaterialRow[K] | undefined) => {
    if (value !== undefined) row[key] = value;
  };
  set("full_designation", asText(r.full_designation, undefined));
  set("category", category(r.category));
  set(
    "color",
    asText(r.color, undefined) !== undefined && COLOUR.test(r.color as string)
      ? (r.color as string)
      : undefined,
  );
  set("density", r.density === null ? null : asNumber(r.density, undefined));
  set("values", values(r.values));
  set("fea", typeof r.fea === "boolean" ? r.fea : undefined);
  set("in_document", typeof r.in_document === "boolean" ? r.in_document : undefined);
  set(
    "drift",
    DRIFTS.find((d) => d === r.drift),
  );
  set(
    "aliases",
    typeof r.aliases === "string" ? [r.aliases] : Array.isArray(r.aliases) ? texts(r.aliases) : undefined,
  );
  set("designations", designations(r.designations));
  set("condition", asText(r.condition, undefined));
  return row;
}

export interface MaterialList {
  rows: MaterialRow[];
  /** [file, problem] of the unreadable files of the user's library. */
  libraryProblems: [string, string][];
}

/** The `materials.list` answer: its readable rows and the library's problems as texts. */
export function readMaterialList(answer: unknown): MaterialList {
  const a = asRecord(answer);
  const rows = asList(a.materials).flatMap((raw) => {
    const row = readMaterialRow(raw);
    return row ? [row] : [];
  });
  const libraryProblems = Object.entries(asRecord(a.user_library_problems)).map(
    ([file, problem]): [string, string] => [
      file,
      typeof problem === "string" ? problem : JSON.stringify(problem),
    ],
  );
  return { rows, libraryProblems };
}
