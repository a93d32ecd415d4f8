import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { memoryStorage } from "../base/testing";
import { installFakeShell, type FakeShell } from "../desktop/testing";
import { type BackendSession, useTabsStore } from "../session";
import { AutoSaver, AutoSaveTracker, dueTime, type SaveOutcome, type Timers } from "./autosave";
import { AUTOSAVE_KEY, readAutoSaveSettings, useAutoSaveSettings } from "../settings/autosaveSettings";
import { edit, type FilesBackend, openDoc, startFilesSession, toastTexts } from "./testing";

const S = 1_000;
const MIN = 60_000;

describe("due time", () => {
  it.each([
    ["5 s after a lone edit", { first: 0, last: 0 }, 2 * MIN, 0, 5 * S],
    ["at the interval when edits go on", { first: 0, last: 118 * S }, 2 * MIN, 0, 120 * S],
    ["the interval after the last edit when that is shorter", { first: 0, last: 1 * S }, 3 * S, 0, 3 * S],
    ["never before notBefore", { first: 0, last: 0 }, 2 * MIN, 27 * S, 27 * S],
  ])("%s", (_name, pending, interval, notBefore, due) => {
    expect(dueTime(pending, interval, notBefore)).toBe(due);
  });
});

describe("auto-saver", () => {
  let saves: number[];
  let outcome: () => Promise<SaveOutcome>;
  let interval: number;
  let saver: AutoSaver;

  beforeEach(() => {
    vi.useFakeTimers({ now: 0 });
    saves = [];
    outcome = async () => "saved";
    interval = 2 * MIN;
    saver = new AutoSaver(
      async () => {
        saves.push(Date.now());
        return outcome();
      },
      () => interval,
    );
  });

  afterEach(() => {
    saver.stop();
    vi.useRealTimers();
  });

  /** Edits at the given times (ms), running the clock to each, then to `until`. */
  async function run(edits: number[], until: number) {
    for (const at of edits) {
      await vi.advanceTimersByTimeAsync(at - Date.now());
      saver.edited("d");
    }
    await vi.advanceTimersByTimeAsync(until - Date.now());
  }

  it("interval 2 min with an edit every 2 s: the first save comes at 120 s", async () => {
    await run(
      Array.from({ length: 60 }, (_, i) => i * 2 * S),
      121 * S,
    );
    expect(saves).toEqual([120 * S]);
  });

  it("one edit with interval 1 min: the save comes 5 s later", async () => {
    interval = MIN;
    await run([0], 60 * S);
    expect(saves).toEqual([5 * S]);
  });

  it("a save that took 2 s holds the next one until 20 s after it ended", async () => {
    outcome = () => new Promise((resolve) => setTimeout(() => resolve("saved"), 2 * S));
    await run([0, 8 * S], 60 * S);
    expect(saves).toEqual([5 * S, 27 * S]);
  });

  it("a busy save runs again 3 s after, or 5 s after an edit made meanwhile when that is later", async () => {
    let busy = true;
    outcome = async () => (busy ? ((busy = false), "busy") : "saved");
    await run([0], 30 * S);
    expect(saves).toEqual([5 * S, 8 * S]);

    busy = true;
    saves = [];
    await run([40 * S, 46 * S], 80 * S);
    expect(saves).toEqual([45 * S, 51 * S]);
  });

  it("a failed save is retried one interval later", async () => {
    let failures = 1;
    outcome = async () => (failures-- > 0 ? "failed" : "saved");
    interval = MIN;
    await run([0], 120 * S);
    expect(saves).toEqual([5 * S, 65 * S]);
  });

  it("a document forgotten during its save is not scheduled again", async () => {
    outcome = () => new Promise((resolve) => setTimeout(() => resolve("failed"), S));
    await run([0], 5 * S);
    saver.forget("d");
    await vi.advanceTimersByTimeAsync(10 * MIN);
    expect(saves).toEqual([5 * S]);
    expect(saver.has("d")).toBe(false);
  });
});

describe("settings", () => {
  it.each([
    [null, { saveInPlace: false, intervalMin: 2 }],
    ["{not json", { saveInPlace: false, intervalMin: 2 }],
    ['{"saveInPlace":true,"intervalMin":5}', { saveInPlace: true, intervalMin: 5 }],
    ['{"saveInPlace":"yes","intervalMin":3}', { saveInPlace: false, intervalMin: 2 }],
    ['{"saveInPlace":1,"intervalMin":"10"}', { saveInPlace: false, intervalMin: 2 }],
  ])("the stored %j reads as %j", (text, settings) => {
    expect(readAutoSaveSettings({ getItem: () => text, setItem: () => {} })).toEqual(settings);
  });

  it("unreadable storage gives the defaults", () => {
    const storage = {
      getItem: () => {
        throw new Error("denied");
      },
      setItem: () => {},
    };
    expect(readAutoSaveSettings(storage)).toEqual({ saveInPlace: false, intervalMin: 2 });
  });
});

/** Timers run by hand, so the tracker's saves come exactly when the test says. */
class ManualTimers implements Timers {
  now = 1_000.6;
  private queue = new Map<number, { at: number; run: () => void }>();
  private next = 1;
  set(run: () => void, ms: number) {
    const id = this.next++;
    this.queue.set(id, { at: this.now + ms, run });
    return id;
  }
  clear(handle: unknown) {
    this.queue.delete(handle as number);
  }
  advance(ms: number) {
    const target = this.now + ms;
    for (;;) {
      const due = [...this.queue.entries()]
        .filter(([, t]) => t.at <= target)
        .sort((a, b) => a[1].at - b[1].at);
      if (!due.length) break;
      const [id, timer] = due[0];
      this.queue.delete(id);
      this.now = timer.at;
      timer.run();
    }
    this.now = target;
  }
}

describe("tracker", () => {
  let backend: FilesBackend;
  let session: BackendSession;
  let shell: FakeShell;
  let timers: ManualTimers;
  let tracker: AutoSaveTracker;
  let storage: Map<string, string>;

  beforeEach(async () => {
    const local = memoryStorage();
    storage = local.map;
    vi.stubGlobal("localStorage", local);
    useAutoSaveSettings.setState({ saveInPlace: false, intervalMin: 2 });
    ({ backend, session } = await startFilesSession());
    shell = installFakeShell();
    timers = new ManualTimers();
    tracker = new AutoSaveTracker({ clock: () => timers.now, timers });
    tracker.start();
  });

  afterEach(() => {
    tracker.stop();
    session.stop();
    shell.remove();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
  });

  const recoverySets = () => shell.argsOf("recovery_set");

  it("sends the recovery list only when a (doc, file, title) triple changes, with whole-ms times", async () => {
    const a = await openDoc(backend, "Part A", null);
    const sentBefore = recoverySets().length;
    await edit(backend, a);
    expect(recoverySets().slice(sentBefore)).toEqual([
      { docs: [{ doc_id: a, file_path: null, title: "Part A", since: 1000 }] },
    ]);
    timers.advance(3 * S);
    await edit(backend, a);
    expect(recoverySets()).toHaveLength(sentBefore + 1);

    await session.rename("Part B", a);
    await vi.waitFor(() => expect(recoverySets()).toHaveLength(sentBefore + 2));
    expect(recoverySets().at(-1)).toEqual({
      docs: [{ doc_id: a, file_path: null, title: "Part B", since: 1000 }],
    });
  });

  it("auto-saves a document with a file in place; an untitled one never, though it is listed", async () => {
    useAutoSaveSettings.getState().set({ saveInPlace: true });
    expect(JSON.parse(storage.get(AUTOSAVE_KEY)!)).toEqual({ saveInPlace: true, intervalMin: 2 });
    const untitled = await openDoc(backend, "Sketchy", null, true);
    const filed = await openDoc(backend, "Gear", "/w/gear.talvo");
    await edit(backend, untitled);
    await edit(backend, filed);
    timers.advance(5 * S);
    await vi.waitFor(() => expect(shell.argsOf("write_document")).toHaveLength(1));
    expect(shell.calls.find((c) => c.cmd === "write_document")?.options).toEqual({
      headers: { path: "%2Fw%2Fgear.talvo" },
    });
    await vi.waitFor(() => expect(useTabsStore.getState().findTab(filed)?.dirty).toBe(false));
    expect(useTabsStore.getState().findTab(untitled)?.dirty).toBe(true);
    expect(recoverySets().at(-1)).toEqual({
      docs: [{ doc_id: untitled, file_path: null, title: "Sketchy", since: 1000 }],
    });
  });

  it("reports the first failure of a run of failed auto-saves only", async () => {
    useAutoSaveSettings.getState().set({ saveInPlace: true });
    shell.answers.set("write_document", new Error("/w/gear.talvo: Read-only file system"));
    const filed = await openDoc(backend, "Gear", "/w/gear.talvo");
    await edit(backend, filed);
    timers.advance(5 * S);
    await vi.waitFor(() => expect(shell.argsOf("write_document")).toHaveLength(1));
    await vi.waitFor(() =>
      expect(toastTexts()).toContain("Auto-save of gear.talvo failed: /w/gear.talvo: Read-only file system"),
    );
    timers.advance(2 * MIN);
    await vi.waitFor(() => expect(shell.argsOf("write_document")).toHaveLength(2));
    expect(toastTexts().filter((t) => t.startsWith("Auto-save"))).toHaveLength(1);
  });
});
