import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import {
  createGate,
  openFilesQueue,
  runStartupDocuments,
  type RecoveryRecord,
  type StartupDeps,
} from "./startupDocuments";
import { installFakeShell, type FakeShell } from "./testing";

let shell: FakeShell | null = null;

afterEach(() => {
  shell?.remove();
  shell = null;
  vi.restoreAllMocks();
});

beforeEach(() => {
  vi.spyOn(console, "warn").mockImplementation(() => {});
});

/** Opens by a table: true, false, or an Error (the file could not be read). */
function deps(outcomes: Record<string, boolean | Error> = {}) {
  const opened: string[] = [];
  const toasts: string[] = [];
  const offers: { records: RecoveryRecord[]; heldBack: string[] }[] = [];
  const d: StartupDeps = {
    open: async (path) => {
      opened.push(path);
      const outcome = outcomes[path] ?? true;
      if (outcome instanceof Error) throw outcome.message;
      return outcome;
    },
    offer: (records, heldBack) => offers.push({ records, heldBack }),
    toast: (_kind, text) => toasts.push(text),
  };
  return { d, opened, toasts, offers };
}

const record = (doc_id: string, file_path: string | null): RecoveryRecord => ({
  doc_id,
  file_path,
  title: doc_id,
  since: 1,
});

describe("start-up documents", () => {
  it("opens the launch's documents in order and never asks for the last files", async () => {
    shell = installFakeShell({
      recovery_take: [],
      opened_files: ["/w/a.talvo", "/w/b.step", "/w/c.talvo"],
      last_files: { paths: ["/w/old.talvo"], active: null },
    });
    const { d, opened, toasts } = deps({ "/w/b.step": new Error("/w/b.step: No such file or directory") });
    const gate = createGate();
    await runStartupDocuments(d, gate);
    expect(opened).toEqual(["/w/a.talvo", "/w/b.step", "/w/c.talvo"]);
    expect(toasts).toEqual(["Cannot open b.step: /w/b.step: No such file or directory"]);
    expect(shell.argsOf("last_files")).toEqual([]);
    await gate.promise;
  });

  it("reopens the last files, holds back those with recovery records, and shows the active one last", async () => {
    const records = [record("d1", "/w/b.talvo"), record("d2", null)];
    shell = installFakeShell({
      recovery_take: records,
      opened_files: [],
      last_files: { paths: ["/w/a.talvo", "/w/b.talvo", "/w/c.talvo"], active: "/w/a.talvo" },
    });
    const { d, opened, offers } = deps();
    await runStartupDocuments(d, createGate());
    expect(opened).toEqual(["/w/a.talvo", "/w/c.talvo", "/w/a.talvo"]);
    expect(offers).toEqual([{ records, heldBack: ["/w/b.talvo"] }]);
  });

  it("does not open the active file again when it is the last one opened", async () => {
    shell = installFakeShell({
      recovery_take: [],
      opened_files: [],
      last_files: { paths: ["/w/a.talvo", "/w/c.talvo"], active: "/w/c.talvo" },
    });
    const { d, opened, offers } = deps();
    await runStartupDocuments(d, createGate());
    expect(opened).toEqual(["/w/a.talvo", "/w/c.talvo"]);
    expect(offers).toEqual([]);
  });

  it("forgets a last file only when it could not be read, not when opening it failed", async () => {
    shell = installFakeShell({
      recovery_take: [],
      opened_files: [],
      last_files: { paths: ["/w/gone.talvo", "/w/broken.talvo"], active: "/w/gone.talvo" },
    });
    const { d, opened, toasts } = deps({
      "/w/gone.talvo": new Error("/w/gone.talvo: No such file or directory"),
      "/w/broken.talvo": false,
    });
    await runStartupDocuments(d, createGate());
    expect(toasts).toEqual(["Could not reopen gone.talvo: /w/gone.talvo: No such file or directory"]);
    expect(shell.argsOf("forget_last_file")).toEqual([{ path: "/w/gone.talvo" }]);
    // The active file did not open, so it is not tried again.
    expect(opened).toEqual(["/w/gone.talvo", "/w/broken.talvo"]);
  });

  it("takes a failing recovery_take as no records and a failing last_files as none", async () => {
    shell = installFakeShell({
      recovery_take: new Error("recovery.json: denied"),
      opened_files: [],
      last_files: new Error("no"),
    });
    const { d, opened, offers } = deps();
    await runStartupDocuments(d, createGate());
    expect(opened).toEqual([]);
    expect(offers).toEqual([]);
    expect(console.warn).toHaveBeenCalledWith("recovery_take", "recovery.json: denied");
  });

  it("a failing opened_files ends the flow without an offer, and the gate still opens", async () => {
    shell = installFakeShell({ recovery_take: [record("d1", null)], opened_files: new Error("boom") });
    const { d, offers } = deps();
    const gate = createGate();
    await expect(runStartupDocuments(d, gate)).rejects.toBe("boom");
    expect(offers).toEqual([]);
    await gate.promise;
  });

  it("in a browser calls nothing and opens the gate", async () => {
    const { d, opened } = deps();
    const gate = createGate();
    await runStartupDocuments(d, gate);
    await gate.promise;
    expect(opened).toEqual([]);
  });
});

describe("documents of a second launch", () => {
  it("wait for the start-up flow and open batch after batch in arrival order", async () => {
    const { d, opened, toasts } = deps({ "/w/x.talvo": new Error("/w/x.talvo: gone") });
    const gate = createGate();
    const receive = openFilesQueue(gate, d);
    void receive(["/w/1.talvo", "/w/x.talvo"]);
    const last = receive(["/w/2.talvo"]);
    await Promise.resolve();
    expect(opened).toEqual([]);
    gate.open();
    await last;
    expect(opened).toEqual(["/w/1.talvo", "/w/x.talvo", "/w/2.talvo"]);
    expect(toasts).toEqual(["Cannot open x.talvo: /w/x.talvo: gone"]);
  });
});
