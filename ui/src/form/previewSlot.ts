// One preview in flight: while a request runs, the newest edit waits in a
// single slot (each newer one replacing the one waiting) and is sent when the
// answer arrives.

export class PreviewSlot<T> {
  private running = false;
  private waiting: { value: T } | null = null;

  constructor(private readonly send: (value: T) => Promise<unknown>) {}

  get busy(): boolean {
    return this.running;
  }

  push(value: T): void {
    if (this.running) {
      this.waiting = { value };
      return;
    }
    void this.run(value);
  }

  /** Forgets the edit waiting, if any; the one running still answers. */
  drop(): void {
    this.waiting = null;
  }

  private async run(value: T): Promise<void> {
    this.running = true;
    try {
      await this.send(value);
    } catch {
      // The sender reports its own failures.
    } finally {
      this.running = false;
    }
    const next = this.waiting;
    this.waiting = null;
    if (next) void this.run(next.value);
  }
}
