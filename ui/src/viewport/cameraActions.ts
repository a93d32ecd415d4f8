/**
 * What moves the view of one viewport on request: fitting all or the
 * selection, standard views and views square onto a face or a plane, zoom
 * steps, the projection, the view history and the camera set from outside;
 * and the conversions between world points, client points and rays.
 */
import { Matrix4, Vector3, type Box3 } from "three";
import {
  STANDARD_VIEWS,
  ViewHistory,
  defaultUp,
  orientationFrom,
  type CameraRig,
  type CameraState,
  type Projection,
  type StandardView,
} from "./cameraRig";
import type { PickRef } from "./highlights";
import type { NavigationOptions } from "./input";
import type { SceneBodies } from "./sceneBodies";
import type { ScenePicker } from "./scenePicker";
import type { ViewCube } from "./viewCube";
import type { ViewportCanvas } from "./viewportCanvas";

export interface CameraInfo {
  projection: Projection;
  position: [number, number, number];
  target: [number, number, number];
  direction: [number, number, number];
  up: [number, number, number];
  distance: number;
  fov: number;
}

/** Projects many points with one camera update (see `screenProjector`). */
export interface ScreenProjector {
  /** The canvas's size in CSS pixels. */
  width: number;
  height: number;
  /** A world point in canvas pixels; `behind` when it lies behind the camera. */
  project(point: readonly number[]): { x: number; y: number; behind: boolean };
  /** The direction from a world point towards the camera (not normalised). */
  toCamera(point: readonly number[]): [number, number, number];
}

/** What a view change asks of the render loop. */
export interface ViewMotion {
  now(): number;
  /** The view moved just now: anti-aliasing waits for it to rest. */
  moved(): void;
  requestRender(): void;
}

export class CameraActions {
  readonly history = new ViewHistory();
  /** Whether bodies have been shown since the last refit; the first mesh fits the view. */
  private shown = false;
  private refit = false;
  private selectionBoxes: (() => Box3 | null) | null = null;
  /** What else is drawn to be framed besides the bodies (a simulation result surface). */
  private readonly fitBoxes = new Set<(into: Box3) => void>();

  constructor(
    private readonly rig: CameraRig,
    private readonly navigation: NavigationOptions,
    private readonly canvas: ViewportCanvas,
    private readonly cube: ViewCube,
    private readonly bodies: SceneBodies,
    private readonly picker: ScenePicker,
    private readonly motion: ViewMotion,
  ) {
    canvas.setData({ viewHistory: "0", projection: rig.projection });
  }

  // -- The view history and view changes --------------------------------------------

  /** Pushes the current view to the history. */
  remember() {
    this.history.push(this.rig.snapshot());
    this.canvas.setData({ viewHistory: String(this.history.length) });
  }

  /** Remembers the view and moves to another, animated or at once. */
  changeView(to: CameraState, animate: boolean) {
    this.remember();
    this.rig.animateTo(to, animate ? this.navigation.animateMs : 0, this.motion.now());
    this.motion.moved();
    this.motion.requestRender();
  }

  previousView() {
    const state = this.history.pop();
    this.canvas.setData({ viewHistory: String(this.history.length) });
    if (!state) return;
    this.rig.animateTo(state, this.navigation.animateMs, this.motion.now());
    this.motion.requestRender();
  }

  viewHistoryLength(): number {
    return this.history.length;
  }

  /** After a new mesh: fits when asked, on the first mesh shown (unless dimmed) or after a refit request. */
  meshShown(fit: boolean | undefined, dimmed: boolean) {
    if ((fit ?? (!this.shown && !dimmed)) || this.refit) {
      this.fit(false);
      this.refit = false;
    }
    if (this.bodies.count > 0) this.shown = true;
  }

  refitOnNextMesh() {
    this.refit = true;
    this.shown = false;
  }

  get hasShown(): boolean {
    return this.shown;
  }

  // -- Fitting ------------------------------------------------------------------------

  /** Takes the answer to the selection's box, for fitting and orbit pivots; returns the removal. */
  provideSelectionBox(box: () => Box3 | null): () => void {
    this.selectionBoxes = box;
    return () => {
      if (this.selectionBoxes === box) this.selectionBoxes = null;
    };
  }

  selectionBox(): Box3 | null {
    return this.selectionBoxes?.() ?? null;
  }

  /**
   * Takes a part of the scene to frame with the visible bodies: `grow` adds its box to the one
   * it is given. Returns the removal.
   */
  provideFitBox(grow: (into: Box3) => void): () => void {
    this.fitBoxes.add(grow);
    return () => this.fitBoxes.delete(grow);
  }

  /** The visible bodies and whatever else the registered providers draw. */
  fitBox(): Box3 {
    const box = this.bodies.visibleBox();
    for (const grow of this.fitBoxes) grow(box);
    return box;
  }

  fit(animate = true) {
    const box = this.fitBox();
    if (box.isEmpty()) return;
    this.changeView(this.rig.fitBoxState(box.min, box.max, this.rig.snapshot().quat), animate);
  }

  fitSelection(animate = true, box: Box3 | null = this.selectionBox()) {
    if (!box || box.isEmpty()) return this.fit(animate);
    const grown = this.grownSelectionBox(box);
    this.changeView(this.rig.fitBoxState(grown.min, grown.max, this.rig.snapshot().quat), animate);
  }

  /** A selection too small to frame (a vertex, a tiny edge) grows to 0.001 of the scene. */
  private grownSelectionBox(box: Box3): Box3 {
    const grown = box.clone();
    const size = grown.getSize(new Vector3());
    const small = 0.001 * this.rig.sceneRadius;
    if (Math.max(size.x, size.y, size.z) < small) grown.expandByScalar(small / 2);
    return grown;
  }

  /**
   * Turns the view square onto the one selected face when it is planar and
   * frames the selection; answers whether it applied.
   */
  lookAtSelection(animate = true, selection: readonly PickRef[] = []): boolean {
    const ref = selection.length === 1 && selection[0].kind === "face" ? selection[0] : null;
    const normal = ref ? this.picker.planarFaceNormal(ref) : null;
    if (!normal) return false;
    const quat = orientationFrom(normal, defaultUp(normal));
    const box = this.selectionBox();
    const frame = box && !box.isEmpty() ? this.grownSelectionBox(box) : this.fitBox();
    if (frame.isEmpty()) this.changeView({ ...this.rig.snapshot(), quat }, animate);
    else this.changeView(this.rig.fitBoxState(frame.min, frame.max, quat), animate);
    return true;
  }

  frameBox(min: Vector3, max: Vector3, animate = true) {
    this.changeView(this.rig.fitBoxState(min, max, this.rig.snapshot().quat), animate);
  }

  // -- Views and zoom ---------------------------------------------------------------------

  setView(name: StandardView) {
    const view = STANDARD_VIEWS[name];
    if (view) this.lookFrom(view.direction, view.up, true);
  }

  lookFrom(direction: Vector3, up: Vector3 = defaultUp(direction), animate = true) {
    const quat = orientationFrom(direction, up);
    const box = this.fitBox();
    let to: CameraState;
    if (this.navigation.fitOnViewChange && !box.isEmpty()) to = this.rig.fitBoxState(box.min, box.max, quat);
    else to = { ...this.rig.snapshot(), quat };
    this.changeView(to, animate);
  }

  lookAtPlane(origin: Vector3, normal: Vector3, up: Vector3, size: number, animate = true) {
    const quat = orientationFrom(normal, up);
    if (this.bodies.count === 0) {
      this.rig.sceneCenter.copy(origin);
      this.rig.sceneRadius = Math.max(size, 0.001);
    } else this.rig.sceneRadius = Math.max(this.rig.sceneRadius, size);
    this.changeView(this.rig.fitSphereState(origin, size, 1.05, quat), animate);
  }

  zoomStep(factor: number, animate = true) {
    const anchor = this.picker.surfaceAt(this.canvas.width / 2, this.canvas.height / 2);
    this.changeView(this.rig.zoomState(factor, { x: 0, y: 0 }, anchor ?? undefined), animate);
  }

  zoomStepAt(x: number, y: number, factor: number, animate = true) {
    const anchor = this.picker.surfaceAt(x, y);
    this.changeView(this.rig.zoomState(factor, this.canvas.ndc(x, y), anchor ?? undefined), animate);
  }

  toggleProjection() {
    this.setProjection(this.rig.projection === "perspective" ? "orthographic" : "perspective");
  }

  setProjection(projection: Projection) {
    this.rig.projection = projection;
    this.canvas.setData({ projection });
    this.motion.requestRender();
  }

  getProjection(): Projection {
    return this.rig.projection;
  }

  // -- The camera from outside ----------------------------------------------------------

  getCameraState(): CameraInfo {
    this.rig.update();
    const r = this.rig;
    return {
      projection: r.projection,
      position: r.position().toArray(),
      target: r.target.toArray(),
      direction: r.back().toArray(),
      up: r.up().toArray(),
      distance: r.distance,
      fov: r.fov,
    };
  }

  setCamera(c: { eye: number[]; target: number[]; up: number[]; fov?: number; projection?: Projection }) {
    const eye = new Vector3().fromArray(c.eye);
    const target = new Vector3().fromArray(c.target);
    if (eye.distanceTo(target) < 1e-9) return;
    this.rig.stopAnimation();
    this.rig.quat.copy(orientationFrom(eye.clone().sub(target), new Vector3().fromArray(c.up)));
    this.rig.target.copy(target);
    this.rig.distance = eye.distanceTo(target);
    if (c.fov !== undefined) this.rig.fov = c.fov;
    if (c.projection) this.setProjection(c.projection);
    this.motion.requestRender();
  }

  // -- World, client and rays -------------------------------------------------------------

  rayAt(clientX: number, clientY: number) {
    const p = this.canvas.fromClient(clientX, clientY);
    const n = this.canvas.ndc(p.x, p.y);
    return this.rig.rayAtNdc(n.x, n.y);
  }

  project(point: Vector3 | number[]): { x: number; y: number } {
    this.rig.update();
    const v = Array.isArray(point) ? new Vector3().fromArray(point) : point.clone();
    v.project(this.rig.camera);
    return this.canvas.toClient(((v.x + 1) / 2) * this.canvas.width, ((1 - v.y) / 2) * this.canvas.height);
  }

  /**
   * One camera update and one matrix for many points, in canvas pixels: for
   * overlays that follow every frame (`project` measures the canvas per point).
   */
  screenProjector(): ScreenProjector {
    this.rig.update();
    const camera = this.rig.camera;
    const m = new Matrix4().multiplyMatrices(camera.projectionMatrix, camera.matrixWorldInverse).elements;
    const { width, height } = this.canvas;
    const eye = this.rig.position();
    const back = this.rig.back();
    const perspective = this.rig.projection === "perspective";
    return {
      width,
      height,
      project: ([x, y, z]) => {
        const w = m[3] * x + m[7] * y + m[11] * z + m[15];
        const nx = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
        const ny = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
        return { x: ((nx + 1) / 2) * width, y: ((1 - ny) / 2) * height, behind: w <= 0 };
      },
      toCamera: ([x, y, z]) => (perspective ? [eye.x - x, eye.y - y, eye.z - z] : [back.x, back.y, back.z]),
    };
  }

  inFront(point: Vector3 | number[]): boolean {
    this.rig.update();
    const v = Array.isArray(point) ? new Vector3().fromArray(point) : point.clone();
    return v.sub(this.rig.position()).dot(this.rig.back().negate()) > 0;
  }

  viewCubePoint(key: string): { x: number; y: number } | null {
    this.cube.follow(this.rig.quat);
    const p = this.cube.pointOf(key, this.canvas.width);
    return p && this.canvas.toClient(p.x, p.y);
  }
}
