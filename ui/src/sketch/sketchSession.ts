// The sketch session: entering and leaving a sketch, the plane it lies on and the camera
// looking straight at it, the creation tools fed by the overlay's pointer events, and every
// edit through one queue with undo groups. One instance serves the page.

import { errorText } from "../base/errors";
import { Vector3 } from "three";
import { RPC_CODES, RpcError } from "../backend/errors";
import type { ExpressionPreview } from "../expr";
import type { QovrBody } from "../mesh/qovr";
import type { Document, Feature } from "../schema";
import { frameState } from "../store/frameStore";
import { selectionState } from "../selection/selectionStore";
import { currentSession, type Op } from "../session/backendSession";
import { mainState } from "../store/mainStore";
import { currentViewport } from "../viewport/current";
import { sectionPlane, useSectionStore } from "../viewport/sectionStore";
import type { Projection } from "../viewport/cameraRig";
import { bodyHidden } from "../viewport/viewportFeed";
import {
  EditPipeline,
  deleteSelection as deleteInTwoPhases,
  escapeStep,
  keyAction,
  type KeyInput,
} from "./edits";
import {
  facePlaneFrame,
  planarFace,
  STANDARD_FRAMES,
  toWorld,
  type FaceRef,
  type PlaneFrame,
  type StandardPlane,
} from "./frames";
import {
  boxHits,
  glyphPart,
  moveBox,
  releaseBox,
  startBox,
  type BoxState,
  type ScreenItem,
} from "./boxSelect";
import { DragController, type DragHost, type DragParams, type DragReply } from "./drag";
import { isModifyTool, ModifyWiring } from "./modify/wiring";
import type { Vec2 } from "./geometry";
import type { GlyphGroup } from "./glyphs";
import {
  definingPoints,
  isReserved,
  type SketchConstraint,
  type SketchDimension,
  type SketchEntity,
  type SketchRecord,
} from "./sketchRecord";
import { IdAllocator, type ToolPlan } from "./plan";
import { PlaneCache } from "./planeCache";
import { gridStep } from "./snap";
import { sketchState, closedSketchState, type SolveStatusRecord } from "./store";
import { constraintToolType, type ConstraintType, type RulePick } from "./constraintRules";
import { constraintClick, constraintFromSelection, dimensionClick, firstRequest } from "./pickTools";
import { entityClick, itemClick } from "./selectTool";
import { dimensionMenu, type SketchMenu } from "./contextMenus";
import { DIMENSION_TEXTS } from "./dimensionTool";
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
import {
  dimensionMenuStep,
  elementMenuStep,
  menusAllowed,
  requestedMenu,
  type MenuRequest,
} from "./itemMenus";
import { addStudyVariable, promoteDimension } from "./vary";
import { createTool, isCreationTool, type SketchTool, type ToolContext, type ToolPreview } from "./tools";
import { SketchView } from "./view";

export const SKETCH_TEXTS = {
  fullyConstrained: "The sketch is fully constrained",
  noDimensionFor: (dof: number) => "No dimension can remove the remaining " + dof + " DOF",
  autoDimFailed: (message: string) => "Auto dimension failed: " + message,
  autoDimStale: "The sketch changed: suggestions updated, apply again",
  added: (count: number, remaining: number) =>
    count +
    (count === 1 ? " dimension" : " dimensions") +
    " added" +
    (remaining > 0 ? "; " + remaining + " DOF no dimension can remove" : ""),
  intersected: (bodies: number, created: number) =>
    "Intersected " + bodies + (bodies === 1 ? " body" : " bodies") + " (" + created + " entities)",
  noBodyMeets: "No body meets the sketch plane",
  intersectFailed: (message: string) => "Intersect failed: " + message,
  selectProjected: "Select projected geometry first",
  linkBroken: (count: number) => "Link broken for " + count + (count === 1 ? " entity" : " entities"),
  pickPlane: "Select a plane: an origin plane or a planar face",
  createFailed: "Create sketch failed",
  dimensionPrompt: "Pick a line, two points, a circle or an arc",
  notAvailable: (label: string) => label + " is not available yet",
} as const;

export const PICK_PX = 8;
export const TOUCH_PICK_PX = 16;
export const STANDARD_PLANES: readonly StandardPlane[] = ["XY", "XZ", "YZ"];

export type SketchPlane =
  | { kind: "standard"; plane: StandardPlane }
  | { kind: "feature"; feature_id: string }
  | { kind: "face"; face: FaceRef; reverse?: boolean };

/** The overlay's last drawn map between sketch points and overlay pixels, and the glyphs it placed. */
export type OverlayScreen = {
  toScreen: (p: Vec2) => Vec2;
  toSketch: (p: Vec2) => Vec2 | null;
  items: ScreenItem[];
};

/** What a glyph group occupies on screen, one item per constraint. */
export function glyphItems(groups: readonly GlyphGroup[]): ScreenItem[] {
  return groups.flatMap((g) =>
    g.glyphs.map((glyph) => ({ id: glyph.constraintId, parts: [glyphPart(glyph.at)] })),
  );
}

type Suspended = { sketchId: string; undo: number[]; redo: number[]; projection: Projection | null };

export class SketchSession {
  /** Millimetres per overlay pixel, set by the overlay on every draw. */
  mmPerPx = 0.25;
  touch = false;
  cursor: Vec2 | null = null;
  private tool: SketchTool | null = null;
  private projection: Projection | null = null;
  private statusRevision = -1;
  private statusBusy = false;
  /** The value box's commit on its way, so a second Enter does not add the dimension twice. */
  private committing: Promise<boolean> | null = null;
  private sliced = false;
  private viewKey: unknown[] = [];
  private viewCache: SketchView | null = null;
  private baseKey: unknown = null;
  private baseCache: SketchView | null = null;
  private screen: OverlayScreen | null = null;
  readonly dragger: DragController;
  /** The modify tools' modifier, fed by the pointer, Enter and Escape below. */
  readonly modify = new ModifyWiring(this, (work) => this.pipeline.track(work));
  private readonly pipeline: EditPipeline;
  private readonly planes: PlaneCache;

  constructor() {
    this.pipeline = new EditPipeline({
      apply: (op) => {
        const session = currentSession();
        if (!session) return Promise.reject(new Error("no backend session"));
        return session.apply(op);
      },
      undo: () => currentSession()?.undo() ?? Promise.resolve(null),
      redo: () => currentSession()?.redo() ?? Promise.resolve(null),
      reload: () => currentSession()?.refreshDoc() ?? Promise.resolve(),
      toast: (kind, text) => mainState().toast(kind, text),
      editable: () =>
        sketchState().sketchId !== null &&
        sketchState().readOnly === null &&
        currentSession() !== null &&
        mainState().docId !== null,
    });
    this.planes = new PlaneCache(
      async (key) => {
        const answer = (await currentSession()!.api.sketchPlane(
          key.docId,
          key.sketchId,
          key.branch || undefined,
        )) as { plane?: PlaneFrame | null } | null;
        return answer?.plane ?? null;
      },
      () => this.redraw(),
    );
    this.dragger = new DragController(this.dragHost());
  }

  private dragHost(): DragHost {
    const api = () => {
      const session = currentSession();
      if (!session) throw new RpcError({ code: RPC_CODES.unavailable, message: "no backend session" });
      return session.api;
    };
    const record = () => this.record();
    return {
      drag: async (params: DragParams) => (await api().sketchDrag(params)) as DragReply,
      dragEnd: async (params: DragParams) =>
        ((await api().sketchDragEnd(params)) ?? {}) as { edits?: number },
      reload: () => currentSession()?.refreshDoc() ?? Promise.resolve(),
      view: () => this.baseView(),
      constraints: () => record()?.constraints ?? [],
      ids: () => {
        const r = record();
        return [...(r?.entities ?? []), ...(r?.constraints ?? []), ...(r?.dimensions ?? [])].map((x) => x.id);
      },
      conflicting: () => record()?.solve?.conflicting ?? [],
      filter: (constraints: SketchConstraint[]) =>
        this.filterConstraints(sketchState().sketchId ?? "", { entities: [], constraints }),
      runOps: (ops) => this.pipeline.runOps(ops, false),
      pushUndoGroup: (count) => this.pipeline.pushUndoGroup(count),
      showDrag: (answer) =>
        sketchState().set((st) => ({
          drag: answer,
          dragStats: { samples: [...this.dragger.roundTrips], solveMs: [...this.dragger.solverTimes] },
          tick: st.tick + 1,
        })),
      toast: (kind, text) => mainState().toast(kind, text),
      requestFrame: (callback) => requestAnimationFrame(callback),
      cancelFrame: (handle) => cancelAnimationFrame(handle),
      now: () => performance.now(),
    };
  }

  // -- What the session reads ----------------------------------------------------------------

  /** The document the sketch is read from: the assistant's branch in read-only mode. */
  doc(): Document | null {
    return sketchState().readOnly?.doc ?? mainState().document;
  }

  private revision(): number {
    const readOnly = sketchState().readOnly;
    return readOnly ? (readOnly.doc.revision ?? -1) : mainState().revision;
  }

  record(id: string | null = sketchState().sketchId): SketchRecord | null {
    if (!id) return null;
    return ((this.doc()?.sketches ?? []) as SketchRecord[]).find((s) => s.id === id) ?? null;
  }

  /** The open sketch as the backend last sent it. */
  liveSketch(): SketchRecord | null {
    return this.record();
  }

  feature(id: string): Feature | undefined {
    return this.doc()?.features?.find((f) => f.id === id);
  }

  /** Whether the document's mesh arrived: it then draws the sketches' curves itself. */
  meshLoaded(): boolean {
    const main = mainState();
    return (main.heldQovr ?? main.qovr) !== null;
  }

  /** The open sketch's sampled view, with the pending plans and the drag answer; built once per change. */
  view(): SketchView {
    const { pending, drag } = sketchState();
    const entities = this.record()?.entities;
    const key = [entities, pending, drag];
    if (!this.viewCache || key.some((k, i) => k !== this.viewKey[i])) {
      this.viewKey = key;
      this.viewCache = new SketchView([...(entities ?? []), ...pending], drag);
    }
    return this.viewCache;
  }

  /** The open sketch as the backend last sent it, without pending plans or a drag answer. */
  private baseView(): SketchView {
    const entities = this.record()?.entities;
    if (!this.baseCache || entities !== this.baseKey) {
      this.baseKey = entities;
      this.baseCache = new SketchView(entities ?? []);
    }
    return this.baseCache;
  }

  private bodies(): QovrBody[] {
    const main = mainState();
    return (main.heldQovr ?? main.qovr ?? main.mesh)?.bodies ?? [];
  }

  // -- Plane frames -----------------------------------------------------------------------------

  /** The frame of a sketch's plane, or null when the page cannot tell it yet. */
  frame(id: string | null = sketchState().sketchId): PlaneFrame | null {
    if (!id) return null;
    const feature = this.feature(id);
    const plane = (feature?.inputs as { plane?: SketchPlane } | undefined)?.plane;
    if (!plane) return null;
    const inComponent = typeof feature?.component === "string" && feature.component !== "";
    if (plane.kind === "standard" && !inComponent) return STANDARD_FRAMES[plane.plane] ?? null;
    const docId = mainState().docId;
    const readOnly = sketchState().readOnly;
    const canFetch = mainState().capabilities?.recompute === true && currentSession() !== null;
    const cached =
      docId === null
        ? undefined
        : this.planes.get({ docId, branch: readOnly?.branch ?? "", sketchId: id }, this.revision(), canFetch);
    if (cached) return cached;
    if (plane.kind === "standard") return STANDARD_FRAMES[plane.plane] ?? null;
    if (plane.kind === "face") return facePlaneFrame(this.bodies(), plane.face, plane.reverse === true);
    return null;
  }

  standardPlanes(): { name: StandardPlane; frame: PlaneFrame }[] {
    return STANDARD_PLANES.map((name) => ({ name, frame: STANDARD_FRAMES[name] }));
  }

  /** The plane of the first face in the viewport selection, when it is a plane. */
  selectedFacePlane(): SketchPlane | null {
    const pick = selectionState().selection.find((p) => p.kind === "face" || p.kind === "body");
    if (!pick) return null;
    const body = this.bodies().find((b) => b.meta.id === pick.bodyId);
    if (!body) return null;
    if (body.meta.kind === "construction" && body.meta.feature_id)
      return { kind: "feature", feature_id: body.meta.feature_id };
    if (pick.kind !== "face") return null;
    const planar = planarFace(body, pick.name);
    if (!planar) return null;
    const slash = pick.name.indexOf("/");
    return {
      kind: "face",
      face: {
        feature_id: slash >= 0 ? pick.name.slice(0, slash) : (body.meta.feature_id ?? ""),
        role: slash >= 0 ? pick.name.slice(slash + 1) : pick.name,
        kind: "face",
        fingerprint: { centroid: planar.centroid, normal: planar.normal, size: planar.area },
      },
    };
  }

  // -- Entering and leaving ---------------------------------------------------------------------

  enter(id: string, readOnly: { doc: Document; branch: string } | null = null): void {
    const s = sketchState();
    if (s.sketchId !== null && (s.sketchId !== id || (s.readOnly === null) !== (readOnly === null)))
      this.exit(false);
    this.dragger.abandon();
    this.tool = null;
    this.pipeline.reset();
    this.statusRevision = -1;
    s.set({
      sketchId: id,
      readOnly,
      planePick: false,
      tool: "select",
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
    if (!readOnly) void this.refreshStatus();
  }

  exit(toSolid = true): void {
    this.dragger.abandon();
    this.tool = null;
    this.cursor = null;
    sketchState().set({ ...closedSketchState(), tick: sketchState().tick + 1 });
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
    if (!this.record(kept.sketchId)) return false;
    this.projection = kept.projection;
    this.enter(kept.sketchId);
    this.pipeline.reset({ undo: kept.undo, redo: kept.redo });
    return true;
  }

  setReadOnlyDoc(doc: Document): void {
    const readOnly = sketchState().readOnly;
    if (readOnly) sketchState().set({ readOnly: { ...readOnly, doc } });
  }

  /** The sketch's own body in the mesh is hidden while the overlay draws the sketch. */
  syncSketchBodies(): void {
    const viewport = currentViewport();
    if (!viewport) return;
    const open = sketchState().sketchId;
    const main = mainState();
    for (const body of this.bodies()) {
      if (body.meta.kind !== "sketch" || !viewport.bodyView(body.meta.id)) continue;
      const mine = open !== null && body.meta.feature_id === open;
      viewport.setVisibility(body.meta.id, !mine && !bodyHidden(body, main));
    }
  }

  /** Looks straight at the sketch, framing what it holds. */
  look(animate = true): void {
    const viewport = currentViewport();
    const frame = this.frame();
    if (!viewport || !frame) return;
    const view = this.view();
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
    viewport.lookAtPlane(
      new Vector3(...toWorld(frame, centre)),
      new Vector3(...frame.normal),
      new Vector3(...frame.y),
      radius,
      animate,
    );
  }

  // -- Creating a sketch -----------------------------------------------------------------------

  startCreate(): void {
    if (sketchState().sketchId !== null) this.exit(false);
    mainState().openDialog(null);
    mainState().setWorkspace("Sketch");
    sketchState().set({ planePick: true, prompt: SKETCH_TEXTS.pickPlane });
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
      mainState().toast("error", errorText(error) || SKETCH_TEXTS.createFailed);
      return false;
    }
    if (!result.ok) {
      const text = (result.errors ?? []).map((e) => e.message).join("; ");
      mainState().toast("error", text || SKETCH_TEXTS.createFailed);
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

  // -- Tools ------------------------------------------------------------------------------------

  creationTool(): SketchTool | null {
    return this.tool;
  }

  setTool(id: string): void {
    const s = sketchState();
    if (s.sketchId === null) return;
    if (s.readOnly && id !== "select") return;
    this.tool?.escape();
    this.modify.stop();
    this.tool = isCreationTool(id) ? createTool(id) : null;
    let prompt = this.tool?.prompt ?? "";
    if (id === "dimension") prompt = SKETCH_TEXTS.dimensionPrompt;
    const constraintType = constraintToolType(id);
    if (constraintType) {
      const constraint = constraintFromSelection(constraintType, this.rulePicks(s.selection));
      if (constraint) {
        s.set({
          tool: "select",
          picks: [],
          dimInput: null,
          edit: null,
          prompt: "",
          selection: [],
          tick: s.tick + 1,
        });
        void this.runOps([{ op: "sketch.add_constraint", sketch_id: s.sketchId, constraint }]);
        return;
      }
      prompt = firstRequest(constraintType);
    }
    s.set({ tool: id, picks: [], dimInput: null, edit: null, prompt, tick: s.tick + 1 });
    if (isModifyTool(id)) this.modify.start(id);
  }

  /** Entities as the constraint rules see them: the id and the entity type. */
  private rulePicks(ids: readonly string[]): RulePick[] {
    const view = this.view();
    return ids.flatMap((id) => {
      const type = view.entities.get(id)?.type;
      return type ? [{ id, type }] : [];
    });
  }

  /** A constraint tool's click: the nearest geometry (references too) joins the picks. */
  private constraintPick(type: ConstraintType, p: Vec2): void {
    const s = sketchState();
    const hit = this.view().pick(p, this.tolerance());
    const pick = hit ? this.rulePicks([hit.id])[0] : undefined;
    if (!pick || s.sketchId === null) return;
    const click = constraintClick(s.sketchId, type, s.picks, pick);
    s.set((st) => ({ picks: click.picks, prompt: click.prompt, tick: st.tick + 1 }));
    if (click.toast) mainState().toast("info", click.toast);
    if (click.op) void this.runOps([click.op]);
  }

  /** The ribbon's press on a tool: a second press on the current tool goes back to select. */
  chooseTool(id: string): void {
    this.setTool(sketchState().tool === id ? "select" : id);
  }

  /** The overlay's scale on its last draw; tolerances and the grid follow it. */
  setScale(mmPerPx: number): void {
    this.mmPerPx = mmPerPx;
  }

  /** The overlay's map and glyphs on its last draw, for the selection box. */
  setScreen(screen: OverlayScreen | null): void {
    this.screen = screen;
  }

  private tolerancePx(): number {
    return this.touch ? TOUCH_PICK_PX : PICK_PX;
  }

  gridStep(): number | null {
    return sketchState().gridSnap ? gridStep(this.mmPerPx) : null;
  }

  tolerance(): number {
    return (this.touch ? TOUCH_PICK_PX : PICK_PX) * this.mmPerPx;
  }

  toolContext(): ToolContext {
    const view = this.view();
    const s = sketchState();
    return {
      view,
      alloc: new IdAllocator(view.entities.keys()),
      construction: s.construction,
      tol: this.tolerance(),
      grid: this.gridStep(),
      polygonSides: s.polygonSides,
      conicRho: s.conicRho,
    };
  }

  preview(): ToolPreview | null {
    if (!this.tool || !this.cursor || sketchState().drag) return null;
    return this.tool.preview(this.toolContext(), this.cursor);
  }

  private commit(plan: ToolPlan | null): void {
    const s = sketchState();
    s.set((st) => ({ prompt: this.tool?.prompt ?? st.prompt, tick: st.tick + 1 }));
    if (!plan || s.sketchId === null) return;
    const sketchId = s.sketchId;
    s.set((st) => ({ pending: [...st.pending, ...plan.entities], tick: st.tick + 1 }));
    const ids = new Set(plan.entities.map((e) => e.id));
    void this.pipeline
      .commitPlan(sketchId, plan, (p) => this.filterConstraints(sketchId, p))
      .finally(() => {
        sketchState().set((st) => ({
          pending: st.pending.filter((e: SketchEntity) => !ids.has(e.id)),
          prompt: this.tool?.prompt ?? st.prompt,
          tick: st.tick + 1,
        }));
      });
  }

  private async filterConstraints(sketchId: string, plan: ToolPlan): Promise<number[]> {
    const session = currentSession();
    const docId = mainState().docId;
    if (!session || !docId)
      throw new RpcError({ code: RPC_CODES.unavailable, message: "no backend session" });
    const answer = (await session.api.sketchFilterConstraints({
      doc_id: docId,
      sketch_id: sketchId,
      constraints: plan.constraints,
      entities: plan.entities,
    })) as { accepted?: number[] };
    return answer.accepted ?? [];
  }

  // -- Dimension tool and value box ---------------------------------------------------------------

  /** A dimension tool click: geometry joins the picks, a click elsewhere places the draft. */
  private dimensionPick(p: Vec2): void {
    const s = sketchState();
    const view = this.view();
    const near = view.pick(p, this.tolerance());
    const type = near ? view.entities.get(near.id)?.type : undefined;
    const click = dimensionClick(view, s.picks, near && type ? { id: near.id, type } : null, p);
    s.set((st) => ({ picks: click.picks, prompt: click.prompt, tick: st.tick + 1 }));
    if (click.toast) mainState().toast("info", click.toast);
    if (click.box) this.openDimInput(click.box);
  }

  openDimInput(input: DimInput): void {
    sketchState().set((st) => ({ dimInput: input, prompt: DIMENSION_TEXTS.type, tick: st.tick + 1 }));
  }

  /** Opens the value box on a stored dimension (a double click on its label), and selects it. */
  editDimension(id: string, labelAt: Vec2 | null = null): void {
    const s = sketchState();
    if (s.sketchId === null || s.readOnly) return;
    const input = editInput(this.record(), this.view(), id, labelAt);
    if (!input) return;
    s.set({ selectedItems: [id] });
    this.openDimInput(input);
  }

  /** The store fields of a closed value box: the prompt goes back to the tool's. */
  private closedDimInput(): { dimInput: null; prompt: string } {
    const s = sketchState();
    if (s.tool !== "dimension") return { dimInput: null, prompt: this.tool?.prompt ?? "" };
    return {
      dimInput: null,
      prompt: s.picks.length > 0 ? DIMENSION_TEXTS.place : SKETCH_TEXTS.dimensionPrompt,
    };
  }

  closeDimInput(): void {
    sketchState().set((st) => ({ ...this.closedDimInput(), tick: st.tick + 1 }));
  }

  setDimText(text: string): void {
    this.updateDimInput((input) => ({ ...input, text }));
  }

  setDimDriven(driven: boolean): void {
    this.updateDimInput((input) => withDriven(input, driven));
  }

  toggleDimRadial(): void {
    this.updateDimInput(withRadialToggled);
  }

  private updateDimInput(change: (input: DimInput) => DimInput): void {
    sketchState().set((st) => (st.dimInput ? { dimInput: change(st.dimInput), tick: st.tick + 1 } : {}));
  }

  /** The value box's preview, in the scope the dimension's value will be evaluated in. */
  dimPreview(input: DimInput): ExpressionPreview | null {
    return inputPreview(this.doc(), this.record(), input);
  }

  /** Where the value box stands in overlay pixels, or null before the overlay has drawn the sketch. */
  dimInputAt(input: DimInput): Vec2 | null {
    const at = inputPlace(this.view(), this.record(), input);
    return at && this.screen ? this.screen.toScreen(at) : null;
  }

  /**
   * Sends the value box: a new dimension or the edit of a stored one, one undo step. On success
   * the box closes and the picks clear; a rejection keeps the box with the user's text.
   */
  commitDimInput(): Promise<boolean> {
    if (this.committing) return this.committing;
    const s = sketchState();
    const input = s.dimInput;
    if (!input || s.sketchId === null || s.readOnly) return Promise.resolve(false);
    const op = commitOp(s.sketchId, this.record(), input);
    if (!op) {
      s.set((st) => ({ ...this.closedDimInput(), tick: st.tick + 1 }));
      return Promise.resolve(true);
    }
    const key = targetKey(input);
    const done = this.pipeline.applyOne(op, DIMENSION_TEXTS.rejected).then((ok) => {
      this.committing = null;
      const now = sketchState().dimInput;
      if (ok && now && targetKey(now) === key)
        sketchState().set((st) => ({
          dimInput: null,
          picks: [],
          prompt: st.tool === "dimension" ? SKETCH_TEXTS.dimensionPrompt : (this.tool?.prompt ?? ""),
          tick: st.tick + 1,
        }));
      return ok;
    });
    this.committing = this.pipeline.track(done);
    return this.committing;
  }

  // -- Pointer input from the overlay ------------------------------------------------------------

  pointerDown(p: Vec2, shift = false, toggle = false): void {
    this.cursor = p;
    const s = sketchState();
    if (s.sketchId === null) return;
    if (s.dimInput !== null) {
      void this.commitDimInput();
      return;
    }
    if (s.tool === "dimension" && !s.readOnly) {
      this.dimensionPick(p);
      return;
    }
    if (this.tool && !s.readOnly) {
      this.commit(this.tool.click(this.toolContext(), p));
      return;
    }
    const constraintType = constraintToolType(s.tool);
    if (constraintType && !s.readOnly) {
      this.constraintPick(constraintType, p);
      return;
    }
    if (this.modify.active() && !s.readOnly) {
      void this.modify.pointerDown(p, { shift, ctrl: toggle });
      return;
    }
    if (s.tool !== "select") return;
    const mods = { shift, ctrl: toggle };
    const hit = this.view().pick(p, this.tolerance());
    if (!hit) {
      const at = this.screen?.toScreen(p);
      if (at) s.set((st) => ({ box: startBox(at, mods), tick: st.tick + 1 }));
      return;
    }
    s.set((st) => ({ ...entityClick(st, hit.id, mods), tick: st.tick + 1 }));
    const docId = mainState().docId;
    if (s.readOnly || shift || toggle || docId === null) return;
    this.dragger.start({ docId, sketchId: s.sketchId, entityId: hit.id, at: p, tol: this.tolerance() });
  }

  pointerMove(p: Vec2, ctrl = false): void {
    this.cursor = p;
    if (this.dragger.dragging()) {
      this.dragger.move(p, { ctrl });
      return;
    }
    if (this.modify.active()) {
      this.modify.pointerMove(p);
      return;
    }
    const box = sketchState().box as BoxState | null;
    const screen = this.screen;
    if (box && screen) {
      const end = screen.toScreen(p);
      const hitsOf = (a: Vec2, b: Vec2) =>
        boxHits(
          { view: this.view(), toScreen: screen.toScreen, toSketch: screen.toSketch, items: screen.items },
          a,
          b,
        );
      sketchState().set((st) => ({ box: moveBox(box, end, this.tolerancePx(), hitsOf), tick: st.tick + 1 }));
      return;
    }
    this.redraw();
  }

  pointerUp(p: Vec2, ctrl = false): void {
    this.cursor = p;
    if (this.dragger.dragging()) {
      void this.dragger.end(p, { ctrl });
      return;
    }
    if (this.modify.active()) {
      this.modify.pointerUp(p);
      return;
    }
    this.releaseBox();
  }

  /** A second finger or a lost capture: a drag ends where it is, a box selects nothing. */
  pointerCancel(): void {
    if (this.dragger.dragging()) void this.dragger.cancel();
    this.modify.pointerCancel();
    sketchState().set((st) => ({ box: null, tick: st.tick + 1 }));
  }

  private releaseBox(): void {
    const box = sketchState().box as BoxState | null;
    if (!box) return;
    sketchState().set((st) => ({ ...releaseBox(box, st), box: null, tick: st.tick + 1 }));
  }

  pointerLeave(): void {
    this.cursor = null;
    this.redraw();
  }

  /** A double click finishes a chain or a spline, as Enter does. */
  doubleClick(): void {
    this.finishTool();
  }

  private finishTool(): void {
    if (!this.tool || sketchState().readOnly) return;
    this.commit(this.tool.finish(this.toolContext()));
  }

  // -- Keys, Escape, undo ---------------------------------------------------------------------------

  /** A key from the window's dispatcher; answers whether the sketch used it. */
  key(e: KeyInput): boolean {
    const action = keyAction(e, sketchState().readOnly !== null);
    if (!action) return false;
    switch (action.kind) {
      case "undo":
        void this.undo();
        return true;
      case "redo":
        void this.redo();
        return true;
      case "escape":
        this.escape();
        return true;
      case "enter":
        if (sketchState().dimInput) void this.commitDimInput();
        else if (this.modify.active()) void this.modify.enter();
        else this.finishTool();
        return true;
      case "delete":
        void this.deleteSelection();
        return true;
    }
  }

  escape(): void {
    const s = sketchState();
    const tool = this.tool;
    const step = escapeStep({
      box: s.box !== null,
      dimInput: s.dimInput !== null,
      modifyConsumes: () => this.modify.escape(),
      toolConsumes: () => tool?.escape() === true,
      picks: s.picks.length,
      tool: s.tool,
      selection: s.selection.length + s.selectedItems.length + s.highlight.length,
    });
    const update: Partial<ReturnType<typeof sketchState>> = {};
    if (step === "box") update.box = null;
    else if (step === "dimInput") Object.assign(update, this.closedDimInput());
    else if (step === "tool") update.prompt = tool?.prompt ?? "";
    else if (step === "picks") update.picks = [];
    else if (step === "selection") Object.assign(update, { selection: [], selectedItems: [], highlight: [] });
    if (step === "select") this.setTool("select");
    s.set((st) => ({ ...update, tick: st.tick + 1 }));
  }

  undo(): Promise<number> {
    if (sketchState().readOnly) return Promise.resolve(0);
    return this.pipeline.undo();
  }

  redo(): Promise<number> {
    if (sketchState().readOnly) return Promise.resolve(0);
    return this.pipeline.redo();
  }

  undoDepth(): number {
    return this.pipeline.undoStack.length;
  }

  // -- Edits ----------------------------------------------------------------------------------------

  runOps(ops: readonly Op[], group = true): Promise<number> {
    return this.pipeline.runOps(ops, group);
  }

  applyGroup(ops: readonly Op[]): Promise<number> {
    return this.pipeline.applyGroup(ops);
  }

  async applyEdit(op: Op, verb: string): Promise<boolean> {
    const done = await this.pipeline.applyEdit(op, verb);
    if (done) sketchState().set({ lastEdit: this.pipeline.lastEdit });
    return done;
  }

  pushUndoGroup(count: number): void {
    this.pipeline.pushUndoGroup(count);
  }

  idle(): Promise<void> {
    return this.pipeline.idle();
  }

  async deleteSelection(): Promise<void> {
    const s = sketchState();
    if (s.sketchId === null || s.readOnly) return;
    const record = this.record();
    const kindOf = (id: string) =>
      (record?.dimensions ?? []).some((d) => d.id === id) ? ("dimension" as const) : ("constraint" as const);
    const items = s.selectedItems.map((id) => ({ id, kind: kindOf(id) }));
    const selection = s.selection;
    s.set({ selection: [], selectedItems: [], tick: s.tick + 1 });
    await deleteInTwoPhases(this.pipeline, s.sketchId, () => this.view(), selection, items);
  }

  toggleConstruction(): void {
    const s = sketchState();
    if (s.readOnly) return;
    const targets = this.referenceTargets();
    if (s.tool === "select" && targets.length > 0) void this.setReference(targets);
    else s.set({ construction: !s.construction, tick: s.tick + 1 });
  }

  /** The selected entities whose construction flag may change. */
  referenceTargets(ids: readonly string[] = sketchState().selection): string[] {
    const view = this.view();
    return ids.filter((id) => {
      const e = view.entities.get(id);
      return e !== undefined && !isReserved(id) && !e.projected_from && !view.isReference(id);
    });
  }

  /** Sets the construction flag of the targets as one undo step: on unless all are already. */
  setReference(ids: readonly string[] = this.referenceTargets(), on?: boolean): Promise<number> {
    const s = sketchState();
    const view = this.view();
    const targets = this.referenceTargets(ids);
    const flag = on ?? !targets.every((id) => view.entities.get(id)?.construction === true);
    const ops = targets
      .map((id) => view.entities.get(id)!)
      .filter((e) => (e.construction === true) !== flag)
      .map((e) => ({
        op: "sketch.edit_entity",
        sketch_id: s.sketchId,
        entity: { ...e, construction: flag },
      }));
    return this.pipeline.applyGroup(ops);
  }

  setGridSnap(on: boolean): void {
    sketchState().set((s) => ({ gridSnap: on, tick: s.tick + 1 }));
  }

  /** Cuts away what stands in front of the sketch plane, or gives the document its own cut back. */
  setSlice(on: boolean): void {
    const viewport = currentViewport();
    const frame = this.frame();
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

  // -- Palette actions ---------------------------------------------------------------------------

  /** Asks the backend for dimensions that would fully constrain the sketch. */
  async autoDimension(): Promise<void> {
    await this.idle();
    const s = sketchState();
    const session = currentSession();
    const docId = mainState().docId;
    if (s.sketchId === null || s.readOnly || !session || !docId) return;
    try {
      const answer = (await session.api.sketchAutoDimension(docId, s.sketchId)) as {
        dimensions?: Record<string, unknown>[];
        dof?: number;
        remaining_dof?: number;
        revision?: number;
      };
      const dims = answer.dimensions ?? [];
      if (dims.length === 0) {
        const dof = answer.dof ?? 0;
        mainState().toast(
          "info",
          dof === 0 ? SKETCH_TEXTS.fullyConstrained : SKETCH_TEXTS.noDimensionFor(dof),
        );
        sketchState().set({ autoDims: null });
        return;
      }
      sketchState().set((st) => ({
        autoDims: { dims, remaining: answer.remaining_dof ?? 0, revision: answer.revision ?? -1 },
        tick: st.tick + 1,
      }));
    } catch (error) {
      mainState().toast("error", SKETCH_TEXTS.autoDimFailed(errorText(error)));
    }
  }

  /** Adds the suggestions as one undo step, unless the sketch changed since they were made. */
  async applyAutoDimensions(): Promise<void> {
    const s = sketchState();
    const auto = s.autoDims;
    if (!auto || s.sketchId === null) return;
    if (auto.revision !== mainState().revision) {
      mainState().toast("info", SKETCH_TEXTS.autoDimStale);
      await this.autoDimension();
      return;
    }
    s.set({ autoDims: null });
    const count = await this.applyGroup(
      auto.dims.map((dimension) => ({ op: "sketch.add_dimension", sketch_id: s.sketchId, dimension })),
    );
    mainState().toast("info", SKETCH_TEXTS.added(count, auto.remaining));
  }

  /** The bodies' sections with the sketch plane become projected geometry, one undo step per body. */
  async intersect(): Promise<void> {
    await this.idle();
    const s = sketchState();
    const session = currentSession();
    const docId = mainState().docId;
    if (s.sketchId === null || s.readOnly || !session || !docId) return;
    try {
      const answer = (await session.api.sketchIntersect(docId, s.sketchId)) as {
        bodies?: unknown[];
        created?: unknown[];
      };
      const bodies = answer.bodies?.length ?? 0;
      this.pushUndoGroup(bodies);
      await session.refreshDoc();
      mainState().toast(
        "info",
        bodies === 0
          ? SKETCH_TEXTS.noBodyMeets
          : SKETCH_TEXTS.intersected(bodies, answer.created?.length ?? 0),
      );
    } catch (error) {
      mainState().toast("error", SKETCH_TEXTS.intersectFailed(errorText(error)));
    }
  }

  /** The selected projected entities and their projected points, unlinked from their source. */
  projectedSelection(): SketchEntity[] {
    const view = this.view();
    const chosen = new Map<string, SketchEntity>();
    for (const id of sketchState().selection) {
      const e = view.entities.get(id);
      if (!e?.projected_from || isReserved(id)) continue;
      chosen.set(id, e);
      for (const p of definingPoints(e)) {
        const point = view.entities.get(p);
        if (point?.projected_from) chosen.set(p, point);
      }
    }
    return [...chosen.values()];
  }

  async breakLink(): Promise<void> {
    const s = sketchState();
    const targets = this.projectedSelection();
    if (targets.length === 0) {
      mainState().toast("info", SKETCH_TEXTS.selectProjected);
      return;
    }
    const done = await this.applyGroup(
      targets.map((e) => ({
        op: "sketch.edit_entity",
        sketch_id: s.sketchId,
        entity: { ...e, projected_from: null },
      })),
    );
    if (done > 0) mainState().toast("info", SKETCH_TEXTS.linkBroken(done));
  }

  // -- Solve status --------------------------------------------------------------------------------

  /** Asks the backend for the open sketch's solve status, once per document revision. */
  async refreshStatus(): Promise<void> {
    const s = sketchState();
    const session = currentSession();
    const docId = mainState().docId;
    if (s.sketchId === null || s.readOnly || !session || !docId || this.statusBusy) return;
    const revision = mainState().revision;
    if (revision === this.statusRevision) return;
    const sketchId = s.sketchId;
    this.statusBusy = true;
    this.statusRevision = revision;
    let status: SolveStatusRecord;
    try {
      status = (await session.api.sketchSolveStatus(docId, sketchId)) as SolveStatusRecord;
    } catch (error) {
      if (!(error instanceof RpcError && error.code === RPC_CODES.unavailable))
        console.warn("sketch.solve_status failed", error);
      const solve = this.record(sketchId)?.solve;
      status = {
        status: solve?.state ?? "unsolved",
        kind: solve?.state ?? "unsolved",
        dof: solve?.dof ?? null,
        conflicting: solve?.conflicting ?? [],
        redundant: [],
        unsupported: {},
        message: solve?.message ?? "",
      };
    } finally {
      this.statusBusy = false;
    }
    if (sketchState().sketchId === sketchId) sketchState().set((st) => ({ status, tick: st.tick + 1 }));
    if (mainState().revision !== revision) void this.refreshStatus();
  }

  /** The document changed: leave a sketch that is gone, else bring its status up to date. */
  documentChanged(): void {
    const s = sketchState();
    if (s.sketchId === null || s.readOnly) return;
    if (!this.record()) {
      this.exit();
      return;
    }
    void this.refreshStatus();
  }

  // -- Items: constraint glyphs, dimension labels and the right-click menus -----------------------

  /** A press on a glyph or a label: Shift or Ctrl toggles the item, otherwise it is all that is selected. */
  selectItem(id: string, additive = false): void {
    if (sketchState().sketchId === null) return;
    // Like any click in the sketch, a press on a label or glyph sends an open value box first.
    if (sketchState().dimInput !== null) {
      void this.commitDimInput();
      return;
    }
    sketchState().set((st) => ({ ...itemClick(st, id, { shift: additive }), menu: null, tick: st.tick + 1 }));
  }

  /**
   * A press on an entity drawn outside the curves' pick (a text): the select tool selects it,
   * Move/Copy and mirror's objects field toggle it; other tools ignore it.
   */
  pickEntity(id: string, additive = false): void {
    const s = sketchState();
    if (s.sketchId === null) return;
    if (s.dimInput !== null) {
      void this.commitDimInput();
      return;
    }
    const edit = this.modify.active() ? this.modify.edit() : null;
    if (edit?.tool === "transform" || (edit?.tool === "mirror" && edit.field === "objects")) {
      this.modify.toggle(id);
      return;
    }
    if (s.tool !== "select") return;
    sketchState().set((st) => ({
      ...entityClick(st, id, { shift: additive }),
      menu: null,
      tick: st.tick + 1,
    }));
  }

  private menusAllowed(): boolean {
    const s = sketchState();
    return s.sketchId !== null && s.readOnly === null && menusAllowed(s);
  }

  /** A right click on a dimension's label. */
  dimensionMenu(id: string, x: number, y: number): void {
    if (!this.menusAllowed()) return;
    const d = this.record()?.dimensions?.find((item) => item.id === id);
    sketchState().set((st) => ({ ...dimensionMenuStep(st, d, x, y), tick: st.tick + 1 }));
  }

  /** A right click on the sketch off any label; false when no menu applies (the click then escapes). */
  contextMenu(p: Vec2, x: number, y: number): boolean {
    if (!this.menusAllowed()) return false;
    const hit = this.view().pick(p, this.tolerance())?.id ?? null;
    const step = elementMenuStep(sketchState().selection, hit, (ids) => this.referenceTargets(ids), x, y);
    if (!step.menu) return false;
    sketchState().set((st) => ({ selection: step.selection, menu: step.menu, tick: st.tick + 1 }));
    return true;
  }

  /** The menu the open request shows, from the sketch as it is now. */
  openMenu(): SketchMenu | null {
    const view = this.view();
    const targets = this.referenceTargets().map((id) => view.entities.get(id)!);
    return requestedMenu(sketchState().menu, this.record()?.dimensions ?? [], targets);
  }

  closeMenu(): void {
    sketchState().set((st) => ({ menu: null, tick: st.tick + 1 }));
  }

  /** Runs an entry of the menu opened by `request` (the open one unless told). */
  menuAction(action: string, request: MenuRequest | null = sketchState().menu): void {
    const s = sketchState();
    const dimension = request?.dimension;
    const varied = this.varyTarget(request);
    const targets = this.referenceTargets();
    this.closeMenu();
    if (s.sketchId === null || request === null) return;
    if (action === "vary" && varied) void this.varyDimension(varied.id);
    else if (action === "deleteDimension" && dimension) {
      s.set((st) => ({ selectedItems: st.selectedItems.filter((id) => id !== dimension) }));
      void this.runOps([{ op: "sketch.delete_dimension", sketch_id: s.sketchId, dimension_id: dimension }]);
    } else if (action === "reference") void this.setReference(targets);
    else if (action === "deleteElements") {
      s.set({ selection: targets, selectedItems: [] });
      void this.deleteSelection();
    }
  }

  /** The dimension the open menu's "Vary..." promotes, when it offers it. */
  varyTarget(request: MenuRequest | null = sketchState().menu): SketchDimension | null {
    const id = request?.dimension;
    const d = id === undefined ? undefined : this.record()?.dimensions?.find((item) => item.id === id);
    return d && dimensionMenu(d) ? d : null;
  }

  /** Promotes a dimension to a parameter the optimisation study varies; answers its name. */
  varyDimension(id: string): Promise<string | null> {
    const s = sketchState();
    const session = currentSession();
    const d = this.record()?.dimensions?.find((item) => item.id === id);
    if (!d || s.sketchId === null || s.readOnly || !session) return Promise.resolve(null);
    return promoteDimension(
      {
        doc: () => this.doc(),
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

  redraw(): void {
    sketchState().set((s) => ({ tick: s.tick + 1 }));
  }
}

export const sketchSession = new SketchSession();
