// What form editing needs of the page's session: previews, applying, plain
// requests and notifications, and toasts. The page's session gives it; tests
// give a scripted one.

import type { ApplyResult, PreviewAnswer } from "../backend";
import { currentSession, type Op, type PreviewKind } from "../session";
import type { Document } from "../schema";
import { mainState, type ToastKind } from "../store";

export const NO_SESSION = "no session";

export interface FormBackend {
  docId(): string | null;
  document(): Document | null;
  preview(op: Op, kind: PreviewKind, featureId?: string): Promise<PreviewAnswer | null>;
  clearPreview(): void;
  apply(op: Op): Promise<ApplyResult>;
  commitPreview(revision: number): void;
  request<T>(method: string, params: Record<string, unknown>, timeoutMs?: number): Promise<T>;
  on(method: string, listener: (params: unknown) => void): () => void;
  toast(kind: ToastKind, text: string): void;
}

export function sessionFormBackend(): FormBackend {
  const session = () => {
    const s = currentSession();
    if (!s) throw new Error(NO_SESSION);
    return s;
  };
  return {
    docId: () => mainState().docId,
    document: () => mainState().document,
    preview: async (op, kind, featureId) => currentSession()?.preview(op, kind, featureId) ?? null,
    clearPreview: () => currentSession()?.clearPreview(),
    apply: (op) => session().apply(op),
    commitPreview: (revision) => currentSession()?.commitPreview(revision),
    request: (method, params, timeoutMs) => session().client.request(method, params, timeoutMs),
    on: (method, listener) => currentSession()?.client.on(method, listener) ?? (() => {}),
    toast: (kind, text) => mainState().toast(kind, text),
  };
}
