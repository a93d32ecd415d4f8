// The dimension tool and the value box: picks become a draft whose type follows the cursor, a
// click places it and opens the box; the box also edits a stored dimension. Its commit is one
// undo step, tracked so that `idle` waits for it.

import type { ExpressionPreview } from "../expr";
import { mainState } from "../store";
import {
  commitOp,
  editInput,
  inputPlace,
  inputPreview,
  targetKey,
  withDriven,
  withRadialToggled,
  type DimInput,
} from "./dimensionInput";
import { DIMENSION_TEXTS } from "./dimensionTool";
import type { EditPipeline } from "./edits";
import type { Vec2 } from "./geometry";
import type { OverlayScale } from "./overlayScale";
import { dimensionClick, DIMENSION_PROMPT } from "./pickTools";
import type { SketchSource } from "./sketchSource";
import { sketchState, type SketchState } from "./store";

export class Dimensioning {
  /** The value box's commit on its way, so a second Enter does not add the dimension twice. */
  private committing: Promise<boolean> | null = null;

  constructor(
    private readonly source: SketchSource,
    private readonly scale: OverlayScale,
    private readonly pipeline: EditPipeline,
  ) {}

  /** A dimension tool click: geometry joins the picks, a click elsewhere places the draft. */
  pick(p: Vec2): void {
    const s = sketchState();
    const view = this.source.view();
    const near = view.pick(p, this.scale.tolerance());
    const type = near ? view.entities.get(near.id)?.type : undefined;
    const click = dimensionClick(view, s.picks, near && type ? { id: near.id, type } : null, p);
    s.set({ picks: click.picks, prompt: click.prompt });
    if (click.toast) mainState().toast("info", click.toast);
    if (click.box) this.open(click.box);
  }

  open(input: DimInput): void {
    sketchState().transition("valueBoxOpen", { dimInput: input, prompt: DIMENSION_TEXTS.type });
  }

  /** Opens the value box on a stored dimension (a double click on its label), and selects it. */
  edit(id: string, labelAt: Vec2 | null = null): void {
    const s = sketchState();
    if (s.sketchId === null || s.readOnly) return;
    const input = editInput(this.source.record(), this.source.view(), id, labelAt);
    if (!input) return;
    s.set({ selectedItems: [id] });
    this.open(input);
  }

  /** The store fields of a closed value box: the prompt goes back to the tool's. */
  closed(): Pick<SketchState, "dimInput" | "prompt"> {
    const s = sketchState();
    if (s.tool !== "dimension") return { dimInput: null, prompt: s.creation?.prompt ?? "" };
    return { dimInput: null, prompt: s.picks.length > 0 ? DIMENSION_TEXTS.place : DIMENSION_PROMPT };
  }

  close(): void {
    sketchState().transition("valueBoxClose", this.closed());
  }

  setText(text: string): void {
    this.update((input) => ({ ...input, text }));
  }

  setDriven(driven: boolean): void {
    this.update((input) => withDriven(input, driven));
  }

  toggleRadial(): void {
    this.update(withRadialToggled);
  }

  private update(change: (input: DimInput) => DimInput): void {
    sketchState().set((st) => (st.dimInput ? { dimInput: change(st.dimInput) } : {}));
  }

  /** The value box's preview, in the scope the dimension's value will be evaluated in. */
  preview(input: DimInput): ExpressionPreview | null {
    return inputPreview(this.source.doc(), this.source.record(), input);
  }

  /** Where the value box stands in overlay pixels, or null before the overlay has drawn the sketch. */
  at(input: DimInput): Vec2 | null {
    const at = inputPlace(this.source.view(), this.source.record(), input);
    const screen = this.scale.screen;
    return at && screen ? screen.toScreen(at) : null;
  }

  /**
   * Sends the value box: a new dimension or the edit of a stored one, one undo step. On success
   * the box closes and the picks clear; a rejection keeps the box with the user's text.
   */
  commit(): Promise<boolean> {
    if (this.committing) return this.committing;
    const s = sketchState();
    const input = s.dimInput;
    if (!input || s.sketchId === null || s.readOnly) return Promise.resolve(false);
    const op = commitOp(s.sketchId, this.source.record(), input);
    if (!op) {
      s.transition("valueBoxClose", this.closed());
      return Promise.resolve(true);
    }
    const key = targetKey(input);
    const done = this.pipeline.applyOne(op, DIMENSION_TEXTS.rejected).then((ok) => {
      this.committing = null;
      const now = sketchState().dimInput;
      if (ok && now && targetKey(now) === key)
        sketchState().transition("valueBoxClose", (st) => ({
          dimInput: null,
          picks: [],
          prompt: st.tool === "dimension" ? DIMENSION_PROMPT : (st.creation?.prompt ?? ""),
        }));
      return ok;
    });
    this.committing = this.pipeline.track(done);
    return this.committing;
  }
}
