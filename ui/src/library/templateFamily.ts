// Families defined by a component document: the description the backend gives,
// the dry run of an insertion with only the parameters typed differently, and
// how origins and table values read.

import { asList, asRecord, asText } from "../base/json";
import { PARTS_TEXTS, type Family } from "./standardParts";

export interface ExposedParameter {
  name: string;
  expression: string;
  unit: string;
  comment: string;
}

export interface Described {
  modes: string[];
  exposed: ExposedParameter[];
  defaultSize: string;
  sizeRows: { name: string; designation: string }[];
  rows: { id: string; name: string; cells: Record<string, unknown> }[];
  columns: { name: string; unit: string; exposed: boolean }[];
  problems: string[];
}

export function describedFamily(raw: unknown): Described {
  const a = asRecord(raw);
  return {
    modes: asList(a.insert_modes).filter((m): m is string => typeof m === "string"),
    exposed: asList(a.exposed).map((e) => {
      const r = asRecord(e);
      return {
        name: asText(r.name),
        expression: asText(r.expression),
        unit: asText(r.unit),
        comment: asText(r.comment),
      };
    }),
    defaultSize: asText(a.default_size),
    sizeRows: asList(a.size_rows).map((s) => ({
      name: asText(asRecord(s).name),
      designation: asText(asRecord(s).designation),
    })),
    rows: asList(a.rows).map((r) => ({
      id: asText(asRecord(r).id) || asText(asRecord(r).name),
      name: asText(asRecord(r).name),
      cells: asRecord(asRecord(r).cells),
    })),
    columns: asList(a.columns).map((c) => ({
      name: asText(asRecord(c).name),
      unit: asText(asRecord(c).unit),
      exposed: asRecord(c).exposed === true,
    })),
    problems: asList(a.problems).map((p) => (typeof p === "string" ? p : asText(asRecord(p).message))),
  };
}

/** The insertion's dry run; only expressions typed differently from the parameter's own go along. */
export function insertParams(
  docId: string,
  family: string,
  size: string,
  mode: string,
  exposed: readonly ExposedParameter[],
  typed: Record<string, string>,
): Record<string, unknown> {
  const overrides = Object.fromEntries(
    exposed
      .filter(
        (p) => typed[p.name] !== undefined && typed[p.name].trim() !== "" && typed[p.name] !== p.expression,
      )
      .map((p) => [p.name, typed[p.name].trim()]),
  );
  return {
    doc_id: docId,
    part: family,
    size,
    mode,
    dry_run: true,
    ...(Object.keys(overrides).length > 0 ? { parameters: overrides } : {}),
  };
}

/** Where a family comes from: a component of this document, a library path, or the standards tables. */
export function templateOrigin(family: Pick<Family, "level" | "origin">): string {
  if (family.level === "document" && family.origin !== "") return PARTS_TEXTS.componentOrigin(family.origin);
  return family.origin !== "" ? family.origin : PARTS_TEXTS.generated;
}

/** A table cell: its number with 4 decimals and the unit, else its expression, else its text. */
export function valueText(cell: Record<string, unknown>, unit: string): string {
  if (typeof cell.value === "number") return cell.value.toFixed(4) + (unit ? " " + unit : "");
  if (typeof cell.expression === "string") return cell.expression;
  return asText(cell.text);
}
