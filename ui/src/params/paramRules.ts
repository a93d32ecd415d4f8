// The parameter table's rules as plain functions: units and source kinds, range
// warnings, the step field, drafts and their local evaluation, the scopes and
// sections the dialog shows, and the ops each field sends.

import { formatInUnit, referencedNames, resolveDraft } from "../expr";
import type { ExprDocument } from "../expr";
import type { Component, Document, Parameter, ParameterSource, SourceKind } from "../schema";

export type ParameterUnit = "" | "mm" | "cm" | "m" | "in" | "deg" | "rad";

/** The units offered for a parameter; the empty unit reads "none". */
export const PARAMETER_UNITS: readonly ParameterUnit[] = ["mm", "cm", "m", "in", "deg", "rad", ""];
export const unitLabel = (unit: string) => (unit === "" ? "none" : unit);

export const SOURCE_KINDS: readonly { kind: SourceKind; description: string }[] = [
  { kind: "SPEC", description: "spec sheet / datasheet" },
  { kind: "DRAWING", description: "dimensioned drawing" },
  { kind: "RENDER", description: "measured in a render" },
  { kind: "PHOTO", description: "estimated from a photo" },
  { kind: "STD", description: "standard (ISO/DIN...)" },
  { kind: "EST", description: "estimate" },
];
/** The source choice that means none. */
export const NO_SOURCE = "—";

export const STEP_ERROR = "the step is a positive number";

/** The parameter's unit as stored: absent means "mm". */
export const unitOf = (p: Pick<Parameter, "unit">): ParameterUnit => (p.unit ?? "mm") as ParameterUnit;

/** The key of a parameter in the dialog: its component id + "." + name, or the name alone at the root. */
export const paramKey = (component: string | null | undefined, name: string) =>
  component == null ? name : component + "." + name;

export const scopeOf = (p: Pick<Parameter, "component">): string | null =>
  typeof p.component === "string" ? p.component : null;

// ---- range and step ---------------------------------------------------------------------------------------

export type RangeState = "below" | "above" | null;

/** Out of range by more than a relative hair: a value computed at a bound is not flagged. */
export function rangeState(p: Pick<Parameter, "value" | "min_value" | "max_value">): RangeState {
  const value = p.value;
  if (typeof value !== "number") return null;
  const tolerance = (bound: number) => 1e-9 * Math.max(1, Math.abs(bound));
  if (typeof p.min_value === "number" && value < p.min_value - tolerance(p.min_value)) return "below";
  if (typeof p.max_value === "number" && value > p.max_value + tolerance(p.max_value)) return "above";
  return null;
}

/** "below min 2 mm" or "above max 10 mm", or none. */
export function rangeWarning(p: Parameter): string | null {
  const state = rangeState(p);
  if (state === "below") return "below min " + formatInUnit(p.min_value as number, unitOf(p));
  if (state === "above") return "above max " + formatInUnit(p.max_value as number, unitOf(p));
  return null;
}

const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

export interface FieldError {
  code: string;
  message: string;
  path: (string | number)[];
}

/** The step field on leaving: empty is 0; anything but a finite number of at least 0 is refused. */
export function parseStep(text: string): { step: number } | { error: FieldError } {
  const trimmed = text.trim();
  if (trimmed === "") return { step: 0 };
  const step = DECIMAL.test(trimmed) ? Number(trimmed) : NaN;
  if (!Number.isFinite(step) || step < 0)
    return { error: { code: "invalid_value", message: STEP_ERROR, path: ["step"] } };
  return { step };
}

/** A parameter whose expression uses any name follows others: it cannot be a design variable. */
export const isDerived = (p: Pick<Parameter, "expression">) => referencedNames(p.expression).size > 0;

// ---- drafts -----------------------------------------------------------------------------------------------

export interface DraftValue {
  text: string;
  error: boolean;
}

// A name no parameter can have: the draft of a new row whose name is blank or taken.
const PROBE = "\u0000new";

/**
 * The local value of a typed expression: evaluated in the parameter's scope with the
 * draft (name, typed expression, unit) in place of its stored record, shown in its unit.
 */
export function draftValue(
  doc: ExprDocument,
  component: string | null,
  draft: { name: string; expression: string; unit: string },
  replaces?: string,
): DraftValue {
  const by = replaces ?? draft.name;
  // A keystroke asks twice (the preview's op, then the value cell): the last answer is kept.
  const last = lastDraft;
  if (
    last?.doc === doc &&
    last.component === component &&
    last.name === draft.name &&
    last.expression === draft.expression &&
    last.unit === draft.unit &&
    last.replaces === by
  )
    return last.value;
  const result = resolveDraft(doc, component, draft, by);
  const value = result.error
    ? { text: result.error.message, error: true }
    : { text: formatInUnit(result.q.v, draft.unit), error: false };
  lastDraft = { doc, component, ...draft, replaces: by, value };
  return value;
}

let lastDraft: {
  doc: ExprDocument;
  component: string | null;
  name: string;
  expression: string;
  unit: string;
  replaces: string;
  value: DraftValue;
} | null = null;

/** The value of the new-parameter row's draft; blank while its expression is. */
export function newRowValue(
  doc: Document,
  component: string | null,
  draft: { name: string; expression: string; unit: string },
): DraftValue | null {
  if (draft.expression.trim() === "") return null;
  const name = draft.name.trim();
  const taken = (doc.parameters ?? []).some((p) => scopeOf(p) === component && p.name === name);
  const probe = name === "" || taken ? PROBE : name;
  return draftValue(doc, component, { ...draft, name: probe }, probe);
}

/** What the value cell shows for a stored record: its value in its unit, or "—". */
export function storedValueText(p: Parameter): string {
  return typeof p.value === "number" ? formatInUnit(p.value, unitOf(p)) : NO_SOURCE;
}

// ---- scopes and sections ----------------------------------------------------------------------------------

export interface ParamSection {
  /** null for the document. */
  component: string | null;
  title: string;
  /** The table's accessible name: title + " parameters". */
  tableName: string;
  rows: Parameter[];
}

export const DOCUMENT_TITLE = "Document";

/** Components whose parameters the page may edit: those that are not linked from another file. */
export const editableComponents = (doc: Pick<Document, "components">): Component[] =>
  (doc.components ?? []).filter((c) => c.source == null);

/** Scopes the new-parameter row offers: the document, and with name scopes every component not linked. */
export function newParameterScopes(doc: Pick<Document, "components" | "name_scopes">): (Component | null)[] {
  const scoped = (doc.name_scopes ?? 2) >= 2;
  return [null, ...(scoped ? editableComponents(doc) : [])];
}

/** The new row's scope at start: the requested component, else the active one, when offered. */
export function defaultNewScope(
  doc: Pick<Document, "components" | "name_scopes">,
  requested: string | null,
  active: string | null,
): string | null {
  const offered = new Set(newParameterScopes(doc).map((c) => c?.id ?? null));
  for (const candidate of [requested, active])
    if (candidate !== null && offered.has(candidate)) return candidate;
  return null;
}

export const matchesFilter = (p: Parameter, filter: string) => {
  const text = filter.trim().toLowerCase();
  return text === "" || p.name.toLowerCase().includes(text) || (p.comment ?? "").toLowerCase().includes(text);
};

/**
 * One section per scope: the document, then components with parameters (and the
 * new row's scope even when empty); only the requested component when one was given.
 */
export function paramSections(
  doc: Pick<Document, "parameters" | "components">,
  options: { only: string | null; newScope: string | null; filter: string },
): ParamSection[] {
  const byScope = new Map<string | null, Parameter[]>();
  for (const p of doc.parameters ?? []) {
    const scope = scopeOf(p);
    const list = byScope.get(scope);
    if (list) list.push(p);
    else byScope.set(scope, [p]);
  }
  const components = new Map((doc.components ?? []).map((c) => [c.id, c]));
  const section = (component: string | null): ParamSection => {
    const title = component === null ? DOCUMENT_TITLE : (components.get(component)?.name ?? component);
    return {
      component,
      title,
      tableName: title + " parameters",
      rows: (byScope.get(component) ?? []).filter((p) => matchesFilter(p, options.filter)),
    };
  };
  if (options.only !== null) return [section(options.only)];
  const scopes: (string | null)[] = [null];
  for (const c of doc.components ?? []) if (byScope.has(c.id) || c.id === options.newScope) scopes.push(c.id);
  for (const scope of byScope.keys()) if (scope !== null && !scopes.includes(scope)) scopes.push(scope);
  return scopes.map(section);
}

// ---- ops --------------------------------------------------------------------------------------------------

export type ParamOp = { op: string; [key: string]: unknown };

/** `param.set` of one parameter with the given changes. */
export function paramSetOp(
  p: Pick<Parameter, "name" | "component">,
  changes: Record<string, unknown>,
): ParamOp {
  const scope = scopeOf(p);
  return { op: "param.set", name: p.name, ...(scope === null ? {} : { component: scope }), ...changes };
}

export function paramExposedOp(p: Pick<Parameter, "name" | "component">, exposed: boolean): ParamOp {
  return { op: "param.set_exposed", name: p.name, component: scopeOf(p), exposed };
}

export function paramDeleteOp(p: Pick<Parameter, "name" | "component">): ParamOp {
  return { op: "param.delete", name: p.name, component: scopeOf(p) };
}

/** A source kind keeps the current note; "—" clears the source. */
export function sourceChange(kind: string, note: string): Record<string, unknown> {
  return kind === NO_SOURCE ? { clear_source: true } : { source: { kind, text: note } };
}

export interface NewParameter {
  scope: string | null;
  name: string;
  expression: string;
  unit: ParameterUnit;
  exposed: boolean;
  sourceKind: string;
  sourceNote: string;
  comment: string;
}

export const emptyNewParameter = (scope: string | null): NewParameter => ({
  scope,
  name: "",
  expression: "",
  unit: "mm",
  exposed: false,
  sourceKind: NO_SOURCE,
  sourceNote: "",
  comment: "",
});

export const canAdd = (row: NewParameter) => row.name.trim() !== "" && row.expression.trim() !== "";

export function paramCreateOp(row: NewParameter): ParamOp {
  const source: ParameterSource | null =
    row.sourceKind === NO_SOURCE ? null : { kind: row.sourceKind as SourceKind, text: row.sourceNote };
  return {
    op: "param.create",
    name: row.name.trim(),
    expression: row.expression.trim(),
    unit: row.unit,
    ...(source ? { source } : {}),
    comment: row.comment,
    ...(row.scope === null ? {} : { component: row.scope }),
    ...(row.exposed ? { exposed: true } : {}),
  };
}

/** Where the new row shows an error: under the name, under the expression, or below the row. */
export function newRowErrorPlace(error: { path?: unknown[] }): "name" | "expression" | "row" {
  const head = error.path?.[0];
  return head === "name" ? "name" : head === "expression" ? "expression" : "row";
}

/** The source as the read-only row shows it: kind + (" · " + note). */
export function sourceText(source: Parameter["source"]): string {
  if (!source) return "";
  return source.kind + (source.text ? " · " + source.text : "");
}

/**
 * The preview of a typed expression: none when it equals the stored one, is blank
 * or does not evaluate here; otherwise `param.set` with it.
 */
export function expressionPreviewOp(doc: ExprDocument, p: Parameter, text: string): ParamOp | null {
  if (text === p.expression || text.trim() === "") return null;
  const local = draftValue(doc, scopeOf(p), { name: p.name, expression: text, unit: unitOf(p) });
  return local.error ? null : paramSetOp(p, { expression: text });
}
