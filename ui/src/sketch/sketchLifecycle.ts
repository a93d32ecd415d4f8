// Entering and leaving a sketch: the store reset, the workspace, the viewport dimmed and looking
// straight at the plane, the sketch's own body hidden while the overlay draws it; creating a
// sketch on a picked plane, tab switches, the assistant's read-only branch, and the slice.

import { errorText } from "../base/errors";
import type { Document } from "../schema";
import { selectionState } from "../selection";
import { currentSession } from "../session";
import { mainState } from "../store";
import { type Projection, currentViewport, sectionPlane, useSectionStore, bodyHidden } from "../viewport";
import type { DragController } from "./drag";
import type { EditPipeline } from "./edits";
import { toWorld, type StandardPlane } from "./frames";
import type { Vec2 } from "./geometry";
import { isReserved } from "./sketchRecord";
import type { SketchPlane, SketchSource } from "./sketchSource";
import type { StatusRefresh } from "./statusRefresh";
import { closedSketchState, sketchState } from "./store";

export const CREATE_TEXTS = {
  pickPlane: "Select a plane: an origin plane or a planar face",
  createFailed: "Create sketch failed",
} as const;

/** What a tab switch keeps of an open sketch, so that coming back restores it. */
export type Suspended = { sketchId: string; undo: number[]; redo: number[]; projection: Projection | null };

export class SketchLifecycle {
  /** The camera projection to restore on leaving, remembered on the first entry. */
  private projection: Projection | null = null;
  /** Whether the slice replaced the document's own section cut. */
  private sliced = false;

  constructor(
    private readonly source: SketchSource,
    private readonly pipeline: EditPipeline,
    private readonly dragger: DragController,
    private readonly status: StatusRefresh,
  ) {}

  enter(id: string, readOnly: { doc: Document; branch: string } | null = null): void {
    const s = sketchState();
    if (s.sketchId !== null && (s.sketchId !== id || (s.readOnly === null) !== (readOnly === null)))
      this.exit(false);
    this.dragger.abandon();
    this.pipeline.reset();
    this.status.reset();
    s.transition("open", {
      sketchId: id,
      readOnly,
      planePick: false,
      tool: "select",
      creation: null,
      selection: [],
      selectedItems: [],
      highlight: [],
      picks: [],
      pending: [],
      hoverGlyph: null,
      menu: null,
      drag: null,
      box: null,
      status: null,
      dimInput: null,
      edit: null,
      prompt: "",
    });
    const main = mainState();
    main.setWorkspace("Sketch");
    if (!readOnly) main.selectFeature(id);
    main.openDialog(null);
    selectionState().clear();
    const viewport = currentViewport();
    if (viewport) {
      viewport.setDimmed(true);
      viewport.setGroundGrid(false);
      viewport.toolActive = true;
      this.projection ??= viewport.getProjection();
      viewport.setProjection("orthographic");
    }
    this.syncSketchBodies();
    this.look(true);
    if (!readOnly) void this.status.refresh();
  }

  exit(toSolid = true): void {
    this.dragger.abandon();
    sketchState().transition("close", closedSketchState());
    if (this.sliced) this.restoreSection();
    const viewport = currentViewport();
    if (viewport) {
      viewport.setDimmed(false);
      viewport.setGroundGrid(true);
      viewport.toolActive = false;
      if (this.projection) viewport.setProjection(this.projection);
      viewport.requestRender();
    }
    this.projection = null;
    this.syncSketchBodies();
    if (toSolid) mainState().setWorkspace("Solid");
  }

  /** Leaves for a tab switch, keeping what `resume` needs. */
  suspend(): Suspended | null {
    const s = sketchState();
    if (s.sketchId === null || s.readOnly) return null;
    const kept = {
      sketchId: s.sketchId,
      undo: [...this.pipeline.undoStack],
      redo: [...this.pipeline.redoStack],
      projection: this.projection,
    };
    this.exit(false);
    return kept;
  }

  resume(kept: Suspended): boolean {
    if (!this.source.record(kept.sketchId)) return false;
    this.projection = kept.projection;
    this.enter(kept.sketchId);
    this.pipeline.reset({ undo: kept.undo, redo: kept.redo });
    return true;
  }

  setReadOnlyDoc(doc: Document): void {
    const readOnly = sketchState().readOnly;
    if (readOnly) sketchState().set({ readOnly: { ...readOnly, doc } });
  }

  /** The document changed: leave a sketch that is gone, else bring its status up to date. */
  documentChanged(): void {
    const s = sketchState();
    if (s.sketchId === null || s.readOnly) return;
    if (!this.source.record()) {
      this.exit();
      return;
    }
    void this.status.refresh();
  }

  /** The sketch's own body in the mesh is hidden while the overlay draws the sketch. */
  syncSketchBodies(): void {
    const viewport = currentViewport();
    if (!viewport) return;
    const open = sketchState().sketchId;
    const main = mainState();
    for (const body of this.source.bodies()) {
      if (body.meta.kind !== "sketch" || !viewport.bodyView(body.meta.id)) continue;
      const mine = open !== null && body.meta.feature_id === open;
      viewport.setVisibility(body.meta.id, !mine && !bodyHidden(body, main));
    }
  }

  /** Looks straight at the sketch, framing what it holds. */
  look(animate = true): void {
    const viewport = currentViewport();
    const frame = this.source.frame();
    if (!viewport || !frame) return;
    const view = this.source.view();
    let lo: Vec2 = [Infinity, Infinity];
    let hi: Vec2 = [-Infinity, -Infinity];
    const grow = (p: Vec2) => {
      lo = [Math.min(lo[0], p[0]), Math.min(lo[1], p[1])];
      hi = [Math.max(hi[0], p[0]), Math.max(hi[1], p[1])];
    };
    for (const [id, p] of view.points) if (!isReserved(id)) grow(p);
    for (const c of view.curves) if (!c.reference) c.pts.forEach(grow);
    const empty = lo[0] > hi[0];
    const centre: Vec2 = empty ? [0, 0] : [(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2];
    const radius = empty ? 60 : Math.max((Math.hypot(hi[0] - lo[0], hi[1] - lo[1]) / 2) * 1.3, 30);
    viewport.lookAtPlane(toWorld(frame, centre), frame.normal, frame.y, radius, animate);
  }

  // -- Creating a sketch -----------------------------------------------------------------------

  startCreate(): void {
    if (sketchState().sketchId !== null) this.exit(false);
    mainState().openDialog(null);
    mainState().setWorkspace("Sketch");
    sketchState().set({ planePick: true, prompt: CREATE_TEXTS.pickPlane });
  }

  cancelCreate(): void {
    sketchState().set({ planePick: false, prompt: "" });
  }

  async createOn(plane: SketchPlane): Promise<boolean> {
    const session = currentSession();
    if (!session) return false;
    let result;
    try {
      result = await session.apply({ op: "feature.create", inputs: { type: "sketch", plane } });
    } catch (error) {
      mainState().toast("error", errorText(error) || CREATE_TEXTS.createFailed);
      return false;
    }
    if (!result.ok) {
      const text = (result.errors ?? []).map((e) => e.message).join("; ");
      mainState().toast("error", text || CREATE_TEXTS.createFailed);
      return false;
    }
    const id = (result.op as { feature_id?: unknown } | null | undefined)?.feature_id;
    sketchState().set({ planePick: false, prompt: "" });
    if (typeof id === "string") this.enter(id);
    return true;
  }

  createOnStandard(name: StandardPlane): Promise<boolean> {
    return this.createOn({ kind: "standard", plane: name });
  }

  // -- Slice -------------------------------------------------------------------------------------

  /** Cuts away what stands in front of the sketch plane, or gives the document its own cut back. */
  setSlice(on: boolean): void {
    const viewport = currentViewport();
    const frame = this.source.frame();
    if (on && viewport && frame) {
      const n = frame.normal;
      viewport.setSectionPlane({
        origin: [
          frame.origin[0] + 0.001 * n[0],
          frame.origin[1] + 0.001 * n[1],
          frame.origin[2] + 0.001 * n[2],
        ],
        normal: [...n],
      });
      this.sliced = true;
      sketchState().set({ slice: true });
    } else {
      this.restoreSection();
      sketchState().set({ slice: false });
    }
  }

  private restoreSection(): void {
    this.sliced = false;
    currentViewport()?.setSectionPlane(null);
    const docId = mainState().docId;
    const cut = docId ? useSectionStore.getState().sections[docId] : null;
    if (cut) currentViewport()?.setSectionPlane(sectionPlane(cut));
  }
}
