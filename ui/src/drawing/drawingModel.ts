// Drawings as the document keeps them, and the rules that turn what a person
// does into document operations: creating and editing a drawing, the sheet
// dialog's standards, revisions, the dimension types tried, and the texts the
// workspace shows.
import { SHEET_TOOLS, type SheetTool } from "./sheetTools";
import { nextRevision } from "./symbols";
import type { Layout } from "./sheetGeometry";

export type Op = { op: string; [key: string]: unknown };

export interface Sheet {
  size: string;
  orientation: "landscape" | "portrait";
  scale: string;
  projection: "first_angle" | "third_angle";
  standard: "iso" | "asme";
}

export interface DrawingView {
  id: string;
  kind: "base" | "projected" | "section" | "detail" | "flat_pattern";
  label?: string;
  scale?: string | null;
  position?: [number, number] | null;
  [key: string]: unknown;
}

export interface DrawingAnnotation {
  id: string;
  kind: string;
  [key: string]: unknown;
}

export interface Drawing {
  id: string;
  name: string;
  sheet?: Partial<Sheet>;
  title_block?: { template?: string; fields?: Record<string, string> };
  views?: DrawingView[];
  annotations?: DrawingAnnotation[];
  parts_list?: unknown;
}

export const DRAWING_TEXTS = {
  workspace: "Drawing workspace",
  panel: "Drawings panel",
  editor: "Sheet editor",
  heading: "Drawings",
  empty: "No drawings yet: New Drawing in the toolbar.",
  deleteDrawing: "Delete drawing",
  selectHint:
    "Click a view or annotation to select it, drag views to move them; wheel zooms, Shift-drag pans",
  rendering: "Rendering the drawing",
  done: "Done",
  doneTip: "Escape",
  placeNote: "Place note",
  noteText: "Note text",
  notePlaceholder: "Note text, Enter to place",
  place: "Place",
  noFit: "No dimension fits these elements in this view",
  problems: "Problems",
  exported: (path: string) => "Exported " + path,
  exportFailed: (error: string) => "Export failed: " + error,
  newTitle: "New drawing",
  sheetTitle: "Sheet",
  defaultName: "Drawing",
  noSheetMetal: "The model has no sheet-metal body.",
  holeTable: "Every hole the view shows end-on is listed, tagged per size, measured from the origin.",
  firstIssue: "First issue",
} as const;

// ---- sheets and the sheet dialog -----------------------------------------------------------------

export const SIZES = [
  "A4",
  "A3",
  "A2",
  "A1",
  "A0",
  "ANSI_A",
  "ANSI_B",
  "ANSI_C",
  "ANSI_D",
  "ANSI_E",
] as const;

export const STANDARDS = [
  ["iso", "ISO (A3, first angle, ISO 7200)"],
  ["asme", "ASME (ANSI B, third angle, Y14.1)"],
] as const;

export const PROJECTIONS = [
  ["first_angle", "first angle (ISO)"],
  ["third_angle", "third angle (ASME)"],
] as const;

export const ORIENTATIONS = ["front", "back", "top", "bottom", "left", "right", "iso", "iso_back"] as const;
const ISOMETRIC = new Set(["iso", "iso_back"]);

export const TITLE_FIELDS = [
  ["title", "Title"],
  ["drawing_number", "Drawing number"],
  ["revision", "Revision"],
  ["company", "Company"],
  ["drawn_by", "Drawn by"],
  ["checked_by", "Checked by"],
  ["approved_by", "Approved by"],
  ["material", "Material (empty: from the model)"],
  ["general_tolerances", "General tolerances"],
] as const;

export interface SheetForm {
  name: string;
  sheet: Sheet;
  template: string;
  fields: Record<string, string>;
  /** A new drawing's base view orientation, or "none". */
  baseView: string;
  projected: boolean;
}

const STANDARD_SHEETS = {
  iso: { size: "A3", projection: "first_angle", template: "iso7200" },
  asme: { size: "ANSI_B", projection: "third_angle", template: "asme_y14_1" },
} as const;

export function newSheetForm(documentName: string | null | undefined): SheetForm {
  return {
    name: documentName?.trim() || DRAWING_TEXTS.defaultName,
    sheet: { size: "A3", orientation: "landscape", scale: "1:1", projection: "first_angle", standard: "iso" },
    template: "iso7200",
    fields: {},
    baseView: "front",
    projected: true,
  };
}

export function sheetFormOf(drawing: Drawing): SheetForm {
  const sheet = drawing.sheet ?? {};
  return {
    name: drawing.name,
    sheet: {
      size: sheet.size ?? "A3",
      orientation: sheet.orientation ?? "landscape",
      scale: sheet.scale ?? "1:1",
      projection: sheet.projection ?? "first_angle",
      standard: sheet.standard ?? "iso",
    },
    template: drawing.title_block?.template ?? "iso7200",
    fields: { ...(drawing.title_block?.fields ?? {}) },
    baseView: "none",
    projected: false,
  };
}

/** Choosing a standard sets its sheet size, projection and title block. */
export function withStandard(form: SheetForm, standard: Sheet["standard"]): SheetForm {
  const given = STANDARD_SHEETS[standard];
  return {
    ...form,
    sheet: { ...form.sheet, standard, size: given.size, projection: given.projection },
    template: given.template,
  };
}

export function newDrawingId(random: () => number = Math.random): string {
  let hex = "";
  for (let i = 0; i < 8; i++) hex += Math.floor(random() * 16).toString(16);
  return "dwg-" + hex;
}

/** The operations that make a drawing: the drawing, its base view and the three projected views of it. */
export function createOps(id: string, form: SheetForm): Op[] {
  const ops: Op[] = [
    {
      op: "drawing.create",
      drawing_id: id,
      name: form.name,
      sheet: form.sheet,
      template: form.sheet.standard === "asme" ? "asme" : "iso",
      title_block: { template: form.template, fields: form.fields },
    },
  ];
  if (form.baseView === "none") return ops;
  const base = id + "-base";
  ops.push({
    op: "drawing.add_view",
    drawing_id: id,
    view: { id: base, kind: "base", orientation: form.baseView, position: null },
  });
  if (!form.projected || ISOMETRIC.has(form.baseView)) return ops;
  for (const direction of ["right", "below", "below_right"])
    ops.push({
      op: "drawing.add_view",
      drawing_id: id,
      view: {
        id: base + "-" + direction,
        kind: "projected",
        parent: base,
        direction,
        position: null,
        ...(direction === "below_right" ? { scale: null } : {}),
      },
    });
  return ops;
}

/** The sheet dialog's OK: the name and sheet, the title template when it changed and only the changed fields. */
export function editOp(drawing: Drawing, form: SheetForm): Op {
  const before = sheetFormOf(drawing);
  const changed: Record<string, string> = {};
  for (const [key, value] of Object.entries(form.fields))
    if ((before.fields[key] ?? "") !== value) changed[key] = value;
  return {
    op: "drawing.edit",
    drawing_id: drawing.id,
    name: form.name,
    sheet: form.sheet,
    ...(form.template !== before.template ? { title_template: form.template } : {}),
    ...(Object.keys(changed).length > 0 ? { title_fields: changed } : {}),
  };
}

/** Today's date in UTC as a revision row writes it. */
export function todayUtc(now: Date = new Date()): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return now.getUTCFullYear() + "-" + two(now.getUTCMonth() + 1) + "-" + two(now.getUTCDate());
}

export interface RevisionRow {
  rev: string;
  description: string;
  zone?: string;
  date: string;
  approved?: string;
}

/** A new revision: a row after the last in the revision table, or the table with its first issue. */
export function revisionOp(
  drawing: Drawing,
  now: Date = new Date(),
  newId = "rev-table",
): { op: Op; id: string } {
  const date = todayUtc(now);
  const table = (drawing.annotations ?? []).find((a) => a.kind === "revision_table");
  if (table) {
    const rows = (Array.isArray(table.rows) ? table.rows : []) as RevisionRow[];
    const rev = nextRevision(rows.length > 0 ? rows[rows.length - 1].rev : null);
    return {
      id: table.id,
      op: {
        op: "drawing.edit_annotation",
        drawing_id: drawing.id,
        annotation_id: table.id,
        set: { rows: [...rows, { rev, description: "", date }] },
      },
    };
  }
  return {
    id: newId,
    op: {
      op: "drawing.add_annotation",
      drawing_id: drawing.id,
      item: {
        id: newId,
        kind: "revision_table",
        rows: [{ rev: "A", description: DRAWING_TEXTS.firstIssue, date }],
      },
    },
  };
}

// ---- dimensions ---------------------------------------------------------------------------------

export type DimensionType = "auto" | "linear" | "aligned" | "angular" | "radial" | "diameter";

export const DIMENSION_TYPES = [
  ["auto", "Auto"],
  ["linear", "Linear"],
  ["aligned", "Aligned"],
  ["angular", "Angular"],
  ["radial", "Radius"],
  ["diameter", "Diameter"],
] as const;

/** The types a new dimension tries, in order, until the backend lays one out without error. */
export function dimensionCandidates(
  type: DimensionType,
  picks: readonly { kind: string }[],
): DimensionType[] {
  if (type !== "auto") return [type];
  if (picks.length >= 2) return ["linear", "angular", "aligned"];
  if (picks.length === 1 && picks[0].kind === "face") return ["diameter", "linear", "radial"];
  return ["linear", "diameter", "radial"];
}

// ---- texts ---------------------------------------------------------------------------------------

export type Tool = "select" | SheetTool;

export function hintText(
  tool: Tool,
  parentView: string | null,
  points: number,
  pickNames: readonly string[],
): string {
  if (tool === "select") return DRAWING_TEXTS.selectHint;
  let text: string = SHEET_TOOLS[tool].hint;
  if ((tool === "section" || tool === "detail" || tool === "projected") && parentView)
    text += " (view " + parentView + (points > 0 ? ", first point set" : "") + ")";
  if (pickNames.length > 0) text += " - picked: " + pickNames.join(", ");
  return text;
}

export interface Problem {
  /** An annotation to select, or null for an issue of the whole sheet. */
  id: string | null;
  text: string;
}

/** The layout's issues and the annotations that are not laid out well; the preview is not one. */
export function problemsOf(layout: Layout | null): Problem[] {
  if (!layout) return [];
  const problems: Problem[] = layout.issues.map((text) => ({ id: null, text }));
  for (const a of layout.annotations) {
    if (a.status === "ok" || a.id === "preview") continue;
    const candidates =
      a.candidates.length > 0 ? " (candidates: " + a.candidates.slice(0, 3).join(", ") + ")" : "";
    problems.push({
      id: a.id,
      text: a.status + " " + a.id + (a.message ? ": " + a.message : "") + candidates,
    });
  }
  return problems;
}

/** The file an export is saved as: the backend's name by its last path segment, else "drawing." + format. */
export function exportName(filename: unknown, format: string): string {
  const name = typeof filename === "string" ? (filename.split(/[/\\]/).pop() ?? "").trim() : "";
  return name === "" || name === "." || name === ".." ? "drawing." + format : name;
}
