/**
 * Hover and click on the viewport: the hover pick runs at most once per
 * animation frame at the latest pointer position, and a click selects with the
 * mode its modifiers choose, or goes to the armed form input's handler.
 */
import type { PickRef } from "./highlights";
import { pickKey } from "../selection";
import { clickMode, type SelectionMode } from "./pickFilter";

/** Takes clicks while a form input is armed: the pick, the mode and, for a face, the surface point. */
export type PickHandler = (
  pick: PickRef | null,
  mode: SelectionMode,
  point: [number, number, number] | null,
) => void;

/** The selection the viewport feeds. */
export interface PickSelection {
  select(ref: PickRef, mode: SelectionMode): void;
  clear(): void;
  setHover(ref: PickRef | null): void;
}

/** What the picking layer needs of the controller. */
export interface PickSource {
  pick(x: number, y: number): PickRef | null;
  getPickHandler(): PickHandler | null;
  /** The surface point on a body under a canvas point. */
  surfaceOn(x: number, y: number, bodyId: string): [number, number, number] | null;
}

export class ViewportPicking {
  private pending: { x: number; y: number } | null = null;
  private frame: number | null = null;
  private hovered: string | null = null;

  constructor(
    private readonly source: PickSource,
    private readonly selection: PickSelection,
    private readonly requestFrame: (cb: () => void) => number = (cb) => requestAnimationFrame(cb),
    private readonly cancelFrame: (id: number) => void = (id) => cancelAnimationFrame(id),
  ) {}

  /** A pointer move with no button pressed, not over the view cube. */
  hover(x: number, y: number) {
    this.pending = { x, y };
    if (this.frame !== null) return;
    this.frame = this.requestFrame(() => {
      this.frame = null;
      const at = this.pending;
      this.pending = null;
      if (at) this.setHover(this.source.pick(at.x, at.y));
    });
  }

  /** Leaving the canvas, starting a drag, setting a filter, pointing at the view cube. */
  clearHover() {
    this.pending = null;
    if (this.frame !== null) this.cancelFrame(this.frame);
    this.frame = null;
    this.setHover(null);
  }

  click(x: number, y: number, modifiers: { ctrl?: boolean; meta?: boolean; shift?: boolean }) {
    const mode = clickMode(modifiers);
    const pick = this.source.pick(x, y);
    const handler = this.source.getPickHandler();
    if (handler) {
      const point = pick?.kind === "face" ? this.source.surfaceOn(x, y, pick.bodyId) : null;
      handler(pick, mode, point);
      return;
    }
    if (pick) this.selection.select(pick, mode);
    else if (mode === "replace") this.selection.clear();
  }

  dispose() {
    if (this.frame !== null) this.cancelFrame(this.frame);
    this.frame = null;
  }

  private setHover(ref: PickRef | null) {
    const key = ref && pickKey(ref);
    if (key === this.hovered) return;
    this.hovered = key;
    this.selection.setHover(ref);
  }
}
