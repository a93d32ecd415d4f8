// Save as Library Part: the defaults taken from the component, the source
// fields each tag asks for, and the request the dry run and the save send.

import type { Document } from "../schema";

export const SAVE_FAMILY_TEXTS = {
  label: "Save as Library Part",
  title: (component: string) => "Save " + component + " as Library Part",
  layoutKey: "save-family",
  close: "Cancel save as library part",
  library: "Library",
  libraryHint: "this document's parts, or a company library folder shared by the team",
  thisDocument: "This document",
  company: "Company",
  folder: "Folder",
  folderLabel: "Company folder",
  noFolder: "no writable folder",
  titleField: "Title",
  titleLabel: "Family title",
  id: "Id",
  idLabel: "Family id",
  idHint: "lower case letters, digits, _ . -",
  standard: "Standard",
  standardLabel: "Standard or series",
  standardHint: "standard or catalogue series: the designation prefix",
  category: "Category",
  parameters: "Parameters",
  parametersHint: "occurrences may override them; they are the size table's columns",
  noParameters: (component: string) => component + " has no parameters of its own",
  size: "Size",
  sizeHint: "the component has no configurations: one size of the current values",
  sizeLabel: "Size name",
  source: "Source",
  sourceHint: "where the values come from (docs/standards-data.md)",
  sourceTag: "Source tag",
  checking: "Checking…",
  ready: "Ready",
  incomplete: "Incomplete",
  save: "Save",
  cancel: "Cancel",
  forReview: (title: string, branch: string) => title + " saved for review (" + branch + ")",
  saved: (title: string, path: string | null) =>
    title + " saved as library part" + (path ? " (" + path + ")" : ""),
} as const;

export const SAVE_DEBOUNCE_MS = 250;

export const SOURCE_CHOICES = [
  ["USER", "USER: typed in by me"],
  ["SPEC", "SPEC: manufacturer datasheet"],
  ["STD", "STD: purchased standard"],
  ["REF", "REF: published reference"],
  ["EST", "EST: estimate / design rule"],
] as const;
export type SourceTag = (typeof SOURCE_CHOICES)[number][0];

/** The fields each source tag asks for: the source record's key and the field's label. */
export const SOURCE_FIELDS: Record<SourceTag, readonly (readonly [string, string])[]> = {
  USER: [["author", "Author"]],
  SPEC: [
    ["url", "Datasheet URL"],
    ["date", "Retrieved (YYYY-MM-DD)"],
  ],
  STD: [
    ["standard", "Standard (with edition)"],
    ["clause", "Clause / table"],
  ],
  REF: [
    ["standard", "Standard (with edition)"],
    ["reference", "Reference"],
  ],
  EST: [["formula", "Rule / formula"]],
};

/** A family id from a name: lower case, each run of other characters one "_", none at the ends; "part" when empty. */
export function familyId(name: string): string {
  const id = name
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "_")
    .replace(/^_+|_+$/g, "");
  return id === "" ? "part" : id;
}

export interface SaveFamilyForm {
  level: "document" | "company";
  root: string;
  title: string;
  id: string;
  standard: string;
  category: string;
  expose: string[];
  sizeName: string;
  tag: SourceTag;
  source: Record<string, string>;
}

export interface ComponentFacts {
  id: string;
  name: string;
  /** The family the component was saved as before, when it was. */
  family?: { id?: string; title?: string } | null;
  parameters: { name: string; expression: string; exposed?: boolean }[];
  hasConfigurations: boolean;
}

export function initialForm(
  component: ComponentFacts,
  actor: { kind: string; id: string } | null,
): SaveFamilyForm {
  const exposed = component.parameters.filter((p) => p.exposed === true).map((p) => p.name);
  return {
    level: "document",
    root: "",
    title: component.family?.title || component.name,
    id: component.family?.id || familyId(component.name),
    standard: "",
    category: "part",
    expose: exposed.length > 0 ? exposed : component.parameters.map((p) => p.name),
    sizeName: "Default",
    tag: "USER",
    source: { author: actor ? actor.kind + ":" + actor.id : "" },
  };
}

/** The request of the dry run (and, without `dry_run`, of the save). */
export function saveFamilyParams(
  docId: string,
  component: ComponentFacts,
  form: SaveFamilyForm,
  dryRun: boolean,
): Record<string, unknown> {
  const fields = Object.fromEntries(
    SOURCE_FIELDS[form.tag].map(([key]) => [key, (form.source[key] ?? "").trim()]),
  );
  return {
    doc_id: docId,
    component: component.id,
    level: form.level,
    ...(form.level === "company" ? { root: form.root } : {}),
    family: {
      id: form.id.trim(),
      title: form.title.trim(),
      standard: form.standard.trim(),
      kind: form.category.trim(),
      sources: { main: { tag: form.tag, ...fields } },
      default_source: "main",
    },
    expose: form.expose,
    ...(component.hasConfigurations ? {} : { size_name: form.sizeName.trim() }),
    ...(dryRun ? { dry_run: true } : {}),
  };
}

/** The notice after a save: put up for review on a branch, or saved (with its path). */
export function savedText(
  title: string,
  answer: { review?: unknown; branch?: unknown; path?: unknown },
): string {
  if (typeof answer.branch === "string" && answer.branch !== "" && answer.review !== false)
    return SAVE_FAMILY_TEXTS.forReview(title, answer.branch);
  return SAVE_FAMILY_TEXTS.saved(title, typeof answer.path === "string" ? answer.path : null);
}

/** What the dialog reads of a component: its parameters, configurations and any family it was saved as. */
export function componentFacts(
  doc: Pick<Document, "components" | "parameters" | "configurations"> | null,
  componentId: string,
): ComponentFacts | null {
  const component = (doc?.components ?? []).find((c) => c.id === componentId);
  if (!component) return null;
  const family =
    component.family && typeof component.family === "object"
      ? (component.family as ComponentFacts["family"])
      : null;
  return {
    id: component.id,
    name: component.name,
    family,
    parameters: (doc?.parameters ?? [])
      .filter((p) => p.component === componentId)
      .map((p) => ({ name: p.name, expression: p.expression, exposed: p.exposed === true })),
    hasConfigurations: (doc?.configurations ?? []).some(
      (t) => t.component === componentId && (t.rows ?? []).length > 0,
    ),
  };
}

export interface CompanyRoot {
  path: string;
  label: string;
}

/** The writable company folders that report no error, from `library.levels`. */
export function companyRoots(answer: unknown): CompanyRoot[] {
  const levels = Array.isArray((answer as { levels?: unknown } | null)?.levels)
    ? ((answer as { levels: unknown[] }).levels as Record<string, unknown>[])
    : [];
  return levels
    .filter((l) => l && l.level === "company")
    .flatMap((l) => (Array.isArray(l.roots) ? (l.roots as Record<string, unknown>[]) : []))
    .filter((r) => r && r.writable === true && !r.error && typeof r.path === "string")
    .map((r) => ({
      path: r.path as string,
      label: typeof r.label === "string" ? r.label : (r.path as string),
    }));
}
