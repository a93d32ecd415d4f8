// Playback of computed frames at real time: the clock moves the shown time
// from where it stands to the end, and each tick shows the frame nearest it.

export interface Clock {
  now(): number;
  /** Calls back at the next frame; answers the cancel. */
  frame(callback: () => void): () => void;
}

export const pageClock: Clock = {
  now: () => performance.now(),
  frame(callback) {
    if (typeof requestAnimationFrame === "function") {
      const id = requestAnimationFrame(callback);
      return () => cancelAnimationFrame(id);
    }
    const id = setTimeout(callback, 16);
    return () => clearTimeout(id);
  },
};

export class Playback {
  private cancel: (() => void) | null = null;

  constructor(
    private readonly clock: Clock,
    /** Shows a time; answers false when playback must end there. */
    private readonly show: (time: number) => void,
    private readonly ended: () => void,
  ) {}

  get playing(): boolean {
    return this.cancel !== null;
  }

  /** Plays from `from` to `until` seconds; at the end it stops on the last time. */
  play(from: number, until: number): void {
    this.pause();
    const start = this.clock.now() - from * 1000;
    const tick = () => {
      const time = Math.min(until, (this.clock.now() - start) / 1000);
      this.show(time);
      if (time >= until) {
        this.cancel = null;
        this.ended();
        return;
      }
      this.cancel = this.clock.frame(tick);
    };
    this.cancel = this.clock.frame(tick);
  }

  pause(): void {
    this.cancel?.();
    this.cancel = null;
  }
}
