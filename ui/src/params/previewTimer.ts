// A model preview that waits for the typing to stop: each change restarts the
// timer, a change to nothing clears the preview at once, and closing the
// dialog clears it too.

export const PARAMETER_PREVIEW_MS = 300;
export const CONFIGURATION_PREVIEW_MS = 250;

export interface PreviewTarget<Op> {
  preview(op: Op): void;
  clear(): void;
}

export class DebouncedPreview<Op> {
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly delayMs: number,
    private readonly target: PreviewTarget<Op>,
  ) {}

  /** Previews the op once no other change came for the delay; null clears the preview now. */
  change(op: Op | null): void {
    this.cancel();
    if (op === null) {
      this.target.clear();
      return;
    }
    this.timer = setTimeout(() => {
      this.timer = null;
      this.target.preview(op);
    }, this.delayMs);
  }

  /** Forgets a waiting preview without touching the one shown. */
  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }

  get waiting(): boolean {
    return this.timer !== null;
  }
}
