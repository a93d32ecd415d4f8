// The configuration table of one scope as plain data: its columns and their
// headers, the options of the column adders, and the op each cell sends.

import {
  featureName,
  type ConfigurationRow,
  type ConfigurationTable,
  type Document,
  type Feature,
} from "../schema";
import { editableComponents } from "./paramRules";
import { asRecord } from "../base/json";

export type ColumnKind = "parameters" | "features" | "materials" | "properties" | "occurrences";
export const COLUMN_KINDS: readonly ColumnKind[] = [
  "parameters",
  "features",
  "materials",
  "properties",
  "occurrences",
];

export type ConfigurationOp = { op: string; [key: string]: unknown };

export const CONFIGURATION_TEXTS = {
  title: "Configurations",
  scopeLabel: "Configurations of",
  close: "Close configurations",
  table: "Configuration table",
  activeGroup: "Active configuration",
  nameColumn: "Configuration",
  activeColumn: "Active",
  empty: "No configurations yet. Add one below; its cells start from the current values.",
  none: "No configuration (plain parameter values and feature flags)",
  newHeading: "New configuration",
  add: "Add configuration",
  columnsHeading: "Columns",
  addParameter: "Add parameter column",
  addSuppression: "Add suppression column",
  addMaterial: "Add material column",
  newProperty: "New property column",
  propertyPlaceholder: "property, e.g. designation",
  addProperty: "Add property column",
  addComponent: "Add component column",
  featureOwn: "Feature's own",
  browseTip: "Material browser",
} as const;

/** The document (its name + " (document)") and every component that is not linked. */
export function configurationScopes(
  doc: Pick<Document, "name" | "components">,
): { id: string | null; label: string }[] {
  const name = doc.name?.trim() ? doc.name : "Document";
  return [
    { id: null, label: name + " (document)" },
    ...editableComponents(doc).map((c) => ({ id: c.id, label: c.name })),
  ];
}

const EMPTY_TABLE: ConfigurationTable = { component: null, active: null, rows: [] };

export function tableOf(doc: Pick<Document, "configurations">, scope: string | null): ConfigurationTable {
  return (
    (doc.configurations ?? []).find((t) => (t.component ?? null) === scope) ?? {
      ...EMPTY_TABLE,
      component: scope,
    }
  );
}

const texts = (value: unknown): string[] =>
  Array.isArray(value) ? value.filter((v): v is string => typeof v === "string") : [];

export const columnsOf = (table: ConfigurationTable, kind: ColumnKind): string[] => texts(table[kind]);
export const rowsOf = (table: ConfigurationTable): ConfigurationRow[] => table.rows ?? [];

export interface Column {
  kind: ColumnKind;
  /** The parameter, feature, property or occurrence the column is for. */
  key: string;
  header: string;
}

type NamesDoc = Pick<Document, "features" | "occurrences">;

/** An occurrence's name by its id, the id itself when there is none. */
export const occurrenceName = (doc: NamesDoc, id: string) =>
  (doc.occurrences ?? []).find((o) => o.id === id)?.name ?? id;

/** The table's columns after "Configuration" and "Active", in kind order. */
export function tableColumns(doc: NamesDoc, table: ConfigurationTable): Column[] {
  const headers: Record<ColumnKind, (key: string) => string> = {
    parameters: (key) => key,
    features: (key) => "Suppress " + featureName(doc, key),
    materials: (key) => "Material " + featureName(doc, key),
    properties: (key) => key,
    occurrences: (key) => "Include " + occurrenceName(doc, key),
  };
  return COLUMN_KINDS.flatMap((kind) =>
    columnsOf(table, kind).map((key) => ({ kind, key, header: headers[kind](key) })),
  );
}

// ---- what the cells show ----------------------------------------------------------------------------------

/** A parameter cell's text: the row's expression, else the parameter's current one. */
export function valueText(
  doc: Pick<Document, "parameters">,
  scope: string | null,
  row: ConfigurationRow,
  name: string,
): string {
  const own = asRecord(row.values)[name];
  if (typeof own === "string") return own;
  const p = (doc.parameters ?? []).find((q) => (q.component ?? null) === scope && q.name === name);
  return p?.expression ?? "";
}

export const isSuppressed = (row: ConfigurationRow, featureId: string) =>
  texts(row.suppressed).includes(featureId);

export function materialOf(row: ConfigurationRow, featureId: string): string | null {
  const key = asRecord(row.materials)[featureId];
  return typeof key === "string" ? key : null;
}

export function propertyText(row: ConfigurationRow, name: string): string {
  const text = asRecord(row.properties)[name];
  return typeof text === "string" ? text : "";
}

export const isIncluded = (row: ConfigurationRow, occurrenceId: string) =>
  !texts(row.suppressed_occurrences).includes(occurrenceId);

// ---- ops --------------------------------------------------------------------------------------------------

const edit = (row: ConfigurationRow, change: Record<string, unknown>): ConfigurationOp => ({
  op: "configuration.edit",
  configuration_id: row.id,
  ...change,
});

/** A parameter cell: the typed expression, or null for an emptied cell. */
export const valueOp = (row: ConfigurationRow, name: string, text: string) =>
  edit(row, { values: { [name]: text.trim() === "" ? null : text.trim() } });

export const renameOp = (row: ConfigurationRow, name: string) => edit(row, { name: name.trim() });

export const suppressOp = (row: ConfigurationRow, featureId: string, suppressed: boolean) =>
  edit(row, { suppressed: { [featureId]: suppressed } });

export const materialOp = (row: ConfigurationRow, featureId: string, key: string | null) =>
  edit(row, { materials: { [featureId]: key } });

export const propertyOp = (row: ConfigurationRow, name: string, text: string) =>
  edit(row, { properties: { [name]: text.trim() === "" ? null : text } });

/** An unticked occurrence joins the row's suppressed occurrences; a ticked one leaves them. */
export function includeOp(row: ConfigurationRow, occurrenceId: string, included: boolean): ConfigurationOp {
  const rest = texts(row.suppressed_occurrences).filter((id) => id !== occurrenceId);
  return edit(row, { suppressed_occurrences: included ? rest : [...rest, occurrenceId] });
}

export const createOp = (scope: string | null, name: string): ConfigurationOp => ({
  op: "configuration.create",
  name: name.trim(),
  component: scope,
});

/** Activates a row; none names the scope it clears. */
export const activateOp = (scope: string | null, rowId: string | null): ConfigurationOp =>
  rowId === null
    ? { op: "configuration.activate", configuration_id: null, component: scope }
    : { op: "configuration.activate", configuration_id: rowId };

export const deleteOp = (row: ConfigurationRow): ConfigurationOp => ({
  op: "configuration.delete",
  configuration_id: row.id,
  cascade: true,
});

/** `configuration.set_columns` with the full new list of one kind. */
export function addColumnOp(table: ConfigurationTable, kind: ColumnKind, key: string): ConfigurationOp {
  return {
    op: "configuration.set_columns",
    component: table.component ?? null,
    [kind]: [...columnsOf(table, kind), key],
  };
}

// ---- the column adders' options ---------------------------------------------------------------------------

export interface AdderOption {
  id: string;
  label: string;
  description?: string;
}

type AdderDoc = Pick<Document, "parameters" | "features" | "occurrences">;

const isSketch = (f: Feature) => f.inputs.type === "sketch" || f.inputs.type === "sketch3d";

export function parameterOptions(doc: AdderDoc, table: ConfigurationTable): AdderOption[] {
  const taken = new Set(columnsOf(table, "parameters"));
  const scope = table.component ?? null;
  return (doc.parameters ?? [])
    .filter((p) => (p.component ?? null) === scope && !taken.has(p.name))
    .map((p) => ({ id: p.name, label: p.name, description: p.expression }));
}

/** The scope's features other than sketches, not yet columns of the kind. */
export function featureOptions(
  doc: AdderDoc,
  table: ConfigurationTable,
  kind: "features" | "materials",
): AdderOption[] {
  const taken = new Set(columnsOf(table, kind));
  const scope = table.component ?? null;
  return (doc.features ?? [])
    .filter((f) => (f.component ?? null) === scope && !isSketch(f) && !taken.has(f.id))
    .map((f) => ({ id: f.id, label: f.name }));
}

/** The scope's child occurrences not yet columns. */
export function occurrenceOptions(doc: AdderDoc, table: ConfigurationTable): AdderOption[] {
  const taken = new Set(columnsOf(table, "occurrences"));
  const scope = table.component ?? null;
  return (doc.occurrences ?? [])
    .filter((o) => (o.parent_component ?? null) === scope && !taken.has(o.id))
    .map((o) => ({ id: o.id, label: o.name }));
}

export const canAddProperty = (table: ConfigurationTable, name: string) =>
  name.trim() !== "" && !columnsOf(table, "properties").includes(name.trim());
