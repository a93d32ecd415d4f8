/**
 * The ViewportController: one per 3D viewport, the one object the page talks
 * to about it. It owns the renderer, the scenes and the camera rig of one host
 * element and hands each request to the part that does the work: the bodies
 * shown (`SceneBodies`), how they look (`SceneLooks`), what lies under a point
 * (`ScenePicker`), camera moves (`CameraActions`), the canvas input
 * (`ViewportInput`) and the frames (`RenderLoop`). The renderer comes from a
 * factory, so everything but drawing runs without WebGL.
 */
import { Scene, Sphere, type Box3, Vector3, WebGLRenderer } from "three";
import type { QovrMesh, Rgba } from "../mesh/qovr";
import type { BodyView, DisplayOptions, ViewContext } from "./bodyView";
import { CameraActions, type CameraInfo, type ScreenProjector } from "./cameraActions";
import { CameraRig, type Projection, type StandardView, type ViewHistory } from "./cameraRig";
import { defaultColors, hexOf, readTheme, wireShade, type ViewportColors } from "./colors";
import type { GraphicsSettings } from "./graphicsSettings";
import { GroundGrid } from "./groundGrid";
import type { HighlightSet, PickRef } from "./highlights";
import { DEFAULT_NAVIGATION, type NavigationOptions } from "./input";
import type { BuildVolume } from "./layers/buildVolume";
import type { PlacedImage } from "./layers/canvasLayer";
import type { ColorMap } from "./layers/colorMap";
import type { PlateCopy } from "./layers/plateCopies";
import type { FeaScene } from "./layers/feaLayer";
import type { FeaOverlay } from "./layers/feaOverlay";
import { SceneLayers } from "./layers/sceneLayers";
import { Shading, type Analysis } from "./materials";
import type { PickFilter } from "./pickFilter";
import type { KindFilter, PickRange } from "./pickIds";
import type { PickHandler, PickSelection } from "./picking";
import { PivotMarker } from "./pivotMarker";
import { RenderLoop, type FpsResult, type FrameTiming } from "./renderLoop";
import { BodyLook, SceneBodies, type MeshCounts } from "./sceneBodies";
import { SceneLooks } from "./sceneLooks";
import { ScenePicker } from "./scenePicker";
import type { SectionPlane } from "./sectionStore";
import { ViewCube } from "./viewCube";
import { ViewportCanvas, type DevicePixels } from "./viewportCanvas";
import { ViewportInput } from "./viewportInput";

type VectorLike = Vector3 | readonly number[];
const vector = (v: VectorLike): Vector3 => (v instanceof Vector3 ? v : new Vector3(v[0], v[1], v[2]));

export type { CameraInfo, ScreenProjector } from "./cameraActions";
export type { FpsResult } from "./renderLoop";
export type { PickHandler } from "./picking";
export type { Analysis } from "./materials";

export type RendererFactory = (canvas: HTMLCanvasElement) => WebGLRenderer | null;

export interface ControllerOptions {
  navigation?: Partial<NavigationOptions>;
  /** Makes the renderer; null runs the controller without drawing. */
  createRenderer?: RendererFactory;
  now?: () => number;
  requestFrame?: (cb: () => void) => number;
  cancelFrame?: (id: number) => void;
}

export interface SetMeshOptions {
  fit?: boolean;
  revision?: number;
}

/** The renderer: anti-aliased, with a stencil buffer, the drawing buffer not preserved. */
export function webglRenderer(canvas: HTMLCanvasElement): WebGLRenderer {
  return new WebGLRenderer({ canvas, antialias: true, stencil: true, preserveDrawingBuffer: false });
}

export class ViewportController {
  readonly canvas: HTMLCanvasElement;
  readonly renderer: WebGLRenderer | null;
  readonly scene = new Scene();
  readonly pickScene = new Scene();
  readonly rig = new CameraRig();
  readonly cube = new ViewCube();
  readonly navigation: NavigationOptions;
  readonly shading = new Shading();
  readonly colors: ViewportColors = defaultColors();
  readonly history: ViewHistory;
  private readonly timing: FrameTiming;
  private readonly view: ViewportCanvas;
  private readonly ctx: ViewContext;
  private readonly loop: RenderLoop;
  private readonly bodies: SceneBodies;
  private readonly grid: GroundGrid;
  private readonly pivotMarker: PivotMarker;
  private readonly layers: SceneLayers;
  private readonly looks: SceneLooks;
  private readonly picker: ScenePicker;
  private readonly camera: CameraActions;
  private readonly input: ViewportInput;
  private resizeObserver: ResizeObserver | null = null;
  private disposed = false;

  constructor(
    readonly host: HTMLElement,
    options: ControllerOptions = {},
  ) {
    this.navigation = { ...DEFAULT_NAVIGATION, ...options.navigation };
    this.timing = {
      now: options.now ?? (() => performance.now()),
      requestFrame: options.requestFrame ?? ((cb) => requestAnimationFrame(cb)),
      cancelFrame: options.cancelFrame ?? ((id) => cancelAnimationFrame(id)),
    };
    this.canvas = host.ownerDocument.createElement("canvas");
    this.canvas.tabIndex = 0;
    this.canvas.style.cssText = "display:block;width:100%;height:100%;outline:none;touch-action:none";
    this.canvas.className = "viewport-canvas";
    host.appendChild(this.canvas);
    this.renderer = (options.createRenderer ?? webglRenderer)(this.canvas);
    const view = (this.view = new ViewportCanvas(this.canvas));

    this.loop = new RenderLoop(
      this.renderer,
      this.scene,
      this.rig,
      this.cube,
      this.shading,
      this.colors,
      view,
      {
        drawnSphere: () => this.drawnSphere(),
        follow: (camera) => {
          this.pivotMarker.place(this.input.orbitPivot(), camera, view.height);
          this.bodies.follow(camera);
          this.layers.fea.follow(camera, view.height);
          this.layers.fea.result.follow(camera);
        },
        sectionPlane: () => this.looks.cut?.plane ?? null,
        triangleCount: () => this.bodies.triangleCount(),
      },
      this.timing,
    );
    this.ctx = {
      shading: this.shading,
      colors: this.colors,
      wireShade: 1,
      pixelRatio: this.loop.pixelRatio(),
    };
    const look = new BodyLook();
    this.bodies = new SceneBodies(this.scene, this.pickScene, this.ctx, look, view);
    this.grid = new GroundGrid(this.scene, this.colors.grid);
    this.pivotMarker = new PivotMarker(this.colors.emphasis);
    this.scene.add(this.pivotMarker.sprite);
    this.layers = new SceneLayers(this.scene, this.shading, this.colors, {
      isHidden: (id) => look.hidden.has(id),
      copySource: (id) => {
        const body = this.bodies.view(id);
        return body
          ? { faces: body.shared.levels[0].faces, baseMatrix: body.baseMatrix, color: body.color }
          : null;
      },
    });
    const requestRender = () => this.loop.requestRender();
    this.layers.fea.result.requestRender = requestRender;
    this.looks = new SceneLooks(
      look,
      this.bodies,
      this.layers,
      this.grid,
      this.rig,
      this.colors,
      view,
      requestRender,
    );
    this.picker = new ScenePicker(
      this.renderer,
      this.pickScene,
      this.rig,
      view,
      this.ctx,
      this.bodies,
      this.looks,
    );
    this.camera = new CameraActions(
      this.rig,
      this.navigation,
      view,
      this.cube,
      this.bodies,
      this.picker,
      this.loop,
    );
    this.history = this.camera.history;
    // A shown result surface stands in for the bodies it hides: fitting frames it.
    this.camera.provideFitBox((into) => this.layers.fea.result.bounds(into));
    this.input = new ViewportInput(
      view,
      this.rig,
      this.cube,
      this.navigation,
      this.camera,
      this.picker,
      this.loop,
    );

    // The layers' dataset keys; no analysis shading is shown.
    view.setData({ ...this.layers.data(), analysis: "off" });
    this.observeSize();
    this.refreshTheme();
  }

  /** What is drawn beyond the document bodies' boxes, for the camera's depth range. */
  private drawnSphere() {
    const box = this.bodies.drawnBox();
    this.layers.bounds(box);
    return box.isEmpty() ? null : box.getBoundingSphere(new Sphere());
  }

  // -- Bodies ----------------------------------------------------------------------

  /** Replaces the document bodies; unchanged bodies keep their views and GPU data. */
  setMesh(mesh: QovrMesh, options: SetMeshOptions = {}): MeshCounts {
    const counts = this.bodies.replace(mesh, options.revision);
    this.looks.meshReplaced();
    this.layers.copies.refresh();
    this.view.setData(this.layers.data());
    this.camera.meshShown(options.fit, this.looks.allDimmed);
    this.loop.requestRender();
    return counts;
  }

  refitOnNextMesh() {
    this.camera.refitOnNextMesh();
  }

  /** The box of the visible bodies, moved by their transient placements. */
  visibleBox(): Box3 {
    return this.bodies.visibleBox();
  }

  setPreview(mesh: QovrMesh | null) {
    this.bodies.setPreview(mesh);
    this.looks.applySection();
    this.loop.requestRender();
  }

  setDiff(mesh: QovrMesh | null) {
    this.bodies.setDiff(mesh);
    this.looks.applySection();
    this.loop.requestRender();
  }

  previewBodies(): string[] {
    return this.bodies.previewBodies();
  }
  diffBodies(): string[] {
    return this.bodies.diffBodies();
  }

  setBatching(on: boolean) {
    this.bodies.setBatching(on);
    this.loop.requestRender();
  }

  setLodOptions(options: { lodPx?: number; edgePx?: number }) {
    this.bodies.setLodOptions(options);
    this.loop.requestRender();
  }

  bodyIds(): string[] {
    return this.bodies.bodyIds();
  }
  bodyMeta(id: string) {
    return this.bodies.view(id)?.body.meta;
  }
  bodyView(id: string): BodyView | undefined {
    return this.bodies.view(id);
  }
  bodyVisible(id: string): boolean {
    return this.bodies.view(id)?.visible ?? false;
  }
  /** The bodies known to bound solids, which frames drawn while the view moves draw from the front only. */
  closedBodies(): string[] {
    return this.bodies
      .bodyIds()
      .filter((id) => this.bodies.view(id)?.shared.levels[0].faces.userData.closed === true);
  }
  triangleCount(): number {
    return this.bodies.triangleCount();
  }
  instancingStats() {
    return this.bodies.instancingStats();
  }
  batchedBodies(): string[] {
    return this.bodies.batchedBodies();
  }
  pickRangeList(): readonly PickRange[] {
    return this.bodies.pickRangeList();
  }
  /** The drawn result surface under a client point: its triangle, the point and the undeformed point. */
  feaPick(clientX: number, clientY: number) {
    const ray = this.camera.rayAt(clientX, clientY);
    const hit = this.layers.fea.result.pick(ray.origin.toArray(), ray.direction.toArray());
    return hit && { tri: hit.tri, point: hit.point, base: hit.base, weights: hit.weights };
  }
  /** The simulation markers shown: their count and their glyphs'; null while none are. */
  feaInfo() {
    return this.layers.fea.info();
  }

  // -- Scene layers ------------------------------------------------------------

  /** Per-vertex colour maps of inspection results over the bodies. */
  setColorMap(map: ColorMap | null) {
    this.layers.colorMap.set(map);
    this.view.setData(this.layers.data());
    this.loop.requestRender();
  }
  getColorMap(): ColorMap | null {
    return this.layers.colorMap.current;
  }
  colorMapColors(bodyId: string): string[] | null {
    return this.layers.colorMap.colors(bodyId);
  }

  /** Draft or zebra shading of the model faces, or none. */
  setAnalysis(analysis: Analysis | null) {
    this.shading.setAnalysis(analysis);
    this.view.setData({ analysis: analysis?.mode ?? "off" });
    this.loop.requestRender();
  }

  /** The printer's build volume. */
  setBuildVolume(volume: BuildVolume | null) {
    this.layers.buildVolume.set(volume);
    this.view.setData(this.layers.data());
    this.loop.requestRender();
  }
  fitBuildVolume(animate = true) {
    const box = this.layers.buildVolume.box();
    if (box) this.camera.frameBox(box.min, box.max, animate);
  }

  /** Extra placed copies of bodies (print plates). */
  setCopies(copies: readonly PlateCopy[]) {
    this.layers.copies.set(copies);
    this.view.setData(this.layers.data());
    this.loop.requestRender();
  }

  /** The simulation setup's markers, or a result drawn in place of the model. */
  setFea(scene: FeaScene | null) {
    this.layers.fea.set(scene);
    this.bodies.setShown(!scene?.surface);
    this.view.setData(this.layers.data());
    this.loop.requestRender();
  }

  /** Weld line forces and a level set over a result. */
  setFeaOverlay(overlay: FeaOverlay | null) {
    this.layers.feaOverlay.set(overlay);
    this.view.setData(this.layers.data());
    this.loop.requestRender();
  }

  /** Reference images placed in the model. */
  setCanvases(images: readonly PlacedImage[]) {
    this.layers.canvases.set(images);
    this.loop.requestRender();
  }
  canvasIds(): string[] {
    return this.layers.canvases.ids();
  }

  // -- Looks -------------------------------------------------------------------------

  setVisibility(id: string, visible: boolean) {
    this.looks.setVisibility(id, visible);
  }
  hiddenBodies(): string[] {
    return this.looks.hiddenBodies();
  }
  setAppearance(id: string, color: Rgba | null) {
    this.looks.setAppearance(id, color);
  }
  setBodyMatrix(id: string, matrix: number[] | null) {
    this.looks.setBodyMatrix(id, matrix);
  }
  setOnTop(ids: readonly string[]) {
    this.looks.setOnTop(ids);
  }
  setDimmed(on: boolean) {
    this.looks.setDimmed(on);
  }
  setDimmedBodies(ids: ReadonlySet<string> | readonly string[] | null) {
    this.looks.setDimmedBodies(ids);
  }
  setGroundGrid(on: boolean) {
    this.looks.setGroundGrid(on);
  }

  /** Permanent highlights: pick references, or bare entity names found in any body. */
  highlight(items: readonly (PickRef | string)[]) {
    this.looks.highlight(items);
  }
  setHighlightSets(sets: readonly HighlightSet[]) {
    this.looks.setHighlightSets(sets);
  }
  getHighlightSets(): HighlightSet[] {
    return this.looks.getHighlightSets();
  }
  /** The selection and the hovered entity, from the selection store. */
  setSelectionState(selection: readonly PickRef[], hover: PickRef | null) {
    this.looks.setSelectionState(selection, hover);
  }

  setDisplay(display: DisplayOptions) {
    this.looks.setDisplay(display);
  }
  getDisplay(): DisplayOptions {
    return this.looks.getDisplay();
  }
  setSectionPlane(
    section: { origin: Vector3 | readonly number[]; normal: Vector3 | readonly number[] } | null,
  ) {
    this.looks.setSectionPlane(section);
  }
  getSectionPlane(): SectionPlane | null {
    return this.looks.getSectionPlane();
  }
  setSectionCaps(on: boolean) {
    this.looks.setSectionCaps(on);
  }
  sectionBounds(): { lo: [number, number, number]; hi: [number, number, number] } | null {
    return this.looks.sectionBounds();
  }

  // -- Camera ----------------------------------------------------------------------

  /** A model has been shown and the canvas is on screen: the view's keys (Home) act on it. */
  showsModel(): boolean {
    return this.camera.hasShown && this.canvas.offsetParent !== null;
  }

  fit(animate = true) {
    this.camera.fit(animate);
  }
  /** Fits the selection's box (the registered one unless given); without a selection, everything. */
  fitSelection(animate = true, box?: Box3 | null) {
    this.camera.fitSelection(animate, box);
  }
  /** Turns the view square onto the one selected planar face; answers whether it applied. */
  lookAtSelection(animate = true, selection: readonly PickRef[] = []): boolean {
    return this.camera.lookAtSelection(animate, selection);
  }
  /** Takes the answer to the selection's box, for fitting and orbit pivots; returns the removal. */
  provideSelectionBox(box: () => Box3 | null): () => void {
    return this.camera.provideSelectionBox(box);
  }
  frameBox(min: Vector3, max: Vector3, animate = true) {
    this.camera.frameBox(min, max, animate);
  }
  setView(name: StandardView) {
    this.camera.setView(name);
  }
  lookFrom(direction: Vector3, up?: Vector3, animate = true) {
    this.camera.lookFrom(direction, up, animate);
  }
  /** Points may come as plain numbers: the sketcher and the dialogs that call this leave three.js to the viewport. */
  lookAtPlane(origin: VectorLike, normal: VectorLike, up: VectorLike, size: number, animate = true) {
    this.camera.lookAtPlane(vector(origin), vector(normal), vector(up), size, animate);
  }
  zoomStep(factor: number, animate = true) {
    this.camera.zoomStep(factor, animate);
  }
  zoomStepAt(x: number, y: number, factor: number, animate = true) {
    this.camera.zoomStepAt(x, y, factor, animate);
  }
  toggleProjection() {
    this.camera.toggleProjection();
  }
  setProjection(projection: Projection) {
    this.camera.setProjection(projection);
  }
  getProjection(): Projection {
    return this.camera.getProjection();
  }
  previousView() {
    this.camera.previousView();
  }
  viewHistoryLength(): number {
    return this.camera.viewHistoryLength();
  }
  getCameraState(): CameraInfo {
    return this.camera.getCameraState();
  }
  setCamera(c: { eye: number[]; target: number[]; up: number[]; fov?: number; projection?: Projection }) {
    this.camera.setCamera(c);
  }
  rayAt(clientX: number, clientY: number) {
    return this.camera.rayAt(clientX, clientY);
  }
  project(point: Vector3 | number[]): { x: number; y: number } {
    return this.camera.project(point);
  }
  /** One camera update and one matrix for many points, in canvas pixels, for overlays that follow every frame. */
  screenProjector(): ScreenProjector {
    return this.camera.screenProjector();
  }
  inFront(point: Vector3 | number[]): boolean {
    return this.camera.inFront(point);
  }
  viewCubePoint(key: string): { x: number; y: number } | null {
    return this.camera.viewCubePoint(key);
  }
  orbitPivot(): [number, number, number] | null {
    return this.input.orbitPivot()?.toArray() ?? null;
  }
  size() {
    return { width: this.view.width, height: this.view.height };
  }

  /** Set while a tool (the sketcher) owns left clicks. */
  get toolActive(): boolean {
    return this.input.toolActive;
  }
  set toolActive(on: boolean) {
    this.input.toolActive = on;
  }

  // -- Picking ----------------------------------------------------------------------

  /** The ids under a window around a canvas point, row 0 at the top; `accept` leaves bodies out. */
  pickWindow(x: number, y: number, radius = 5, accept?: (view: BodyView) => boolean) {
    return this.picker.pickWindow(x, y, radius, accept);
  }
  /** The entity under a canvas point, as the selection's kinds or the armed input's filter allow. */
  pick(x: number, y: number, radius = 5): PickRef | null {
    return this.picker.pick(x, y, radius);
  }
  /** The centre pixel's id and what it decodes to. */
  pickRaw(x: number, y: number) {
    return this.picker.pickRaw(x, y);
  }
  /** Which kinds a plain click may select. */
  setSelectionKinds(kinds: KindFilter) {
    this.picker.setSelectionKinds(kinds);
  }
  /** A form input's filter; setting one clears the hover. */
  setPickFilter(filter: PickFilter | null) {
    this.picker.setPickFilter(filter);
    this.input.clearHover();
  }
  setPickHandler(handler: PickHandler | null) {
    this.picker.setPickHandler(handler);
  }
  getPickHandler(): PickHandler | null {
    return this.picker.getPickHandler();
  }

  /** Feeds hover and clicks to a selection; returns the detach. */
  attachSelection(selection: PickSelection): () => void {
    const picking = this.picker.picking(selection, this.timing.requestFrame, this.timing.cancelFrame);
    const detach = this.input.attachPicking(picking);
    return () => {
      picking.dispose();
      detach();
    };
  }

  /** The model surface under a canvas point, the section cut respected. */
  surfaceAt(x: number, y: number): Vector3 | null {
    return this.picker.surfaceAt(x, y);
  }
  /** The nearest ray hit on the visible bodies, optionally one body or those passing a test. */
  hitPoint(clientX: number, clientY: number, bodyId?: string, test?: (bodyId: string) => boolean) {
    const p = this.view.fromClient(clientX, clientY);
    return this.picker.hitAt(p.x, p.y, bodyId, test);
  }
  /** Where an entity's label sits in the world (a body's sphere centre); null when unknown. */
  labelPoint(ref: PickRef): [number, number, number] | null {
    return this.picker.labelPoint(ref)?.toArray() ?? null;
  }
  /** An edge's polyline or a vertex's point in the world; null for other entities. */
  entityPoints(ref: PickRef): [number, number, number][] | null {
    return this.picker.entityPoints(ref)?.map((p) => p.toArray()) ?? null;
  }
  /** The unit sum of a face's vertex normals in the world; null otherwise. */
  faceNormalSum(ref: PickRef): [number, number, number] | null {
    return this.picker.faceNormalSum(ref)?.toArray() ?? null;
  }
  /** A planar face's area-weighted centroid and normal, in world space; null otherwise. */
  facePlane(ref: PickRef): { origin: Vector3; normal: Vector3 } | null {
    return this.picker.facePlane(ref);
  }
  /** Where an entity's label sits on screen, in client pixels; null when unknown. */
  screenPoint(ref: PickRef): { x: number; y: number } | null {
    const point = this.picker.labelPoint(ref);
    return point && this.camera.project(point);
  }

  // -- Graphics and theme ------------------------------------------------------------

  setGraphics(settings: GraphicsSettings) {
    const before = this.loop.setGraphics(settings);
    if (before.realisticMaterials !== settings.realisticMaterials)
      this.looks.setRealistic(settings.realisticMaterials);
    if (
      before.maxPixelRatio !== settings.maxPixelRatio ||
      before.resolutionScale !== settings.resolutionScale
    )
      this.resize();
    this.loop.requestRender();
  }
  getGraphics(): GraphicsSettings {
    return this.loop.getGraphics();
  }
  gpuRenderer(): string {
    return this.loop.gpuRenderer();
  }
  softwareRenderer(): boolean {
    return this.loop.softwareRenderer();
  }

  /** Reads the theme's colour variables and re-colours everything. */
  refreshTheme() {
    const root = this.host.ownerDocument?.documentElement;
    if (root && typeof getComputedStyle === "function") {
      const cube = readTheme(this.host, this.colors);
      if (cube) this.cube.applyTheme(cube);
    }
    this.renderer?.setClearColor(this.colors.background, 1);
    this.ctx.wireShade = wireShade(this.colors.background);
    this.shading.setColors(this.colors);
    this.grid.setColor(this.colors.grid);
    this.pivotMarker.setColor(this.colors.emphasis);
    this.bodies.refreshTheme();
    this.layers.refreshTheme(this.colors);
    this.looks.restate();
    this.loop.requestRender();
  }

  themeColors(): Record<string, string> {
    return Object.fromEntries(Object.entries(this.colors).map(([k, c]) => [k, hexOf(c)]));
  }

  // -- Frames ------------------------------------------------------------------------

  onRender(listener: () => void): () => void {
    return this.loop.onRender(listener);
  }
  requestRender() {
    this.loop.requestRender();
  }
  renderNow() {
    this.loop.renderNow();
  }
  /** Draw calls of the last frame. */
  drawCallCount(): number {
    return this.loop.drawCallCount();
  }
  accumulatedFrames(): number {
    return this.loop.accumulatedFrames();
  }
  /** Accumulates every remaining sample at once and shows them. */
  convergeNow() {
    this.loop.convergeNow();
  }
  screenshot(): Promise<Blob> {
    return this.loop.screenshot();
  }
  measureFps(duration = 3000, orbit = true): Promise<FpsResult> {
    return this.loop.measureFps(duration, orbit);
  }

  // -- Size and lifetime ----------------------------------------------------------------

  private observeSize() {
    if (typeof ResizeObserver === "undefined") return this.resize();
    this.resizeObserver = new ResizeObserver(([entry]) => {
      const shown = entry?.devicePixelContentBoxSize?.[0];
      this.resize(shown && { width: shown.inlineSize, height: shown.blockSize });
    });
    try {
      // The device pixels the host is shown in, which change also when it only moves by a fraction.
      this.resizeObserver.observe(this.host, { box: "device-pixel-content-box" });
    } catch {
      this.resizeObserver.observe(this.host);
    }
    this.resize();
  }

  resize(shown?: DevicePixels) {
    const ratio = this.loop.pixelRatio();
    const { width, height } = this.view.measure(this.host, ratio, shown);
    this.ctx.pixelRatio = ratio;
    this.loop.setSize(width, height, ratio);
    for (const body of this.bodies.all()) {
      body.setResolution(width, height);
      body.setPickResolution(width, height);
    }
    this.rig.aspect = width / height;
    if (this.renderer) this.loop.renderNow();
  }

  dispose() {
    if (this.disposed) return;
    this.disposed = true;
    this.loop.dispose();
    this.resizeObserver?.disconnect();
    this.input.dispose();
    this.bodies.dispose();
    this.layers.dispose();
    this.grid.dispose();
    this.cube.dispose();
    this.pivotMarker.dispose();
    this.picker.dispose();
    if (this.renderer) {
      this.renderer.dispose();
      this.renderer.forceContextLoss();
    }
    this.canvas.remove();
  }
}
