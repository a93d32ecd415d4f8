// What the parameter, configuration and occurrence dialogs ask of the session:
// apply an op (errors come back as values), and show, commit or clear the
// model preview of one.

import type { ApplyResult } from "../backend";
import { errorText } from "../base/errors";
import { currentSession } from "../session";
import { DebouncedPreview, type PreviewTarget } from "./previewTimer";

export type DialogOp = { op: string; [key: string]: unknown };

export interface Outcome {
  ok: boolean;
  revision: number;
  /** The backend's errors, or the failure's text as one. */
  errors: { code?: string; message: string; path?: unknown[] }[];
}

export async function applyOp(op: DialogOp): Promise<Outcome> {
  const session = currentSession();
  if (!session) return { ok: false, revision: -1, errors: [{ message: "not connected" }] };
  try {
    const result: ApplyResult = await session.apply(op);
    return {
      ok: result.ok,
      revision: result.revision,
      errors: result.ok ? [] : result.errors?.length ? result.errors : [{ message: "Operation failed" }],
    };
  } catch (error) {
    return { ok: false, revision: -1, errors: [{ message: errorText(error) }] };
  }
}

export const messagesOf = (outcome: Pick<Outcome, "errors">) =>
  outcome.errors.map((e) => e.message).join("\n");

const previewTarget: PreviewTarget<DialogOp> = {
  preview: (op) => void currentSession()?.preview(op),
  clear: () => currentSession()?.clearPreview(),
};

export const sessionPreview = (delayMs: number) => new DebouncedPreview<DialogOp>(delayMs, previewTarget);

export function commitPreview(revision: number): void {
  currentSession()?.commitPreview(revision);
}

export function clearPreview(): void {
  currentSession()?.clearPreview();
}
