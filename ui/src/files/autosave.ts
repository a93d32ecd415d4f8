// Auto-save and the shell's list of unsaved documents. Every edit is already
// kept by the backend; auto-save writes documents that have a file back to it
// a few seconds after editing stops (at the latest once per interval), and the
// recovery list tells the shell which documents a crash would leave unsaved.

import { errorText } from "../base/errors";
import { invokeCommand, isDesktop } from "../desktop/bridge";
import type { RecoveryRecord } from "../desktop/startupDocuments";
import { tabTitle, useTabsStore, type Tab } from "../session";
import { mainState, useMainStore } from "../store";
import { autoSaveIntervalMs, useAutoSaveSettings } from "../settings/autosaveSettings";
import { saveInPlace, useExchangeStore } from "./exchange";
import { autoSaveBusy } from "../registry/ports";
import { watchFields } from "../base/watchFields";

export const QUIET_MS = 5_000;
export const BUSY_RETRY_MS = 3_000;
/** A save may come again only after ten times its own duration. */
export const PAUSE_FACTOR = 10;

export const AUTOSAVE_TEXTS = {
  failed: (title: string, text: string) => "Auto-save of " + title + " failed: " + text,
} as const;

export type SaveOutcome = "saved" | "busy" | "failed";

export interface PendingEdits {
  first: number;
  last: number;
}

/**
 * When a document's save is due: 5 s after the last edit (or the interval after
 * it when that is shorter), never later than the interval after the first
 * unsaved edit, and never before `notBefore`.
 */
export function dueTime(pending: PendingEdits, intervalMs: number, notBefore: number): number {
  return Math.max(
    notBefore,
    Math.min(pending.last + Math.min(QUIET_MS, intervalMs), pending.first + intervalMs),
  );
}

export interface Timers {
  set(run: () => void, ms: number): unknown;
  clear(handle: unknown): void;
}

const realTimers: Timers = {
  set: (run, ms) => setTimeout(run, ms),
  clear: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

interface DocState {
  pending: PendingEdits | null;
  timer: unknown;
  notBefore: number;
  saving: boolean;
}

/** Per-document scheduling of saves; the save itself is the caller's. */
export class AutoSaver {
  private readonly states = new Map<string, DocState>();

  constructor(
    private readonly save: (docId: string) => Promise<SaveOutcome>,
    private readonly intervalMs: () => number,
    private readonly clock: () => number = Date.now,
    private readonly timers: Timers = realTimers,
  ) {}

  has(docId: string): boolean {
    return this.states.has(docId);
  }

  edited(docId: string): void {
    const now = this.clock();
    let state = this.states.get(docId);
    if (!state) {
      state = { pending: null, timer: null, notBefore: 0, saving: false };
      this.states.set(docId, state);
    }
    state.pending = { first: state.pending?.first ?? now, last: now };
    if (!state.saving) this.schedule(docId, state);
  }

  forget(docId: string): void {
    const state = this.states.get(docId);
    if (!state) return;
    if (state.timer !== null) this.timers.clear(state.timer);
    this.states.delete(docId);
  }

  stop(): void {
    for (const docId of [...this.states.keys()]) this.forget(docId);
  }

  private schedule(docId: string, state: DocState): void {
    if (state.timer !== null) this.timers.clear(state.timer);
    state.timer = null;
    if (!state.pending) return;
    const delay = Math.max(0, dueTime(state.pending, this.intervalMs(), state.notBefore) - this.clock());
    state.timer = this.timers.set(() => void this.fire(docId, state), delay);
  }

  private async fire(docId: string, state: DocState): Promise<void> {
    state.timer = null;
    if (this.states.get(docId) !== state || state.saving || !state.pending) return;
    const taken = state.pending;
    state.pending = null;
    state.saving = true;
    const start = this.clock();
    let outcome: SaveOutcome;
    try {
      outcome = await this.save(docId);
    } catch {
      outcome = "failed";
    }
    if (this.states.get(docId) !== state) return;
    state.saving = false;
    const end = this.clock();
    if (outcome === "saved") {
      state.notBefore = end + PAUSE_FACTOR * Math.max(0, end - start);
    } else {
      // Edits made during the save keep the older first edit and their own last one.
      const during = state.pending as PendingEdits | null;
      state.pending = during ? { first: taken.first, last: during.last } : taken;
      state.notBefore = end + (outcome === "busy" ? BUSY_RETRY_MS : this.intervalMs());
    }
    if (state.pending) this.schedule(docId, state);
  }
}

const RECOMPUTING = new Set(["pending", "running"]);

function documentBusy(tab: Tab): boolean {
  if (useTabsStore.getState().question !== null) return true;
  if (useExchangeStore.getState().busy !== null) return true;
  const main = mainState();
  const recompute = tab.parked ? tab.parked.doc.recompute : main.recompute;
  if (main.capabilities?.recompute === true && RECOMPUTING.has(recompute.state)) return true;
  // Other parts of the page (the simulation's jobs) make a document's save wait through their port.
  for (const busy of autoSaveBusy.all()) if (busy(tab.docId)) return true;
  return false;
}

export interface TrackerOptions {
  clock?: () => number;
  timers?: Timers;
}

/**
 * Watches the tabs: which ones auto-save applies to and when they were edited,
 * and which ones belong in the shell's recovery list.
 */
export class AutoSaveTracker {
  readonly saver: AutoSaver;
  /** The last `recovery_set` call; closing waits for it. */
  lastRecoveryCall: Promise<unknown> = Promise.resolve();

  private readonly clock: () => number;
  private readonly dirtySince = new Map<string, number>();
  private readonly seenEdits = new Map<string, number>();
  private readonly reported = new Set<string>();
  private lastList: string | null = null;
  private readonly stops: (() => void)[] = [];

  constructor(options: TrackerOptions = {}) {
    this.clock = options.clock ?? Date.now;
    this.saver = new AutoSaver(
      (docId) => this.saveAction(docId),
      autoSaveIntervalMs,
      this.clock,
      options.timers,
    );
  }

  start(): void {
    this.walk();
    this.stops.push(
      watchFields(useTabsStore, ["tabs"], () => this.walk()),
      watchFields(useMainStore, ["docId", (s) => s.document?.name], () => this.walk()),
      watchFields(useAutoSaveSettings, ["saveInPlace"], () => this.saveInPlaceSwitched()),
    );
  }

  stop(): void {
    for (const stop of this.stops.splice(0)) stop();
    this.saver.stop();
  }

  private applies(tab: Tab): boolean {
    return isDesktop() && useAutoSaveSettings.getState().saveInPlace && tab.filePath !== null;
  }

  private walk(): void {
    const tabs = useTabsStore.getState().tabs;
    const now = this.clock();
    const present = new Set<string>();
    for (const tab of tabs) {
      present.add(tab.docId);
      if (tab.dirty) {
        if (!this.dirtySince.has(tab.docId)) this.dirtySince.set(tab.docId, now);
      } else this.dirtySince.delete(tab.docId);
      const seen = this.seenEdits.get(tab.docId);
      this.seenEdits.set(tab.docId, tab.edits);
      if (!this.applies(tab)) this.saver.forget(tab.docId);
      else if (seen !== undefined && tab.edits > seen) this.saver.edited(tab.docId);
    }
    for (const docId of [...this.seenEdits.keys()]) {
      if (present.has(docId)) continue;
      this.seenEdits.delete(docId);
      this.dirtySince.delete(docId);
      this.reported.delete(docId);
      this.saver.forget(docId);
    }
    this.sendRecoveryList(tabs, now);
  }

  /** The records of the dirty tabs, in tab order. */
  recoveryList(tabs: readonly Tab[], now: number): RecoveryRecord[] {
    return tabs
      .filter((t) => t.dirty)
      .map((t) => ({
        doc_id: t.docId,
        file_path: t.filePath,
        title: tabTitle(t),
        since: Math.floor(this.dirtySince.get(t.docId) ?? now),
      }));
  }

  private sendRecoveryList(tabs: readonly Tab[], now: number): void {
    if (!isDesktop()) return;
    const docs = this.recoveryList(tabs, now);
    const key = JSON.stringify(docs.map((d) => [d.doc_id, d.file_path, d.title]));
    if (key === this.lastList) return;
    this.lastList = key;
    this.lastRecoveryCall = invokeCommand("recovery_set", { docs }).catch((error) =>
      console.warn("recovery_set", error),
    );
  }

  private saveInPlaceSwitched(): void {
    for (const tab of useTabsStore.getState().tabs) {
      if (!this.applies(tab)) this.saver.forget(tab.docId);
      else if (tab.dirty) this.saver.edited(tab.docId);
    }
  }

  private async saveAction(docId: string): Promise<SaveOutcome> {
    const tab = useTabsStore.getState().findTab(docId);
    if (!tab || !tab.dirty || !tab.filePath || !useAutoSaveSettings.getState().saveInPlace) return "saved";
    if (documentBusy(tab)) return "busy";
    try {
      await saveInPlace(docId);
      this.reported.delete(docId);
      return "saved";
    } catch (error) {
      if (!this.reported.has(docId)) {
        this.reported.add(docId);
        mainState().toast("error", AUTOSAVE_TEXTS.failed(tabTitle(tab), errorText(error)));
      }
      return "failed";
    }
  }
}
