// Web links from a report open only from a click inside that report's frame:
// its own scripts can post links at any time, but cannot click. A click in a
// frame gives the top window its user activation too, as does a click
// anywhere in the app, so the activation alone does not tell them apart. The
// frame the user clicked holds the focus, and a click in the app takes it
// away; while an activation the app's own input gave may still be running
// (the frame can take the focus by script), the user is asked. Once a link
// opened, the next one waits for a new click (the activation must lapse
// first). Where the web view cannot tell activations, the user is asked.

export interface Activation {
  readonly isActive: boolean;
}

export type GateAnswer = "open" | "ask" | "drop";

/** How long a click's activation lasts in the web views the page runs in. */
export const ACTIVATION_MS = 5_000;

/** What the page knows of the link's frame when it arrives. */
export interface LinkSource {
  /** The report's frame holds the focus. */
  frameFocused: boolean;
  /** Milliseconds since the last pointer or key input in the page itself. */
  sinceAppInput: number;
}

export class ActivationGate {
  private spent = false;
  private timer: ReturnType<typeof setInterval> | null = null;

  constructor(
    private readonly activation: () => Activation | undefined,
    private readonly every = (fn: () => void, ms: number) => setInterval(fn, ms),
    private readonly stop = (timer: ReturnType<typeof setInterval>) => clearInterval(timer),
  ) {}

  /** Whether a web link from a frame may open now; "open" and "ask" spend the click. */
  check(source: LinkSource): GateAnswer {
    if (!source.frameFocused || this.spent) return "drop";
    const activation = this.activation();
    if (!activation) return "ask";
    if (!activation.isActive) return "drop";
    this.spend();
    return source.sinceAppInput < ACTIVATION_MS ? "ask" : "open";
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

/** Notes the page's own pointer and key input; answers the milliseconds since the last. */
export function watchAppInput(target: Window, now = () => performance.now()): () => number {
  let last = -Infinity;
  const note = () => (last = now());
  for (const type of ["pointerdown", "pointerup", "mousedown", "keydown", "touchend"])
    target.addEventListener(type, note, true);
  return () => now() - last;
}
