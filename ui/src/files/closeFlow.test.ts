import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { save } from "./exchange";
import { edit, type FilesBackend, openDoc, startFilesSession, toastTexts } from "./testing";
import { type BackendSession, type Answer, type Question, useTabsStore } from "../session";
import { documentSaver } from "../registry/ports";
import { mainState } from "../store";
import { installCloseFlow } from "./closeFlow";
import { installFakeShell, type FakeShell } from "../desktop/testing";

let backend: FilesBackend;
let session: BackendSession;
let shell: FakeShell;
let uninstall: () => void;
let recoveryCall: Promise<unknown>;
let unfill: () => void;

beforeEach(async () => {
  ({ backend, session } = await startFilesSession());
  shell = installFakeShell({ "plugin:dialog|save": null });
  unfill = documentSaver.fill(save);
  recoveryCall = Promise.resolve();
  uninstall = installCloseFlow({
    toast: (kind, text) => mainState().toast(kind, text),
    lastRecoveryCall: () => recoveryCall,
  });
});

afterEach(() => {
  unfill();
  uninstall();
  session.stop();
  shell.remove();
  vi.restoreAllMocks();
});

const tabs = () => useTabsStore.getState();
const dirty = (ids: string[]) => ids.map((id) => tabs().findTab(id)?.dirty);

let answered: Question | null = null;

/** Waits for the next save question and answers it; gives its title. */
async function answer(choice: Answer): Promise<string> {
  await vi.waitFor(() => {
    const q = tabs().question;
    if (!q || q === answered) throw new Error("no new question");
  });
  answered = tabs().question!;
  answered.answer(choice);
  return answered.title;
}

async function threeDirtyTabs(): Promise<string[]> {
  const ids = [
    await openDoc(backend, "A", "/w/a.talvo"),
    await openDoc(backend, "B", "/w/b.talvo"),
    await openDoc(backend, "C", "/w/c.talvo"),
  ];
  for (const id of ids) await edit(backend, id);
  return ids;
}

describe("close flow", () => {
  it("Don't Save, Save, Cancel: nothing closes and the first tab stays dirty", async () => {
    const ids = await threeDirtyTabs();
    shell.emit("close-requested", null);
    expect(await answer("discard")).toBe("a.talvo");
    expect(await answer("save")).toBe("b.talvo");
    expect(await answer("cancel")).toBe("c.talvo");
    await vi.waitFor(() => expect(tabs().question).toBeNull());
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(dirty(ids)).toEqual([true, false, true]);
    expect(shell.argsOf("write_document")).toHaveLength(1);
    expect(shell.argsOf("confirm_close")).toEqual([]);
  });

  it("when every tab was answered, marks the discarded ones clean and confirms after the last recovery call", async () => {
    const ids = await threeDirtyTabs();
    let settle!: () => void;
    recoveryCall = new Promise<void>((resolve) => (settle = resolve));
    shell.emit("close-requested", null);
    shell.emit("close-requested", null);
    await answer("discard");
    await answer("save");
    await answer("discard");
    await vi.waitFor(() => expect(dirty(ids)).toEqual([false, false, false]));
    expect(shell.argsOf("confirm_close")).toEqual([]);
    settle();
    await vi.waitFor(() => expect(shell.argsOf("confirm_close")).toHaveLength(1));
    // The second request came while the first was asked about: it asked nothing.
    expect(tabs().question).toBeNull();
  });

  it("a Save that fails stops the flow; a failing confirm_close says why", async () => {
    const [a] = await threeDirtyTabs();
    shell.answers.set("write_document", new Error("/w/a.talvo: No space left on device"));
    shell.emit("close-requested", null);
    await answer("save");
    await vi.waitFor(() =>
      expect(toastTexts()).toContain("Save failed: /w/a.talvo: No space left on device"),
    );
    expect(tabs().question).toBeNull();
    expect(dirty([a])).toEqual([true]);

    shell.answers.set("confirm_close", new Error("refused"));
    shell.emit("close-requested", null);
    for (let i = 0; i < 3; i++) await answer("discard");
    await vi.waitFor(() => expect(toastTexts()).toContain("Cannot close: refused"));
  });
});

describe("unsaved flag", () => {
  it("is sent at start and on every change; a failed call is sent again at the next change", async () => {
    expect(shell.argsOf("set_unsaved")).toEqual([{ unsaved: false }]);
    const id = await openDoc(backend, "A", "/w/a.talvo");
    shell.answers.set("set_unsaved", new Error("gone"));
    await edit(backend, id);
    await vi.waitFor(() => expect(console.warn).toHaveBeenCalledWith("set_unsaved", "gone"));
    shell.answers.delete("set_unsaved");
    await edit(backend, id);
    expect(shell.argsOf("set_unsaved")).toEqual([{ unsaved: false }, { unsaved: true }, { unsaved: true }]);
    await edit(backend, id);
    expect(shell.argsOf("set_unsaved")).toHaveLength(3);
  });
});
