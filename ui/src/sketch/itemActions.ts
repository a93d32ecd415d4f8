// Presses on what the overlay draws outside the curves' pick (constraint glyphs, dimension
// labels, texts) and the right-click menus: the element menu, the dimension menu and their
// actions, promoting a dimension to a parameter the optimisation study varies among them.

import { currentSession } from "../session";
import { frameState, mainState } from "../store";
import { dimensionMenu, type SketchMenu } from "./contextMenus";
import type { Dimensioning } from "./dimensioning";
import type { EditPipeline } from "./edits";
import type { Vec2 } from "./geometry";
import {
  dimensionMenuStep,
  elementMenuStep,
  menusAllowed,
  requestedMenu,
  type MenuRequest,
} from "./itemMenus";
import type { ModifyWiring } from "./modify/wiring";
import type { OverlayScale } from "./overlayScale";
import { entityClick, itemClick } from "./selectTool";
import type { SketchActions } from "./sketchActions";
import type { SketchDimension } from "./sketchRecord";
import type { SketchSource } from "./sketchSource";
import { sketchState } from "./store";
import { addStudyVariable, promoteDimension } from "./vary";

export class ItemActions {
  constructor(
    private readonly source: SketchSource,
    private readonly scale: OverlayScale,
    private readonly pipeline: EditPipeline,
    private readonly dims: Dimensioning,
    private readonly actions: SketchActions,
    private readonly modify: ModifyWiring,
  ) {}

  /** A press on a glyph or a label: Shift or Ctrl toggles the item, otherwise it is all that is selected. */
  selectItem(id: string, additive = false): void {
    if (sketchState().sketchId === null) return;
    // Like any click in the sketch, a press on a label or glyph sends an open value box first.
    if (sketchState().dimInput !== null) {
      void this.dims.commit();
      return;
    }
    sketchState().set((st) => ({ ...itemClick(st, id, { shift: additive }), menu: null }));
  }

  /**
   * A press on an entity drawn outside the curves' pick (a text): the select tool selects it,
   * Move/Copy and mirror's objects field toggle it; other tools ignore it.
   */
  pickEntity(id: string, additive = false): void {
    const s = sketchState();
    if (s.sketchId === null) return;
    if (s.dimInput !== null) {
      void this.dims.commit();
      return;
    }
    const edit = this.modify.active() ? this.modify.edit() : null;
    if (edit?.tool === "transform" || (edit?.tool === "mirror" && edit.field === "objects")) {
      this.modify.toggle(id);
      return;
    }
    if (s.tool !== "select") return;
    sketchState().set((st) => ({ ...entityClick(st, id, { shift: additive }), menu: null }));
  }

  private menusAllowed(): boolean {
    const s = sketchState();
    return s.sketchId !== null && s.readOnly === null && menusAllowed(s);
  }

  /** A right click on a dimension's label. */
  dimensionMenu(id: string, x: number, y: number): void {
    if (!this.menusAllowed()) return;
    const d = this.source.record()?.dimensions?.find((item) => item.id === id);
    sketchState().set((st) => dimensionMenuStep(st, d, x, y));
  }

  /** A right click on the sketch off any label; false when no menu applies (the click then escapes). */
  contextMenu(p: Vec2, x: number, y: number): boolean {
    if (!this.menusAllowed()) return false;
    const hit = this.source.view().pick(p, this.scale.tolerance())?.id ?? null;
    const step = elementMenuStep(
      sketchState().selection,
      hit,
      (ids) => this.actions.referenceTargets(ids),
      x,
      y,
    );
    if (!step.menu) return false;
    sketchState().set({ selection: step.selection, menu: step.menu });
    return true;
  }

  /** The menu the open request shows, from the sketch as it is now. */
  openMenu(): SketchMenu | null {
    const view = this.source.view();
    const targets = this.actions.referenceTargets().map((id) => view.entities.get(id)!);
    return requestedMenu(sketchState().menu, this.source.record()?.dimensions ?? [], targets);
  }

  closeMenu(): void {
    sketchState().set({ menu: null });
  }

  /** Runs an entry of the menu opened by `request` (the open one unless told). */
  menuAction(action: string, request: MenuRequest | null = sketchState().menu): void {
    const s = sketchState();
    const dimension = request?.dimension;
    const varied = this.varyTarget(request);
    const targets = this.actions.referenceTargets();
    this.closeMenu();
    if (s.sketchId === null || request === null) return;
    if (action === "vary" && varied) void this.varyDimension(varied.id);
    else if (action === "deleteDimension" && dimension) {
      s.set((st) => ({ selectedItems: st.selectedItems.filter((id) => id !== dimension) }));
      void this.pipeline.runOps([
        { op: "sketch.delete_dimension", sketch_id: s.sketchId, dimension_id: dimension },
      ]);
    } else if (action === "reference") void this.actions.setReference(targets);
    else if (action === "deleteElements") {
      s.set({ selection: targets, selectedItems: [] });
      void this.actions.deleteSelection();
    }
  }

  /** The dimension the open menu's "Vary..." promotes, when it offers it. */
  varyTarget(request: MenuRequest | null = sketchState().menu): SketchDimension | null {
    const id = request?.dimension;
    const d = id === undefined ? undefined : this.source.record()?.dimensions?.find((item) => item.id === id);
    return d && dimensionMenu(d) ? d : null;
  }

  /** Promotes a dimension to a parameter the optimisation study varies; answers its name. */
  varyDimension(id: string): Promise<string | null> {
    const s = sketchState();
    const session = currentSession();
    const d = this.source.record()?.dimensions?.find((item) => item.id === id);
    if (!d || s.sketchId === null || s.readOnly || !session) return Promise.resolve(null);
    return promoteDimension(
      {
        doc: () => this.source.doc(),
        apply: (op) => this.pipeline.queued(() => session.apply(op)),
        pushUndoGroup: (count) => this.pipeline.pushUndoGroup(count),
        reload: () => session.refreshDoc(),
        toast: (kind, text) => mainState().toast(kind, text),
        addVariable: (parameter) => {
          addStudyVariable(parameter);
          frameState().set({ panels: { ...frameState().panels, optimisation: true } });
        },
      },
      s.sketchId,
      d,
    );
  }
}
