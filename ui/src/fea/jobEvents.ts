// The queue between the backend's job notifications and the store: events are
// folded in batches, at most one flush per 100 ms, so a solver reporting
// thousands of iterations redraws the run panel a few times a second; a job's
// `done` event flushes at once, then the finished job is followed up.

import type { JobEvent, JobUpdate } from "./jobs";

export const FLUSH_MS = 100;

export interface Timers {
  setTimeout(run: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  now(): number;
}

export const realTimers: Timers = {
  setTimeout: (run, ms) => setTimeout(run, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
  now: () => Date.now(),
};

export interface QueueHooks {
  /** Folds a batch into the store, in arrival order. */
  fold(updates: JobUpdate[]): void;
  /** A job's `done` event was folded. */
  finished(update: JobUpdate & { event: JobEvent }): void;
}

export class JobEventQueue {
  private queued: JobUpdate[] = [];
  private timer: unknown = null;
  private lastFlush = -Infinity;
  private disposed = false;

  constructor(
    private readonly hooks: QueueHooks,
    private readonly timers: Timers = realTimers,
  ) {}

  push(update: JobUpdate): void {
    if (this.disposed) return;
    this.queued.push(update);
    if (update.event?.type === "done") {
      this.flush();
      this.hooks.finished(update as JobUpdate & { event: JobEvent });
      return;
    }
    if (this.timer !== null) return;
    const wait = Math.max(0, this.lastFlush + FLUSH_MS - this.timers.now());
    this.timer = this.timers.setTimeout(() => {
      this.timer = null;
      this.flush();
    }, wait);
  }

  /** Folds everything queued now. */
  flush(): void {
    if (this.timer !== null) {
      this.timers.clearTimeout(this.timer);
      this.timer = null;
    }
    this.lastFlush = this.timers.now();
    if (this.queued.length === 0) return;
    const batch = this.queued;
    this.queued = [];
    this.hooks.fold(batch);
  }

  /** The session ended: the timer goes and queued events are dropped. */
  dispose(): void {
    this.disposed = true;
    if (this.timer !== null) this.timers.clearTimeout(this.timer);
    this.timer = null;
    this.queued = [];
  }
}
