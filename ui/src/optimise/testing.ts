// A scripted stand-in for the page's session in the optimisation's tests.
import type { Document } from "../schema";
import type { JsonRecord } from "./optimiseRules";
import type { OptimiseBackend } from "./optimiseStore";

type Listener = (params: unknown) => void;

/** A backend that answers from a script and lets the test send notifications. */
export function scripted(answers: Record<string, (params: JsonRecord) => unknown>) {
  const listeners = new Map<string, Set<Listener>>();
  const calls: [string, JsonRecord][] = [];
  const toasts: string[] = [];
  const previews: (JsonRecord | null)[] = [];
  /** The branch view and the branch decisions, in order: "view b1 · label", "close", "accept b1". */
  const branches: string[] = [];
  /** What accepting and rejecting a branch answer; a test sets false to script a refusal. */
  const decisions = { accept: true, reject: true };
  const doc: Document = {
    schema_version: 1,
    id: "d1",
    parameters: [
      { name: "t", expression: "2", unit: "mm", value: 2 },
      { name: "r", expression: "1", unit: "mm", value: 1 },
    ],
  };
  const backend: OptimiseBackend = {
    docId: () => "d1",
    document: () => doc,
    recompute: () => true,
    request: async <T>(method: string, params: JsonRecord) => {
      calls.push([method, params]);
      const answer = answers[method];
      if (!answer) throw new Error("Method not found: " + method);
      return answer(params) as T;
    },
    on: (method, listener) => {
      const set = listeners.get(method) ?? new Set();
      listeners.set(method, set);
      set.add(listener);
      return () => set.delete(listener);
    },
    toast: (_kind, text) => toasts.push(text),
    preview: (op) => previews.push(op),
    previewForm: (op, featureId) => previews.push({ via: "form", featureId, op }),
    viewBranch: (branch, label) => branches.push("view " + branch + " · " + label),
    closeBranchView: () => branches.push("close"),
    acceptBranch: async (branch) => (branches.push("accept " + branch), decisions.accept),
    rejectBranch: async (branch) => (branches.push("reject " + branch), decisions.reject),
  };
  const notify = (method: string, params: JsonRecord) => listeners.get(method)?.forEach((l) => l(params));
  return {
    backend,
    calls,
    toasts,
    previews,
    branches,
    decisions,
    notify,
    listening: (m: string) => listeners.get(m)?.size ?? 0,
  };
}
