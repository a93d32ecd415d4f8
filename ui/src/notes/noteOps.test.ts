import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FilesBackend, startFilesSession } from "../files/testing";
import type { BackendSession } from "../session";
import { RpcFailure } from "../session/scriptedBackend";
import { mainState } from "../store";
import { type ViewportController, setCurrentViewport } from "../viewport";
import { createNote, deleteNote, loadScreenshot, reanchorNote, resolveNote } from "./noteOps";
import { NOTE_TEXTS, type NoteThread } from "./noteRules";
import { initialNotesState, notesState, useNotesStore, type NoteDraft } from "./notesStore";

let backend: FilesBackend;
let session: BackendSession;
let ops: Record<string, unknown>[];

beforeEach(async () => {
  ({ backend, session } = await startFilesSession());
  useNotesStore.setState(initialNotesState());
  ops = [];
  backend.handlers.set("op.apply", (p, b) => {
    const op = p.op as Record<string, unknown>;
    ops.push(op);
    if (op.text === "refuse")
      return { ok: false, revision: -1, errors: [{ code: "invalid_input", message: "text refused" }] };
    return { ok: true, revision: b.change(String(p.doc_id), String(op.op)), report: { thread_id: "t9" } };
  });
});

afterEach(() => {
  session.stop();
  setCurrentViewport(null);
  vi.restoreAllMocks();
});

const toasts = () => mainState().toasts.map((t) => t.text);
const face = { feature_id: "f1", role: "face[2]", kind: "face" as const };
const draft = (extra: Partial<NoteDraft> = {}): NoteDraft => ({
  text: "  Thicken the rib  ",
  refs: [face],
  featureId: null,
  parameter: "width",
  screenshot: false,
  ...extra,
});
const thread: NoteThread = {
  id: "t1",
  number: 1,
  text: "x",
  anchors: [{ kind: "topo", ref: face }],
  anchor_status: [{ state: "lost" }],
  replies: [],
};

function fakeViewport(picture: () => Promise<Blob>): void {
  setCurrentViewport({ screenshot: picture } as unknown as ViewportController);
}

describe("note operations", () => {
  it("create a note with its anchors and the uploaded screenshot, then show it", async () => {
    fakeViewport(async () => new Blob([new Uint8Array([137, 80, 78, 71])], { type: "image/png" }));
    notesState().set({ composer: draft({ screenshot: true }) });
    expect(await createNote(draft({ screenshot: true }))).toBe("t9");
    const [op] = ops;
    expect(op).toMatchObject({
      op: "comment.create",
      text: "Thicken the rib",
      anchors: [
        { kind: "topo", ref: face },
        { kind: "parameter", name: "width" },
      ],
      screenshot: { size: 4 },
    });
    const shot = op.screenshot as { sha256: string; filename: string };
    expect(shot.sha256).toMatch(/^[0-9a-f]{64}$/);
    expect(shot.filename).toMatch(/^note-\d{4}-\d\d-\d\dT\d\d-\d\d-\d\d-\d{3}Z\.png$/);
    expect(backend.chunks).toHaveLength(1);
    expect(notesState()).toMatchObject({ composer: null, activeId: "t9" });
  });

  it("create the note without the screenshot when the upload fails, saying so", async () => {
    fakeViewport(async () => new Blob([new Uint8Array([1])]));
    backend.handlers.set("exchange.upload_blob", () => {
      throw new RpcFailure({ code: -32603, message: "disk full" });
    });
    expect(await createNote(draft({ screenshot: true }))).toBe("t9");
    expect(ops[0].screenshot).toBeUndefined();
    expect(toasts()).toEqual([NOTE_TEXTS.screenshotNotAttached("disk full")]);
  });

  it("keep the draft when the note is refused, and show why", async () => {
    notesState().set({ composer: draft({ text: "refuse" }) });
    expect(await createNote(draft({ text: "refuse" }))).toBeNull();
    expect(toasts()).toEqual(["text refused"]);
    expect(notesState().composer).not.toBeNull();
    expect(notesState().busy).toEqual({});
  });

  it("resolve with the reply box's text only when it holds any", async () => {
    await resolveNote(thread, "  done  ");
    await resolveNote(thread, "   ");
    expect(ops).toEqual([
      { op: "comment.resolve", thread_id: "t1", text: "done" },
      { op: "comment.resolve", thread_id: "t1" },
    ]);
  });

  it("re-anchor in place or past the end, ending the pick; delete a reply or the thread", async () => {
    const other = { feature_id: "f1", role: "face[7]", kind: "face" as const };
    notesState().set({ reanchor: { threadId: "t1", index: 0 }, activeId: "t1" });
    await reanchorNote(thread, 0, { kind: "topo", ref: other });
    await reanchorNote(thread, 5, { kind: "feature", feature_id: "f2" });
    expect(notesState().reanchor).toBeNull();
    await deleteNote(thread, "r1");
    expect(notesState().activeId).toBe("t1");
    await deleteNote(thread);
    expect(notesState().activeId).toBeNull();
    expect(ops).toEqual([
      { op: "comment.edit", thread_id: "t1", anchors: [{ kind: "topo", ref: other }] },
      {
        op: "comment.edit",
        thread_id: "t1",
        anchors: [
          { kind: "topo", ref: face },
          { kind: "feature", feature_id: "f2" },
        ],
      },
      { op: "comment.delete", thread_id: "t1", reply_id: "r1" },
      { op: "comment.delete", thread_id: "t1" },
    ]);
  });

  it("fetch a screenshot once, as a data URL of a picture type only", async () => {
    const shot = { ...thread, screenshot: { sha256: "ab" } };
    backend.handlers.set("comment.screenshot", () => ({ mime: "text/html", data: "PGI+" }));
    await loadScreenshot(shot);
    expect(toasts()).toEqual([NOTE_TEXTS.screenshotFailed("not a PNG, JPEG, GIF or WebP picture")]);
    backend.handlers.set("comment.screenshot", () => ({ mime: "image/png", data: "iVBORw0KGgo=" }));
    await loadScreenshot(shot);
    await loadScreenshot(shot);
    expect(notesState().shots).toEqual({ ab: "data:image/png;base64,iVBORw0KGgo=" });
    expect(backend.count("comment.screenshot")).toBe(2);
  });
});
