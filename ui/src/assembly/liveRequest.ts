// A panel's live request: each change of its inputs (re)starts a short timer,
// and only the answer of the newest request is kept, so a burst of edits costs
// one request and a slow answer never replaces a newer one.

import { errorText } from "../base/errors";

export interface LiveState<T> {
  result: T | null;
  error: string | null;
  busy: boolean;
}

export const idleLive = <T>(): LiveState<T> => ({ result: null, error: null, busy: false });

export class LiveRequest<T> {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private generation = 0;
  private state: LiveState<T> = idleLive();

  constructor(
    private readonly delayMs: number,
    private readonly publish: (state: LiveState<T>) => void,
  ) {}

  private update(change: Partial<LiveState<T>>): void {
    this.state = { ...this.state, ...change };
    this.publish(this.state);
  }

  /** Sends `send` once the inputs rest for the delay; the last good result stays until a new one comes. */
  schedule(send: () => Promise<T>): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.run(send);
    }, this.delayMs);
  }

  private async run(send: () => Promise<T>): Promise<void> {
    const mine = ++this.generation;
    this.update({ busy: true });
    try {
      const result = await send();
      if (mine === this.generation) this.update({ result, error: null, busy: false });
    } catch (error) {
      if (mine === this.generation) this.update({ error: errorText(error), busy: false });
    }
  }

  /** Disabled inputs: no request waits or counts, and result and error are cleared. */
  clear(): void {
    this.generation++;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.update(idleLive());
  }
}
