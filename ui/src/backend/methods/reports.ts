// Reports, drawings, 3D annotations and comment screenshots.

import { type JsonRecord, method, readJson, readNothing, readRecord, takes } from "../contract";

type DocId = { doc_id: string };
type ReportId = { report_id: string };

export const report = {
  list: method("report.list", takes<{ all?: boolean; doc_id?: string }>(), readRecord),
  get: method("report.get", takes<ReportId>(), readRecord),
  reopen: method("report.reopen", takes<ReportId>(), readRecord),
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
