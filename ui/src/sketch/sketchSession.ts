// The sketch session: the one object the page talks to about the open sketch. It hands each
// request to the part that does the work: what is read of the document (`SketchSource`),
// entering and leaving (`SketchLifecycle`), the tools (`ToolRunner`), the dimension tool and
// value box (`Dimensioning`), the pointer and the keys by the editor's mode (`SketchInput`), the
// sketch's own actions (`SketchActions`), glyphs, labels and menus (`ItemActions`), the solve
// status (`StatusRefresh`), dragging (`DragController`) and the modify tools (`ModifyWiring`).
// Every edit goes through one queue with undo groups. What the editor is doing lives in the
// sketch store, so redraws follow from its changes. One instance serves the page.

import type { ExpressionPreview } from "../expr";
import type { Document, Feature } from "../schema";
import type { Op } from "../session";
import type { SketchMenu } from "./contextMenus";
import type { DimInput } from "./dimensionInput";
import { Dimensioning } from "./dimensioning";
import { DragController } from "./drag";
import { EditPipeline, type KeyInput } from "./edits";
import type { PlaneFrame, StandardPlane } from "./frames";
import type { Vec2 } from "./geometry";
import { ItemActions } from "./itemActions";
import type { MenuRequest } from "./itemMenus";
import { ModifyWiring } from "./modify/wiring";
import { OverlayScale, type OverlayScreen } from "./overlayScale";
import { dragHost, editBackend } from "./sessionBackend";
import { SketchActions } from "./sketchActions";
import { SketchInput } from "./sketchInput";
import { SketchLifecycle, type Suspended } from "./sketchLifecycle";
import type { SketchDimension, SketchEntity, SketchRecord } from "./sketchRecord";
import { SketchSource, type SketchPlane } from "./sketchSource";
import { StatusRefresh } from "./statusRefresh";
import { sketchState } from "./store";
import { ToolRunner } from "./toolRunner";
import type { SketchTool, ToolPreview } from "./tools";
import type { SketchView } from "./view";

export { glyphItems, PICK_PX, TOUCH_PICK_PX, type OverlayScreen } from "./overlayScale";
export { STANDARD_PLANES, type SketchPlane } from "./sketchSource";

export class SketchSession {
  readonly dragger: DragController;
  /** The modify tools' modifier, fed by the pointer, Enter and Escape. */
  readonly modify: ModifyWiring;
  private readonly scale = new OverlayScale();
  private readonly source = new SketchSource();
  private readonly pipeline = new EditPipeline(editBackend());
  private readonly status = new StatusRefresh(this.source);
  private readonly lifecycle: SketchLifecycle;
  private readonly tools: ToolRunner;
  private readonly dims: Dimensioning;
  private readonly actions: SketchActions;
  private readonly items: ItemActions;
  private readonly input: SketchInput;

  constructor() {
    const { source, scale, pipeline } = this;
    this.dragger = new DragController(dragHost(source, pipeline, () => this.dragger));
    this.modify = new ModifyWiring(this, (work) => pipeline.track(work));
    this.lifecycle = new SketchLifecycle(source, pipeline, this.dragger, this.status);
    this.tools = new ToolRunner(source, scale, pipeline, this.modify);
    this.dims = new Dimensioning(source, scale, pipeline);
    this.actions = new SketchActions(source, pipeline);
    this.items = new ItemActions(source, scale, pipeline, this.dims, this.actions, this.modify);
    const { dragger, modify, tools, dims, actions } = this;
    this.input = new SketchInput({ source, scale, dragger, modify, tools, dims, actions });
  }

  // -- What the overlay tells the session ----------------------------------------------------------

  /** Millimetres per overlay pixel, set by the overlay on every draw. */
  get mmPerPx(): number {
    return this.scale.mmPerPx;
  }
  set mmPerPx(value: number) {
    this.scale.mmPerPx = value;
  }

  /** Whether the last press came from a finger. */
  get touch(): boolean {
    return this.scale.touch;
  }
  set touch(value: boolean) {
    this.scale.touch = value;
  }

  /** The pointer in sketch coordinates, kept in the sketch store. */
  get cursor(): Vec2 | null {
    return sketchState().cursor;
  }
  set cursor(p: Vec2 | null) {
    sketchState().set({ cursor: p });
  }

  /** The overlay's scale on its last draw; tolerances and the grid follow it. */
  setScale(mmPerPx: number): void {
    this.scale.mmPerPx = mmPerPx;
  }

  /** The overlay's map and glyphs on its last draw, for the selection box. */
  setScreen(screen: OverlayScreen | null): void {
    this.scale.screen = screen;
  }

  gridStep(): number | null {
    return this.scale.gridStep();
  }

  // -- What the session reads ----------------------------------------------------------------

  doc(): Document | null {
    return this.source.doc();
  }
  record(id?: string | null): SketchRecord | null {
    return this.source.record(id);
  }
  /** The open sketch as the backend last sent it. */
  liveSketch(): SketchRecord | null {
    return this.source.record();
  }
  feature(id: string): Feature | undefined {
    return this.source.feature(id);
  }
  meshLoaded(): boolean {
    return this.source.meshLoaded();
  }
  view(): SketchView {
    return this.source.view();
  }
  frame(id?: string | null): PlaneFrame | null {
    return this.source.frame(id);
  }
  standardPlanes(): { name: StandardPlane; frame: PlaneFrame }[] {
    return this.source.standardPlanes();
  }
  selectedFacePlane(): SketchPlane | null {
    return this.source.selectedFacePlane();
  }

  // -- Entering, leaving and creating ------------------------------------------------------------

  enter(id: string, readOnly: { doc: Document; branch: string } | null = null): void {
    this.lifecycle.enter(id, readOnly);
  }
  exit(toSolid = true): void {
    this.lifecycle.exit(toSolid);
  }
  suspend(): Suspended | null {
    return this.lifecycle.suspend();
  }
  resume(kept: Suspended): boolean {
    return this.lifecycle.resume(kept);
  }
  setReadOnlyDoc(doc: Document): void {
    this.lifecycle.setReadOnlyDoc(doc);
  }
  documentChanged(): void {
    this.lifecycle.documentChanged();
  }
  syncSketchBodies(): void {
    this.lifecycle.syncSketchBodies();
  }
  look(animate = true): void {
    this.lifecycle.look(animate);
  }
  startCreate(): void {
    this.lifecycle.startCreate();
  }
  cancelCreate(): void {
    this.lifecycle.cancelCreate();
  }
  createOn(plane: SketchPlane): Promise<boolean> {
    return this.lifecycle.createOn(plane);
  }
  createOnStandard(name: StandardPlane): Promise<boolean> {
    return this.lifecycle.createOnStandard(name);
  }
  setSlice(on: boolean): void {
    this.lifecycle.setSlice(on);
  }
  refreshStatus(): Promise<void> {
    return this.status.refresh();
  }

  // -- Tools -------------------------------------------------------------------------------------

  creationTool(): SketchTool | null {
    return sketchState().creation;
  }
  setTool(id: string): void {
    this.tools.setTool(id);
  }
  chooseTool(id: string): void {
    this.tools.chooseTool(id);
  }
  preview(): ToolPreview | null {
    return this.tools.preview();
  }
  setGridSnap(on: boolean): void {
    sketchState().set({ gridSnap: on });
  }

  // -- Dimension value box ---------------------------------------------------------------------

  openDimInput(input: DimInput): void {
    this.dims.open(input);
  }
  editDimension(id: string, labelAt: Vec2 | null = null): void {
    this.dims.edit(id, labelAt);
  }
  closeDimInput(): void {
    this.dims.close();
  }
  setDimText(text: string): void {
    this.dims.setText(text);
  }
  setDimDriven(driven: boolean): void {
    this.dims.setDriven(driven);
  }
  toggleDimRadial(): void {
    this.dims.toggleRadial();
  }
  dimPreview(input: DimInput): ExpressionPreview | null {
    return this.dims.preview(input);
  }
  dimInputAt(input: DimInput): Vec2 | null {
    return this.dims.at(input);
  }
  commitDimInput(): Promise<boolean> {
    return this.dims.commit();
  }

  // -- Pointer and keys --------------------------------------------------------------------------

  pointerDown(p: Vec2, shift = false, toggle = false): void {
    this.input.pointerDown(p, shift, toggle);
  }
  pointerMove(p: Vec2, ctrl = false): void {
    this.input.pointerMove(p, ctrl);
  }
  pointerUp(p: Vec2, ctrl = false): void {
    this.input.pointerUp(p, ctrl);
  }
  pointerCancel(): void {
    this.input.pointerCancel();
  }
  pointerLeave(): void {
    this.input.pointerLeave();
  }
  doubleClick(): void {
    this.input.doubleClick();
  }
  key(e: KeyInput): boolean {
    return this.input.key(e);
  }
  escape(): void {
    this.input.escape();
  }

  // -- Edits ---------------------------------------------------------------------------------------

  undo(): Promise<number> {
    return this.actions.undo();
  }
  redo(): Promise<number> {
    return this.actions.redo();
  }
  undoDepth(): number {
    return this.pipeline.undoStack.length;
  }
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
  /** Resolves once every queued edit and tracked commit or drag end has settled. */
  idle(): Promise<void> {
    return this.pipeline.idle();
  }

  // -- The sketch's own actions ----------------------------------------------------------------

  deleteSelection(): Promise<void> {
    return this.actions.deleteSelection();
  }
  toggleConstruction(): void {
    this.actions.toggleConstruction();
  }
  referenceTargets(ids?: readonly string[]): string[] {
    return this.actions.referenceTargets(ids);
  }
  setReference(ids?: readonly string[], on?: boolean): Promise<number> {
    return this.actions.setReference(ids, on);
  }
  autoDimension(): Promise<void> {
    return this.actions.autoDimension();
  }
  applyAutoDimensions(): Promise<void> {
    return this.actions.applyAutoDimensions();
  }
  intersect(): Promise<void> {
    return this.actions.intersect();
  }
  projectedSelection(): SketchEntity[] {
    return this.actions.projectedSelection();
  }
  breakLink(): Promise<void> {
    return this.actions.breakLink();
  }

  // -- Items: constraint glyphs, dimension labels and the right-click menus -----------------------

  selectItem(id: string, additive = false): void {
    this.items.selectItem(id, additive);
  }
  pickEntity(id: string, additive = false): void {
    this.items.pickEntity(id, additive);
  }
  dimensionMenu(id: string, x: number, y: number): void {
    this.items.dimensionMenu(id, x, y);
  }
  contextMenu(p: Vec2, x: number, y: number): boolean {
    return this.items.contextMenu(p, x, y);
  }
  openMenu(): SketchMenu | null {
    return this.items.openMenu();
  }
  closeMenu(): void {
    this.items.closeMenu();
  }
  menuAction(action: string, request?: MenuRequest | null): void {
    this.items.menuAction(action, request);
  }
  varyTarget(request?: MenuRequest | null): SketchDimension | null {
    return this.items.varyTarget(request);
  }
  varyDimension(id: string): Promise<string | null> {
    return this.items.varyDimension(id);
  }
}

export const sketchSession = new SketchSession();
