// Web links from a report open only when the user has just clicked: a report's
// own scripts can post links at any time, but not a click. Once a link opened,
// the next one waits for a new click (the activation must lapse first). Where
// the web view cannot tell, the user is asked.

export interface Activation {
  readonly isActive: boolean;
}

export type GateAnswer = "open" | "ask" | "drop";

export class ActivationGate {
  private spent = false;
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(
    private readonly activation: () => Activation | undefined,
    private readonly every = (fn: () => void, ms: number) => setInterval(fn, ms),
    private readonly stop = (timer: ReturnType<typeof setInterval>) => clearInterval(timer),
  ) {}

  /** Whether a web link may open now; "open" spends the click. */
  check(): GateAnswer {
    const activation = this.activation();
    if (!activation) return "ask";
    if (!activation.isActive || this.spent) return "drop";
    this.spend();
    return "open";
  }

  /** The click counts as used until its activation has lapsed. */
  private spend(): void {
    this.spent = true;
    if (this.timer !== null) return;
    this.timer = this.every(() => {
      if (this.activation()?.isActive) return;
      this.spent = false;
      if (this.timer !== null) this.stop(this.timer);
      this.timer = null;
    }, 100);
  }
}
