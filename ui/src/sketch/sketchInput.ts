// The overlay's pointer events and the keys of an open sketch, routed by the editor's mode: a
// press places a creation tool's click, picks for a dimension or a constraint, feeds a modify
// tool, sends the value box, or selects (starting a drag on geometry, a box elsewhere). Escape
// cancels one thing at a time and never leaves the sketch.

import { mainState } from "../store";
import { moveBox, releaseBox, startBox, boxHits, type BoxState } from "./boxSelect";
import type { Dimensioning } from "./dimensioning";
import type { DragController } from "./drag";
import { escapeStep, keyAction, type KeyInput } from "./edits";
import type { Vec2 } from "./geometry";
import type { ModifyWiring } from "./modify/wiring";
import type { OverlayScale } from "./overlayScale";
import { entityClick, type ClickModifiers } from "./selectTool";
import type { SketchActions } from "./sketchActions";
import type { SketchSource } from "./sketchSource";
import { sketchState } from "./store";
import type { ToolRunner } from "./toolRunner";

export type InputParts = {
  source: SketchSource;
  scale: OverlayScale;
  dragger: DragController;
  modify: ModifyWiring;
  tools: ToolRunner;
  dims: Dimensioning;
  actions: SketchActions;
};

export class SketchInput {
  constructor(private readonly parts: InputParts) {}

  pointerDown(p: Vec2, shift = false, toggle = false): void {
    if (sketchState().sketchId === null) return;
    sketchState().set({ cursor: p });
    const { tools, dims, modify } = this.parts;
    switch (sketchState().mode) {
      case "valueBox":
        void dims.commit();
        return;
      case "dimensioning":
        dims.pick(p);
        return;
      case "creating":
        tools.click(p);
        return;
      case "constraining":
        tools.constraintPick(p);
        return;
      case "modifying":
        void modify.pointerDown(p, { shift, ctrl: toggle });
        return;
      case "select":
        this.selectPress(p, { shift, ctrl: toggle });
        return;
    }
  }

  /** The select tool's press: geometry is selected (and, unless read-only, dragged), empty space starts a box. */
  private selectPress(p: Vec2, mods: ClickModifiers): void {
    const { source, scale, dragger } = this.parts;
    const s = sketchState();
    const hit = source.view().pick(p, scale.tolerance());
    if (!hit) {
      const at = scale.screen?.toScreen(p);
      if (at) s.transition("boxStart", { box: startBox(at, mods) });
      return;
    }
    s.set((st) => entityClick(st, hit.id, mods));
    const docId = mainState().docId;
    if (s.readOnly || mods.shift || mods.ctrl || docId === null || s.sketchId === null) return;
    const started = dragger.start({
      docId,
      sketchId: s.sketchId,
      entityId: hit.id,
      at: p,
      tol: scale.tolerance(),
    });
    if (started) s.transition("dragStart");
  }

  /**
   * A move: the drag takes its target (the cursor is not stored meanwhile, the solved drag
   * answers redraw), the box its corner, any other mode the cursor.
   */
  pointerMove(p: Vec2, ctrl = false): void {
    const { source, scale, dragger, modify } = this.parts;
    const s = sketchState();
    if (s.mode === "dragging") {
      dragger.move(p, { ctrl });
      return;
    }
    const box = s.box as BoxState | null;
    const screen = scale.screen;
    if (s.mode === "boxing" && box && screen) {
      const hitsOf = (a: Vec2, b: Vec2) =>
        boxHits(
          { view: source.view(), toScreen: screen.toScreen, toSketch: screen.toSketch, items: screen.items },
          a,
          b,
        );
      s.set({ cursor: p, box: moveBox(box, screen.toScreen(p), scale.tolerancePx(), hitsOf) });
      return;
    }
    s.set({ cursor: p });
    if (modify.active()) modify.pointerMove(p);
  }

  pointerUp(p: Vec2, ctrl = false): void {
    const { dragger, modify } = this.parts;
    const s = sketchState();
    if (s.mode === "dragging") {
      s.transition("dragEnd", { cursor: p });
      void dragger.end(p, { ctrl });
      return;
    }
    if (s.mode === "boxing") {
      const box = s.box as BoxState | null;
      s.transition("boxEnd", (st) => ({ ...(box ? releaseBox(box, st) : {}), box: null, cursor: p }));
      return;
    }
    s.set({ cursor: p });
    if (modify.active()) modify.pointerUp(p);
  }

  /** A second finger or a lost capture: a drag ends where it is, a box selects nothing. */
  pointerCancel(): void {
    const { dragger, modify } = this.parts;
    if (sketchState().mode === "dragging") {
      sketchState().transition("dragEnd");
      void dragger.cancel();
    }
    modify.pointerCancel();
    sketchState().transition("boxEnd", { box: null });
  }

  pointerLeave(): void {
    sketchState().set({ cursor: null });
  }

  /** A double click finishes a chain or a spline, as Enter does. */
  doubleClick(): void {
    this.parts.tools.finish();
  }

  /** A key from the window's dispatcher; answers whether the sketch used it. */
  key(e: KeyInput): boolean {
    const { actions } = this.parts;
    const action = keyAction(e, sketchState().readOnly !== null);
    if (!action) return false;
    switch (action.kind) {
      case "undo":
        void actions.undo();
        return true;
      case "redo":
        void actions.redo();
        return true;
      case "escape":
        this.escape();
        return true;
      case "enter":
        this.enter();
        return true;
      case "delete":
        void actions.deleteSelection();
        return true;
    }
  }

  /** Enter sends the value box, runs the modify tool's step, or finishes a creation tool. */
  private enter(): void {
    const { tools, dims, modify } = this.parts;
    const mode = sketchState().mode;
    if (mode === "valueBox") void dims.commit();
    else if (mode === "modifying") void modify.enter();
    else tools.finish();
  }

  /** Cancels the first of: the box, the value box, the modify tool's picks, the creation tool's clicks, the picks, the selection; else goes back to select. */
  escape(): void {
    const { tools, dims, modify } = this.parts;
    const s = sketchState();
    const creation = s.creation;
    const step = escapeStep({
      box: s.box !== null,
      dimInput: s.dimInput !== null,
      modifyConsumes: () => modify.escape(),
      toolConsumes: () => creation?.escape() === true,
      picks: s.picks.length,
      tool: s.tool,
      selection: s.selection.length + s.selectedItems.length + s.highlight.length,
    });
    switch (step) {
      case "box":
        s.transition("boxEnd", { box: null });
        break;
      case "dimInput":
        s.transition("valueBoxClose", dims.closed());
        break;
      case "tool":
        s.set({ prompt: creation?.prompt ?? "" });
        break;
      case "picks":
        s.set({ picks: [] });
        break;
      case "selection":
        s.set({ selection: [], selectedItems: [], highlight: [] });
        break;
      case "select":
        tools.setTool("select");
        break;
    }
  }
}
