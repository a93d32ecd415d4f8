// The backend calls of the results view: the PDF report of a study and the
// path probe's values along a line.

import { rpc } from "../../backend";
import { asList, asRecord, isRecord } from "../../base/json";
import { errorText } from "../../base/errors";
import { call, feaHost } from "../feaHost";
import { feaState, type FeaPath } from "../feaStore";
import { pdfOpener } from "../../registry/ports";

export const RESULT_CALL_TEXTS = {
  report: (message: string) => "Report: " + message,
  reportTitle: (name: string) => "Report: " + name,
  path: (message: string) => "Path probe: " + message,
} as const;

export const REPORT_TIMEOUT_MS = 180_000;
export const PATH_SAMPLES = 60;

/** The report's file name from the study name: runs of other characters than letters, digits, "_", "." and "-" become "_". */
export function reportFileName(studyName: string): string {
  const base = studyName.replace(/[^\p{L}\p{N}_.-]+/gu, "_");
  return (base === "" ? "fea-report" : base) + ".pdf";
}

export const reportTabId = (docId: string, studyId: string) => "pdf:fea:" + docId + ":" + studyId;

function bytesOf(base64: string): Uint8Array {
  const text = atob(base64);
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
  return out;
}

/** Asks the backend for a study's PDF report and opens it as a report tab; no data opens nothing. */
export async function openReport(studyId: string, studyName: string): Promise<boolean> {
  const docId = feaHost().docId();
  if (!docId) return false;
  try {
    const answer = await call(rpc.fea.report, { doc_id: docId, study_id: studyId }, REPORT_TIMEOUT_MS);
    if (typeof answer.data !== "string" || answer.data === "") return false;
    pdfOpener.get()?.({
      id: reportTabId(docId, studyId),
      title: RESULT_CALL_TEXTS.reportTitle(studyName),
      fileName: reportFileName(studyName),
      bytes: bytesOf(answer.data),
      docId,
    });
    return true;
  } catch (error) {
    feaHost().toast("error", RESULT_CALL_TEXTS.report(errorText(error)));
    return false;
  }
}

/** The field's values along the path from a to b, into the store. */
export async function probePath(
  studyId: string,
  field: string,
  a: number[],
  b: number[],
): Promise<FeaPath | null> {
  const docId = feaHost().docId();
  if (!docId) return null;
  try {
    const answer = await call(rpc.fea.results, {
      doc_id: docId,
      study_id: studyId,
      field,
      path: { a, b, samples: PATH_SAMPLES },
    });
    const path = asRecord(answer.path);
    const samples = asList(path.samples)
      .filter(isRecord)
      .map((s) => ({ s: Number(s.s), magnitude: Number(s.magnitude) }))
      .filter((s) => Number.isFinite(s.s));
    const out: FeaPath = { field: typeof path.field === "string" ? path.field : field, samples };
    feaState().set({ path: out });
    return out;
  } catch (error) {
    feaHost().toast("error", RESULT_CALL_TEXTS.path(errorText(error)));
    return null;
  }
}
