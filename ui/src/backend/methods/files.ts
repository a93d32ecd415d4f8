// Files through the backend: uploads, imports and exports, plug-ins and the
// reference images placed on planes.

import { asList, asRecord, isRecord } from "../../base/json";
import { type JsonRecord, method, readJson, readNothing, readRecord, takes } from "../contract";

type DocId = { doc_id: string };

export const exchange = {
  upload_blob: method(
    "exchange.upload_blob",
    takes<{
      data: string;
      offset: number;
      final: boolean;
      filename: string;
      sha256: string;
      /** The whole file's length in bytes. */
      size?: number;
      upload_id?: string;
    }>(),
    (raw) => readUploadAnswer(raw),
  ),
  import: method(
    "exchange.import",
    takes<{ kind: string; blob: string; filename: string } & JsonRecord>(),
    (raw) => readImportAnswer(raw),
  ),
  export: method("exchange.export", takes<DocId & { format: string } & JsonRecord>(), (raw) =>
    readExportAnswer(raw),
  ),
  export_view: method(
    "exchange.export_view",
    takes<DocId & { format: string; image: string } & JsonRecord>(),
    (raw) => readExportAnswer(raw),
  ),
};

export const plugin = {
  list: method("plugin.list", takes<JsonRecord>(), readJson),
  install: method("plugin.install", takes<{ source: string; filename: string }>(), readRecord),
  remove: method("plugin.remove", takes<{ sha256: string }>(), readNothing),
};

export const canvas = {
  get: method("canvas.get", takes<DocId & { feature_id: string; image: boolean }>(), readRecord),
};

const text = (value: unknown): string => (typeof value === "string" ? value : "");
const count = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) ? value : undefined;

export interface UploadAnswer {
  done: boolean;
  sha256?: string;
  upload_id?: string;
}

export function readUploadAnswer(raw: unknown): UploadAnswer {
  const answer = asRecord(raw);
  const out: UploadAnswer = { done: answer.done === true };
  if (typeof answer.sha256 === "string") out.sha256 = answer.sha256;
  if (typeof answer.upload_id === "string") out.upload_id = answer.upload_id;
  return out;
}

export interface ExportAnswer {
  filename: string;
  mime: string;
  /** The file's bytes in base64. */
  data: string;
  /** What became of the 3D annotations, for the formats that carry them. */
  pmi?: { written?: number; skipped?: string[] };
}

export function readExportAnswer(raw: unknown): ExportAnswer {
  const answer = asRecord(raw);
  const out: ExportAnswer = {
    filename: text(answer.filename),
    mime: text(answer.mime),
    data: text(answer.data),
  };
  if (isRecord(answer.pmi)) {
    const written = count(answer.pmi.written);
    out.pmi = written === undefined ? {} : { written };
    if (Array.isArray(answer.pmi.skipped)) out.pmi.skipped = answer.pmi.skipped.map(String);
  }
  return out;
}

/** What an import reports: a document file opens as a document, a model or a DXF lands in the shown one. */
export interface ImportAnswer {
  doc_id: string;
  document: JsonRecord;
  copied: boolean;
  solids?: number;
  named?: number;
  components?: unknown;
  pmi?: unknown;
  sewn: boolean;
  open_shells?: number;
  triangles?: number;
  entities: Record<string, number>;
  warnings: string[];
}

export function readImportAnswer(raw: unknown): ImportAnswer {
  const answer = asRecord(raw);
  const entities: Record<string, number> = {};
  for (const [kind, n] of Object.entries(asRecord(answer.entities))) entities[kind] = Number(n) || 0;
  const out: ImportAnswer = {
    doc_id: text(answer.doc_id),
    document: asRecord(answer.document),
    copied: answer.copied === true,
    sewn: answer.sewn === true,
    entities,
    warnings: asList(answer.warnings).map(String),
  };
  for (const key of ["solids", "named", "open_shells", "triangles"] as const) {
    const n = count(answer[key]);
    if (n !== undefined) out[key] = n;
  }
  if (answer.components !== undefined) out.components = answer.components;
  if (answer.pmi !== undefined) out.pmi = answer.pmi;
  return out;
}
