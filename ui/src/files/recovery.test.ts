import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { RecoveryRecord } from "../desktop/startupDocuments";
import { installFakeShell, type FakeShell } from "../desktop/testing";
import { type BackendSession, useTabsStore } from "../session";
import { mainState } from "../store";
import { answerRecovery, offerRecovery, useRecoveryStore } from "./recovery";
import { type FilesBackend, openDoc, startFilesSession, toastTexts } from "./testing";

let backend: FilesBackend;
let session: BackendSession;
let shell: FakeShell;
let reopened: string[];
let reopen: (path: string) => Promise<boolean>;

beforeEach(async () => {
  ({ backend, session } = await startFilesSession());
  shell = installFakeShell();
  reopened = [];
  reopen = async (path) => {
    reopened.push(path);
    if (path.includes("missing")) throw path + ": No such file or directory";
    return true;
  };
  useRecoveryStore.setState({ offer: null, busy: false });
});

afterEach(() => {
  session.stop();
  shell.remove();
  vi.restoreAllMocks();
});

const tabs = () => useTabsStore.getState();
const record = (doc_id: string, file_path: string | null, title: string): RecoveryRecord => ({
  doc_id,
  file_path,
  title,
  since: 5,
});

describe("recover", () => {
  it("reopens each document dirty, falls back to the file when its changes are gone, and resolves", async () => {
    const kept = backend.addDoc("Kept");
    const other = backend.addDoc("Other");
    offerRecovery(
      [
        record(kept.doc_id, "/w/kept.talvo", "kept.talvo"),
        record("doc-gone", "/w/gone.talvo", "gone.talvo"),
        record(other.doc_id, null, "Other"),
      ],
      [],
      reopen,
    );
    await answerRecovery("recover");
    expect(mainState().docId).toBe(kept.doc_id);
    expect(tabs().findTab(kept.doc_id)).toMatchObject({ dirty: true, filePath: "/w/kept.talvo" });
    expect(tabs().findTab(other.doc_id)).toMatchObject({ dirty: true, parked: expect.anything() });
    expect(reopened).toEqual(["/w/gone.talvo"]);
    expect(toastTexts()).toEqual([
      "Could not recover gone.talvo: its changes are no longer there",
      "Recovered 2 unsaved documents",
    ]);
    expect(shell.argsOf("recovery_resolve")).toHaveLength(1);
    expect(useRecoveryStore.getState()).toEqual({ offer: null, busy: false });
  });

  it("closes a clean tab that shows the same file under another document", async () => {
    const clean = await openDoc(backend, "Old", "/w/part.talvo");
    const edited = backend.addDoc("Part");
    offerRecovery([record(edited.doc_id, "/w/part.talvo", "part.talvo")], [], reopen);
    await answerRecovery("recover");
    expect(tabs().findTab(clean)).toBeUndefined();
    expect(tabs().findTab(edited.doc_id)?.dirty).toBe(true);
    expect(toastTexts()).toEqual(["Recovered 1 unsaved document"]);
  });

  it("keeps the shell's records when a document could not be reopened for another reason", async () => {
    const doc = backend.addDoc("Part");
    const openTab = tabs().openTab;
    useTabsStore.setState({ openTab: () => Promise.reject(new Error("no room")) });
    offerRecovery([record(doc.doc_id, null, "Part")], [], reopen);
    await answerRecovery("recover");
    useTabsStore.setState({ openTab });
    expect(toastTexts()).toEqual(["Could not recover Part: no room"]);
    expect(shell.argsOf("recovery_resolve")).toEqual([]);
    expect(useRecoveryStore.getState().offer).toBeNull();
  });

  it("without a session the answer fails as a whole", async () => {
    session.stop();
    offerRecovery([record("d", null, "D")], [], reopen);
    await answerRecovery("recover");
    expect(toastTexts()).toEqual(["Recovery failed: not connected"]);
    expect(shell.argsOf("recovery_resolve")).toEqual([]);
  });
});

describe("discard", () => {
  it("reopens the held-back files no tab shows, says which could not be, and resolves", async () => {
    await openDoc(backend, "Shown", "/w/shown.talvo");
    offerRecovery(
      [record("d", "/w/a.talvo", "a")],
      ["/w/shown.talvo", "/w/a.talvo", "/w/missing.talvo"],
      reopen,
    );
    const first = answerRecovery("discard");
    const second = answerRecovery("recover");
    await Promise.all([first, second]);
    expect(reopened).toEqual(["/w/a.talvo", "/w/missing.talvo"]);
    expect(toastTexts()).toEqual([
      "Could not reopen /w/missing.talvo: /w/missing.talvo: No such file or directory",
    ]);
    expect(shell.argsOf("recovery_resolve")).toHaveLength(1);
  });

  it("an empty list offers nothing", () => {
    offerRecovery([], ["/w/a.talvo"], reopen);
    expect(useRecoveryStore.getState().offer).toBeNull();
  });
});
