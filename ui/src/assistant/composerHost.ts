// The comment composer's host in the page: the selection as the sync sends it,
// the viewport's context capture, the session's operations and previews, notes
// and the assistant's sessions.

import { resultErrorText } from "../backend";
import { createNote } from "../notes/noteOps";
import { registryState } from "../selection";
import { currentSession } from "../session";
import { mainState, useMainStore } from "../store";
import type { TopoRef } from "../schema";
import { currentSelectionItems, onSelectionItems, viewportRegistration } from "../viewport";
import { assistantState } from "./assistantStore";
import { threadNumber, type ComposerHost } from "./composer";
import type { SelItem } from "./composerRules";
import { concernsDocument } from "./sessionRules";
import { sessions } from "./sessions";
import { watchFields } from "../base/watchFields";

export const COMMENT_LAYER = "comment";

export const pageComposerHost: ComposerHost = {
  items: () => currentSelectionItems() as SelItem[],
  onItems: onSelectionItems,
  onRevision: (changed) => watchFields(useMainStore, ["revision", "docId"], () => changed()),
  revision: () => mainState().revision,
  docId: () => mainState().docId,
  branchShown: () => assistantState().branchView !== null,
  info: (text) => mainState().toast("info", text),
  error: (text) => mainState().toast("error", text),
  capture: async (fields) => {
    const registration = viewportRegistration();
    if (!registration) throw new Error("no viewport capture in this page");
    return registration.contextCapture(fields);
  },
  featureInputs: (id) => {
    const feature = mainState().document?.features?.find((f) => f.id === id);
    return feature ? (feature.inputs as Record<string, unknown>) : null;
  },
  apply: async (op) => {
    const session = currentSession();
    if (!session) throw new Error("not connected");
    const result = await session.apply(op);
    if (!result.ok) throw new Error(resultErrorText(result));
    return typeof result.revision === "number" ? result.revision : null;
  },
  canPreview: () => currentSession()?.canPreview ?? false,
  preview: (op) => {
    void currentSession()?.preview(op);
  },
  clearPreview: () => currentSession()?.clearPreview(),
  commitPreview: (revision) => currentSession()?.commitPreview(revision),
  assistantAvailable: () => assistantState().supported !== false,
  sessions: () => {
    const docId = mainState().docId;
    return Object.values(assistantState().sessions).filter((s) => concernsDocument(s, docId));
  },
  createNote: (draft) => createNote({ ...draft, refs: draft.refs as TopoRef[] }),
  noteNumber: (id) => threadNumber(mainState().document?.comments, id),
  createSession: (draft) => sessions.createSession(draft),
  sendMessage: (id, text, context) => sessions.sendMessage(id, text, context),
  openChat: (id) => sessions.openChat(id),
  listAgents: () => (assistantState().supported === false ? Promise.resolve([]) : sessions.listAgents()),
  highlight: (items) => {
    const refs = items ? sessions.anchorRefs(items) : [];
    registryState().setExtra(COMMENT_LAYER, refs.length ? [{ refs, style: "highlight" }] : null);
  },
};
