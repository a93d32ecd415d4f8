/** Import previews with remembered column mappings, imports and exports of material files. */
import { rpc } from "../backend";
import { errorText } from "../base/errors";
import { isRecord } from "../base/json";
import { ACTION_TEXTS, ask, type MaterialBackend } from "./actions";
import { materialState } from "./materialStore";
import { headerSignature, rememberMapping, type KeyValueStorage, loadMappings, saveMappings } from "./prefs";
import type { Material } from "./types";

export type MaterialFormatId = "talvo" | "xlsx" | "csv" | "matml" | "abaqus" | "fcmat";

export interface MaterialFormat {
  id: MaterialFormatId;
  label: string;
  extensions: string[];
  description: string;
}

export const MATERIAL_FORMATS: readonly MaterialFormat[] = [
  {
    id: "talvo",
    label: "Talvo material pack (.talvo-materials.json)",
    extensions: ["json"],
    description: "everything: designations, sources, curves, appearance (lossless)",
  },
  {
    id: "xlsx",
    label: "Excel workbook (.xlsx)",
    extensions: ["xlsx"],
    description: "one row per material, curves and tables over temperature on a second sheet",
  },
  {
    id: "csv",
    label: "CSV (.csv)",
    extensions: ["csv", "tsv", "txt"],
    description: "one row per material (no curves)",
  },
  {
    id: "matml",
    label: "Ansys Engineering Data (.xml)",
    extensions: ["xml"],
    description:
      "density, elasticity, strengths, thermal values, hardening curves, tables over temperature (SI units)",
  },
  {
    id: "abaqus",
    label: "Abaqus / CalculiX cards (.inp)",
    extensions: ["inp"],
    description: "*ELASTIC, *DENSITY, *EXPANSION, *CONDUCTIVITY, *SPECIFIC HEAT, *PLASTIC for the solver",
  },
  {
    id: "fcmat",
    label: "FreeCAD material (.FCMat)",
    extensions: ["FCMat", "fcmat", "zip"],
    description:
      "density, elasticity, strengths, thermal values, colour (one card per material, zipped for several)",
  },
];

export const MATERIAL_FILTER = {
  name: "Material files",
  extensions: [...new Set(MATERIAL_FORMATS.flatMap((f) => f.extensions))],
};

export type UnitSystem = "mm-t-s" | "SI";

export interface ColumnMapping {
  sheet?: string | number;
  header_row?: number;
  columns: { column: number | string; field: string | null; unit?: string | null }[];
}

export interface ImportItem {
  material: Material;
  status: "new" | "same" | "conflict";
  diff?: { path: string; old: unknown; new: unknown }[];
}

export interface ImportPreview {
  format?: string;
  items?: ImportItem[];
  issues?: { level: string; material?: string; message: string }[];
  unknown?: Record<string, string[]>;
  table?: {
    sheets?: { name: string; rows: unknown[][] }[];
    mapping?: ColumnMapping;
    fields?: { id: string; label: string; unit?: string; units?: string[] }[];
    curves?: { sheet?: string } | null;
  } | null;
}

export interface PreviewRequest {
  data: string;
  filename: string;
  into: "doc" | "user";
  unitSystem: UnitSystem;
  mapping: ColumnMapping | null;
}

function headerOf(preview: ImportPreview): unknown[] | null {
  const table = preview.table;
  if (!table?.sheets || table.sheets.length === 0) return null;
  const wanted = table.mapping?.sheet;
  const sheet =
    (typeof wanted === "number" ? table.sheets[wanted] : table.sheets.find((s) => s.name === wanted)) ??
    table.sheets[0];
  const row = sheet.rows?.[table.mapping?.header_row ?? 0];
  return Array.isArray(row) ? row : null;
}

/** A preview as `materials.import_preview` answers it; anything but a record reads as no preview. */
export function readImportPreview(raw: unknown): ImportPreview | null {
  return isRecord(raw) ? (raw as ImportPreview) : null;
}

export function previewSignature(preview: ImportPreview): string | null {
  const header = headerOf(preview);
  return header === null ? null : headerSignature(header);
}

/**
 * Asks for a preview; a table previewed without a mapping is asked again at once with the mapping
 * remembered for the same header.
 */
export async function previewImport(
  backend: MaterialBackend,
  request: PreviewRequest,
  storage: KeyValueStorage | null,
): Promise<ImportPreview | null> {
  const params = (mapping: ColumnMapping | null) => ({
    data: request.data,
    filename: request.filename,
    into: request.into,
    unit_system: request.unitSystem,
    doc_id: backend.docId(),
    mapping,
  });
  const preview = async (mapping: ColumnMapping | null) =>
    readImportPreview(await ask(backend, rpc.materials.import_preview, params(mapping)));
  const first = await preview(request.mapping);
  if (first === null || request.mapping !== null || !first.table) return first;
  const signature = previewSignature(first);
  const remembered = signature === null ? undefined : loadMappings(storage).get(signature);
  if (remembered === undefined) return first;
  return (await preview(remembered as ColumnMapping)) ?? first;
}

export type Resolution = "keep_both" | "replace" | "skip";

const count = (value: unknown) =>
  Array.isArray(value) ? value.length : typeof value === "number" ? value : 0;

/** Imports the chosen items; on success remembers the table's mapping and focuses the first new material. */
export async function runImport(
  backend: MaterialBackend,
  into: "doc" | "user",
  items: { material: Material; resolution: Resolution }[],
  preview: ImportPreview,
  storage: KeyValueStorage | null,
): Promise<boolean> {
  const answer = await ask(backend, rpc.materials.import, { into, items, doc_id: backend.docId() });
  if (answer === null) return false;
  backend.toast(
    "info",
    ACTION_TEXTS.imported(count(answer.created), count(answer.replaced), count(answer.skipped)),
  );
  const signature = previewSignature(preview);
  if (signature !== null && preview.table?.mapping) {
    saveMappings(storage, rememberMapping(loadMappings(storage), signature, preview.table.mapping));
  }
  const state = materialState();
  state.bumpLibrary();
  const first = Array.isArray(answer.created)
    ? answer.created[0]
    : items.find((i) => i.resolution !== "skip")?.material.id;
  if (typeof first === "string") state.setFocus(first);
  else if (first && typeof first === "object" && typeof (first as { id?: unknown }).id === "string") {
    state.setFocus((first as { id: string }).id);
  }
  return true;
}

export type ExportSelection = { ids: string[] } | { category: string[] } | { scope: "user" | "doc" };

/** The suggested file name: only the base name of what the backend proposes. */
export function exportFileName(filename: unknown, fallback = "materials"): string {
  const text = typeof filename === "string" ? filename : "";
  const base = text.slice(Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\")) + 1).trim();
  return base === "" || base === "." || base === ".." ? fallback : base;
}

export type SaveBytes = (name: string, bytes: Uint8Array, mime: string) => Promise<string | null>;

export async function exportMaterials(
  backend: MaterialBackend,
  format: MaterialFormatId,
  unitSystem: UnitSystem,
  selection: ExportSelection,
  decode: (base64: string) => Uint8Array,
  save: SaveBytes,
): Promise<string | null> {
  const answer = await ask(backend, rpc.materials.export, {
    format,
    unit_system: unitSystem,
    doc_id: backend.docId(),
    ...selection,
  });
  if (answer === null) return null;
  try {
    const path = await save(
      exportFileName(answer.filename),
      decode(answer.data),
      typeof answer.mime === "string" ? answer.mime : "application/octet-stream",
    );
    if (path !== null) backend.toast("info", ACTION_TEXTS.exported(path));
    return path;
  } catch (error) {
    backend.toast("error", ACTION_TEXTS.label + ": " + errorText(error));
    return null;
  }
}
