// Reports, drawings, 3D annotations and comment screenshots.

import { asList, asRecord, isFiniteNumber, isRecord } from "../../base/json";
import { type JsonRecord, method, readJson, readNothing, readRecord, takes } from "../contract";

type DocId = { doc_id: string };

/** A report as the backend keeps it; members of another type than declared are left out. */
export interface ReportAnswer {
  report_id: string;
  title?: string;
  html?: string;
  doc_id?: string | null;
  session_id?: string | null;
  by?: { kind: string; id: string } | null;
  revision?: number;
}

const textOrNull = (value: unknown) => typeof value === "string" || value === null;

export function readReport(raw: unknown): ReportAnswer {
  const answer = asRecord(raw);
  const out: ReportAnswer = { report_id: typeof answer.report_id === "string" ? answer.report_id : "" };
  if (typeof answer.title === "string") out.title = answer.title;
  if (typeof answer.html === "string") out.html = answer.html;
  if (textOrNull(answer.doc_id)) out.doc_id = answer.doc_id as string | null;
  if (textOrNull(answer.session_id)) out.session_id = answer.session_id as string | null;
  const by = answer.by;
  if (by === null) out.by = null;
  else if (isRecord(by) && typeof by.kind === "string" && typeof by.id === "string")
    out.by = { kind: by.kind, id: by.id };
  if (isFiniteNumber(answer.revision)) out.revision = answer.revision;
  return out;
}

/** One entry of the backend's listing of reports. */
export interface ListedReport {
  report_id: string;
  doc_id: string | null;
  title: string;
}

/**
 * The listing, each entry read as a report is: a member of another type falls back to its
 * default, and an entry without an id, or with one listed before, is left out.
 */
export function readReportListing(raw: unknown): { reports: ListedReport[] } {
  const reports: ListedReport[] = [];
  const seen = new Set<string>();
  for (const entry of asList(asRecord(raw).reports)) {
    const { report_id, doc_id = null, title = "" } = readReport(entry);
    if (report_id === "" || seen.has(report_id)) continue;
    seen.add(report_id);
    reports.push({ report_id, doc_id, title });
  }
  return { reports };
}

type ReportId = { report_id: string };

export const report = {
  list: method("report.list", takes<{ all?: boolean; doc_id?: string }>(), readReportListing),
  get: method("report.get", takes<ReportId>(), readReport),
  reopen: method("report.reopen", takes<ReportId>(), readReport),
  close: method("report.close", takes<ReportId>(), readNothing),
  delete: method("report.delete", takes<ReportId>(), readNothing),
};

export const drawing = {
  render: method("drawing.render", takes<JsonRecord>(), readJson),
};

export const pmi = {
  layout: method("pmi.layout", takes<DocId & { preview?: unknown }>(), readJson),
};

export const comment = {
  screenshot: method("comment.screenshot", takes<DocId & { thread_id: string }>(), readRecord),
};
