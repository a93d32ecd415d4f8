// The assistant asks the page to show a document (`doc.activate`). While the
// user is busy the page asks first; otherwise it opens the document (and views
// a named branch) and offers the way back to the document shown before.

import { create } from "zustand";
import type { RpcClient } from "../backend";
import { errorText } from "../base/errors";
import { asRecord } from "../base/json";
import { useTabsStore } from "../session";
import { mainState } from "../store";
import { branchViewer } from "./branchView";
import { activationDecision, VIEW_TEXTS } from "./followRules";
import { sessions } from "./sessions";

export interface Activation {
  docId: string;
  name: string | null;
  branch: string | null;
  sessionId: string | null;
  /** Asked while the user was busy: "Show" opens it. */
  pending: boolean;
  previous: { docId: string; name: string | null } | null;
}

interface ActivationStore {
  current: Activation | null;
}

export const useActivationStore = create<ActivationStore>()(() => ({ current: null }));

const set = (current: Activation | null) => useActivationStore.setState({ current });

function docName(docId: string | null): string | null {
  if (!docId) return null;
  if (mainState().docId === docId) return mainState().document?.name ?? null;
  const tab = useTabsStore.getState().findTab(docId);
  return tab?.parked?.doc.document?.name ?? null;
}

/** Opens the asked document; when another was shown, offers the way back. */
export async function showActivation(a: Activation): Promise<void> {
  const before = mainState().docId;
  const previous = before && before !== a.docId ? { docId: before, name: docName(before) } : null;
  try {
    await sessions.openDocument(a.docId);
  } catch (error) {
    set(null);
    mainState().toast("error", VIEW_TEXTS.openFailed(a.name || a.docId, errorText(error)));
    return;
  }
  if (mainState().docId !== a.docId) {
    set(null);
    return;
  }
  if (a.branch && a.branch !== "main") branchViewer.viewBranch(a.branch, { sessionId: a.sessionId });
  set(previous ? { ...a, pending: false, previous } : null);
}

export function handleActivate(params: unknown, busy: () => boolean): void {
  const p = asRecord(params);
  if (typeof p.doc_id !== "string") return;
  const a: Activation = {
    docId: p.doc_id,
    name: typeof p.name === "string" ? p.name : null,
    branch: typeof p.branch === "string" ? p.branch : null,
    sessionId: typeof p.session_id === "string" ? p.session_id : null,
    pending: false,
    previous: null,
  };
  const decision = activationDecision({
    docId: a.docId,
    branch: a.branch,
    activeDocId: mainState().docId,
    busy: busy(),
  });
  if (decision === "ignore") return;
  if (decision === "prompt") set({ ...a, pending: true });
  else void showActivation(a);
}

export const activation = {
  show: () => {
    const a = useActivationStore.getState().current;
    if (a?.pending) void showActivation(a);
  },
  back: async () => {
    const previous = useActivationStore.getState().current?.previous;
    set(null);
    if (previous) await sessions.bringForward(previous.docId, previous.name);
  },
  dismiss: () => set(null),
};

export function startDocActivation(client: RpcClient, busy: () => boolean): () => void {
  const off = client.on("doc.activate", (params) => handleActivate(params, busy));
  return () => {
    off();
    set(null);
  };
}
