// Long conversions and refits report their progress as `freeform.progress`
// notifications; each request has its own id ("convert-" or "refit-", the
// time in milliseconds, "-" and a counter) and listens only to that id.

import { isRecord } from "../base/json";

export const PROGRESS_NOTIFICATION = "freeform.progress";

export interface Progress {
  progress_id: string;
  fraction: number | null;
  message: string;
}

let counter = 0;

export function progressId(kind: "convert" | "refit", now = Date.now()): string {
  return kind + "-" + Math.floor(now) + "-" + ++counter;
}

/** The notification's progress when it carries this id; null for any other. */
export function progressFor(id: string, params: unknown): Progress | null {
  if (!isRecord(params) || params.progress_id !== id) return null;
  const fraction =
    typeof params.fraction === "number" && Number.isFinite(params.fraction)
      ? Math.min(1, Math.max(0, params.fraction))
      : null;
  return { progress_id: id, fraction, message: typeof params.message === "string" ? params.message : "" };
}

export interface NotificationSource {
  on(method: string, listener: (params: unknown) => void): () => void;
}

/** Follows one request's progress while it runs; the answer stops listening. */
export async function withProgress<T>(
  source: NotificationSource,
  id: string,
  onProgress: (progress: Progress) => void,
  run: () => Promise<T>,
): Promise<T> {
  const stop = source.on(PROGRESS_NOTIFICATION, (params) => {
    const progress = progressFor(id, params);
    if (progress) onProgress(progress);
  });
  try {
    return await run();
  } finally {
    stop();
  }
}
