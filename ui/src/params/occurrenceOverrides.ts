// An occurrence's overrides and configuration as plain data: the rows the
// properties dialog shows, their evaluation in the parent's scope, the
// configuration choices, and the one op that carries every change.

import { documentScope, evaluateExpression, formatInUnit, formatNumber, resolveDraft } from "../expr";
import type { Component, Document, Occurrence, Parameter } from "../schema";
import { componentById, pathLabels } from "../store";
import { unitOf } from "./paramRules";
import { tableOf, rowsOf } from "./configurationCells";

export const OCCURRENCE_TEXTS = {
  configuration: "Configuration",
  componentDefault: "Component default",
  linkedDefault: "Linked file default",
  linkedHint: "a configuration (size) of the linked file",
  idHint: "a configuration id of the linked file (empty: its active one)",
  newOverride: "New override name",
  newOverrideHint: "an exposed document parameter of the linked file",
  resetTip: "Reset to the configuration / component default",
  cancel: "Cancel occurrence properties",
  noExposed: (component: string) =>
    component +
    " exposes no parameters. Mark parameters of the component as exposed in the parameter table to override them here.",
} as const;

export type OccurrenceOp = { op: "occurrence.set_parameters"; [key: string]: unknown };

const overridesOf = (occurrence: Occurrence): Record<string, string> => {
  const value = occurrence.parameters;
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  return Object.fromEntries(
    Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === "string"),
  );
};

export const storedOverrides = overridesOf;
export const storedConfiguration = (occurrence: Occurrence): string | null =>
  typeof occurrence.configuration === "string" && occurrence.configuration !== ""
    ? occurrence.configuration
    : null;

/**
 * The op of the dialog's fields: overrides typed and different from the stored ones
 * are set, stored ones emptied become null, the configuration goes when it changed;
 * nothing changed gives none.
 */
export function occurrenceOp(
  occurrence: Occurrence,
  fields: Readonly<Record<string, string>>,
  configuration: string | null,
): OccurrenceOp | null {
  const stored = overridesOf(occurrence);
  const parameters: Record<string, string | null> = {};
  for (const [name, text] of Object.entries(fields)) {
    const trimmed = text.trim();
    if (trimmed !== "" && trimmed !== stored[name]) parameters[name] = trimmed;
    else if (trimmed === "" && name in stored) parameters[name] = null;
  }
  const configurationChanged = configuration !== storedConfiguration(occurrence);
  if (Object.keys(parameters).length === 0 && !configurationChanged) return null;
  return {
    op: "occurrence.set_parameters",
    occurrence_id: occurrence.id,
    parameters,
    ...(configurationChanged ? { configuration } : {}),
  };
}

/** The path's names joined by " ▸ " from the document's name (or "Root"). */
export function pathText(doc: Document, path: string): string {
  return pathLabels(doc, path, doc.name?.trim() ? doc.name : "Root").join(" ▸ ");
}

export interface OverrideRow {
  name: string;
  /** The component's parameter, for a component of this document. */
  parameter: Parameter | null;
}

/** Exposed parameters of a component of this document; for a linked one, the overrides set so far. */
export function overrideRows(
  doc: Document,
  occurrence: Occurrence,
  component: Component | null,
): OverrideRow[] {
  if (component?.source != null)
    return Object.keys(overridesOf(occurrence)).map((name) => ({ name, parameter: null }));
  return (doc.parameters ?? [])
    .filter((p) => p.component === occurrence.component_id && p.exposed === true)
    .map((p) => ({ name: p.name, parameter: p }));
}

export interface OverrideNote {
  text: string;
  error: boolean;
}

/**
 * The line under an override: the default ("default " + value) while untyped, else
 * the typed text's evaluation in the scope of the occurrence's parent component.
 */
export function overrideNote(
  doc: Document,
  occurrence: Occurrence,
  row: OverrideRow,
  text: string,
): OverrideNote | null {
  const parent = typeof occurrence.parent_component === "string" ? occurrence.parent_component : null;
  const typed = text.trim();
  if (typed === "") {
    const p = row.parameter;
    return p && typeof p.value === "number"
      ? { text: "default " + formatInUnit(p.value, unitOf(p)), error: false }
      : null;
  }
  try {
    if (row.parameter) {
      // The override is read in the parameter's unit, as the component reads it.
      const result = resolveDraft(doc, parent, {
        name: "\u0000override",
        expression: typed,
        unit: unitOf(row.parameter),
      });
      if (result.error) throw result.error;
      return { text: "= " + formatInUnit(result.q.v, unitOf(row.parameter)), error: false };
    }
    const q = evaluateExpression(typed, documentScope(doc, parent));
    return { text: "= " + formatNumber(q.v), error: false };
  } catch (error) {
    return { text: (error as Error).message, error: true };
  }
}

export interface ConfigurationChoice {
  /** The configuration id, or null for the default. */
  id: string | null;
  label: string;
  description?: string;
}

/** The component's own table: "Component default" (+ the active row) and its rows; none without rows. */
export function ownConfigurationChoices(doc: Document, componentId: string): ConfigurationChoice[] {
  const table = tableOf(doc, componentId);
  const rows = rowsOf(table);
  if (rows.length === 0) return [];
  const active = rows.find((r) => r.id === table.active);
  return [
    { id: null, label: OCCURRENCE_TEXTS.componentDefault + (active ? " (" + active.name + ")" : "") },
    ...rows.map((r) => ({ id: r.id, label: r.name })),
  ];
}

export interface LinkedConfigurations {
  rows: { id: string; name: string; designation?: string; description?: string }[];
  active: string | null;
}

/** Reads a `component.configurations` answer; anything else is no answer. */
export function readLinkedConfigurations(answer: unknown): LinkedConfigurations | null {
  if (typeof answer !== "object" || answer === null) return null;
  const { rows, active } = answer as { rows?: unknown; active?: unknown };
  if (!Array.isArray(rows)) return null;
  const list = rows.flatMap((r) => {
    if (typeof r !== "object" || r === null) return [];
    const { id, name, designation, description } = r as Record<string, unknown>;
    if (typeof id !== "string") return [];
    return [
      {
        id,
        name: typeof name === "string" ? name : id,
        ...(typeof designation === "string" ? { designation } : {}),
        ...(typeof description === "string" ? { description } : {}),
      },
    ];
  });
  return { rows: list, active: typeof active === "string" ? active : null };
}

/** The linked file's choices: "Linked file default" (+ the active one) and its rows, designations as descriptions. */
export function linkedConfigurationChoices(linked: LinkedConfigurations): ConfigurationChoice[] {
  const active = linked.rows.find((r) => r.id === linked.active);
  return [
    { id: null, label: OCCURRENCE_TEXTS.linkedDefault + (active ? " (" + active.name + ")" : "") },
    ...linked.rows.map((r) => ({
      id: r.id,
      label: r.name,
      ...(r.designation && r.designation !== r.name ? { description: r.designation } : {}),
    })),
  ];
}

export function occurrenceTitles(doc: Document, occurrence: Occurrence): { label: string; title: string } {
  const component = componentById(doc, occurrence.component_id);
  return {
    label: occurrence.name + " properties",
    title: occurrence.name + " (" + (component?.name ?? occurrence.component_id) + ")",
  };
}
