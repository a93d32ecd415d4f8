// Changes to notes. Notes live in the document, so every change is a document
// operation: it undoes and saves with the document. A rejected operation
// shows its errors, a failure its text, and the caller gets null.

import { type ApplyResult, call, resultErrorText, rpc } from "../backend";
import { isRecord } from "../base/json";
import { uploadBlob } from "../files/exchange";
import { errorText } from "../base/errors";
import { currentSession, type Op } from "../session";
import { mainState } from "../store";
import { currentViewport } from "../viewport";
import {
  draftAnchors,
  NOTE_TEXTS,
  reanchored,
  screenshotName,
  screenshotUrl,
  type NoteAnchor,
  type NoteThread,
} from "./noteRules";
import { NEW_NOTE, notesState, type NoteDraft } from "./notesStore";

const toastError = (text: string) => mainState().toast("error", text);

async function applyNoteOp(op: Op): Promise<ApplyResult | null> {
  const session = currentSession();
  if (!session) return null;
  try {
    const result = await session.apply(op);
    if (!result.ok) {
      toastError(resultErrorText(result));
      return null;
    }
    return result;
  } catch (error) {
    toastError(errorText(error));
    return null;
  }
}

/** Runs an operation on a thread with its buttons disabled meanwhile. */
async function onThread(id: string, op: Op): Promise<ApplyResult | null> {
  notesState().setBusy(id, true);
  try {
    return await applyNoteOp(op);
  } finally {
    notesState().setBusy(id, false);
  }
}

/** The new thread's id in an answer: in its report, the applied op, or the answer itself. */
function createdId(result: ApplyResult): string | null {
  for (const place of [result.report, result.op, result]) {
    if (isRecord(place) && typeof place.thread_id === "string") return place.thread_id;
  }
  return null;
}

/** The viewport's picture, uploaded; null (after saying why) when it could not be attached. */
async function uploadScreenshot(): Promise<{ sha256: string; filename: string; size: number } | null> {
  try {
    const viewport = currentViewport();
    if (!viewport) throw new Error("the viewport is not shown");
    const bytes = new Uint8Array(await (await viewport.screenshot()).arrayBuffer());
    const filename = screenshotName(new Date());
    return { sha256: await uploadBlob(bytes, filename), filename, size: bytes.length };
  } catch (error) {
    toastError(NOTE_TEXTS.screenshotNotAttached(errorText(error)));
    return null;
  }
}

/** Creates a note from the draft; on success the draft closes and the new thread is active. */
export async function createNote(draft: NoteDraft): Promise<string | null> {
  const text = draft.text.trim();
  if (text === "") return null;
  const notes = notesState();
  notes.setBusy(NEW_NOTE, true);
  try {
    const withShot = draft.screenshot && currentSession()?.mock === false;
    const screenshot = withShot ? await uploadScreenshot() : null;
    const result = await applyNoteOp({
      op: "comment.create",
      text,
      anchors: draftAnchors(draft.refs, draft.featureId, draft.parameter),
      ...(screenshot ? { screenshot } : {}),
    });
    if (!result) return null;
    const id = createdId(result);
    notes.set({ composer: null, activeId: id });
    return id ?? "";
  } finally {
    notes.setBusy(NEW_NOTE, false);
  }
}

export async function replyToNote(thread: NoteThread, text: string): Promise<boolean> {
  const reply = text.trim();
  if (reply === "") return false;
  return (await onThread(thread.id, { op: "comment.reply", thread_id: thread.id, text: reply })) !== null;
}

/** Resolves the thread, with the reply box's text when it holds any. */
export async function resolveNote(thread: NoteThread, text: string): Promise<boolean> {
  const reply = text.trim();
  const op: Op = { op: "comment.resolve", thread_id: thread.id, ...(reply ? { text: reply } : {}) };
  return (await onThread(thread.id, op)) !== null;
}

export async function reopenNote(thread: NoteThread): Promise<boolean> {
  return (await onThread(thread.id, { op: "comment.reopen", thread_id: thread.id })) !== null;
}

export async function deleteNote(thread: NoteThread, replyId?: string): Promise<boolean> {
  const op: Op = { op: "comment.delete", thread_id: thread.id, ...(replyId ? { reply_id: replyId } : {}) };
  const done = (await onThread(thread.id, op)) !== null;
  if (done && !replyId && notesState().activeId === thread.id) notesState().set({ activeId: null });
  return done;
}

/** Replaces the anchor at `index` (or appends one past the end); the pick ends either way. */
export async function reanchorNote(thread: NoteThread, index: number, anchor: NoteAnchor): Promise<boolean> {
  notesState().set({ reanchor: null, hoverRef: null });
  const anchors = reanchored(thread.anchors, index, anchor);
  return (await onThread(thread.id, { op: "comment.edit", thread_id: thread.id, anchors })) !== null;
}

/** Fetches a thread's screenshot once and keeps it under its digest. */
export async function loadScreenshot(thread: NoteThread): Promise<void> {
  const digest = thread.screenshot?.sha256;
  const session = currentSession();
  const docId = mainState().docId;
  if (!digest || !session || !docId || notesState().shots[digest]) return;
  try {
    const answer = await call(session.client, rpc.comment.screenshot, {
      doc_id: docId,
      thread_id: thread.id,
    });
    const url = screenshotUrl(answer.mime, answer.data);
    if (!url) throw new Error("not a PNG, JPEG, GIF or WebP picture");
    notesState().set({ shots: { ...notesState().shots, [digest]: url } });
  } catch (error) {
    toastError(NOTE_TEXTS.screenshotFailed(errorText(error)));
  }
}
