// Running a conversion to a smooth body: one at a time, with a fresh progress
// id whose notifications are followed while the request runs; the answer or
// the error lands in the conversion store.

import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import { isRecord } from "../base/json";
import { convertParams, convertState } from "./convertStore";
import { sessionFormBackend, type FormBackend } from "./formBackend";
import { FORM_TEXTS, LONG_JOB_TIMEOUT_MS } from "./formSession";
import { progressId, withProgress } from "./progress";

export async function runConvert(backend: FormBackend = sessionFormBackend()): Promise<boolean> {
  const { source, settings, running } = convertState();
  const docId = backend.docId();
  if (!source || running || docId === null) return false;
  const id = progressId("convert");
  convertState().set({
    running: true,
    result: null,
    error: null,
    progress: { progress_id: id, fraction: null, message: FORM_TEXTS.starting },
  });
  try {
    const answer = await withProgress(
      backend,
      id,
      (progress) => {
        if (convertState().source === source) convertState().set({ progress });
      },
      () =>
        call(backend, rpc.freeform.convert, convertParams(docId, source, settings, id), LONG_JOB_TIMEOUT_MS),
    );
    if (convertState().source !== source) return false;
    convertState().set({ running: false, progress: null, result: isRecord(answer) ? answer : {} });
    return true;
  } catch (error) {
    if (convertState().source === source)
      convertState().set({ running: false, progress: null, error: errorText(error) });
    return false;
  }
}
