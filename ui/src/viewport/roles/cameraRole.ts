// The camera: fitting, standard and planar views, zoom, projection, the view history,
// and where world points fall on screen for the overlays that follow the view.
import { type Box3, type Ray, Vector3 } from "three";
import type { CameraInfo, ScreenProjector } from "../cameraActions";
import type { Projection, StandardView } from "../cameraRig";
import type { PickRef } from "../highlights";
import type { ControllerParts } from "./parts";

type VectorLike = Vector3 | readonly number[];
const vector = (v: VectorLike): Vector3 => (v instanceof Vector3 ? v : new Vector3(v[0], v[1], v[2]));

/** Where the view is and where world points fall on the canvas; what an overlay following the view needs. */
export interface ProjectionRole {
  getCameraState(): CameraInfo;
  rayAt(clientX: number, clientY: number): Ray;
  project(point: Vector3 | number[]): { x: number; y: number };
  /** One camera update and one matrix for many points, in canvas pixels, for overlays that follow every frame. */
  screenProjector(): ScreenProjector;
  inFront(point: Vector3 | number[]): boolean;
  size(): { width: number; height: number };
  /** The radius the model's scene spans, for sizing what is drawn to scale with it. */
  sceneRadius(): number;
  /** Calls `listener` after each frame drawn; answers the stop. */
  onRender(listener: () => void): () => void;
}

export interface CameraRole extends ProjectionRole {
  /** A model has been shown and the canvas is on screen: the view's keys (Home) act on it. */
  showsModel(): boolean;
  fit(animate?: boolean): void;
  /** Fits the selection's box (the registered one unless given); without a selection, everything. */
  fitSelection(animate?: boolean, box?: Box3 | null): void;
  /** Turns the view square onto the one selected planar face; answers whether it applied. */
  lookAtSelection(animate?: boolean, selection?: readonly PickRef[]): boolean;
  /** Takes the answer to the selection's box, for fitting and orbit pivots; returns the removal. */
  provideSelectionBox(box: () => Box3 | null): () => void;
  frameBox(min: Vector3, max: Vector3, animate?: boolean): void;
  setView(name: StandardView): void;
  lookFrom(direction: Vector3, up?: Vector3, animate?: boolean): void;
  /** Points may come as plain numbers: the sketcher and the dialogs that call this leave three.js to the viewport. */
  lookAtPlane(origin: VectorLike, normal: VectorLike, up: VectorLike, size: number, animate?: boolean): void;
  zoomStep(factor: number, animate?: boolean): void;
  zoomStepAt(x: number, y: number, factor: number, animate?: boolean): void;
  toggleProjection(): void;
  setProjection(projection: Projection): void;
  getProjection(): Projection;
  previousView(): void;
  viewHistoryLength(): number;
  setCamera(c: {
    eye: number[];
    target: number[];
    up: number[];
    fov?: number;
    projection?: Projection;
  }): void;
  viewCubePoint(key: string): { x: number; y: number } | null;
  orbitPivot(): [number, number, number] | null;
}

export function cameraRole({ camera, input, view, loop, canvas, rig }: ControllerParts): CameraRole {
  return {
    showsModel: () => camera.hasShown && canvas.offsetParent !== null,
    fit: (animate = true) => camera.fit(animate),
    fitSelection: (animate = true, box) => camera.fitSelection(animate, box),
    lookAtSelection: (animate = true, selection = []) => camera.lookAtSelection(animate, selection),
    provideSelectionBox: (box) => camera.provideSelectionBox(box),
    frameBox: (min, max, animate = true) => camera.frameBox(min, max, animate),
    setView: (name) => camera.setView(name),
    lookFrom: (direction, up, animate = true) => camera.lookFrom(direction, up, animate),
    lookAtPlane: (origin, normal, up, size, animate = true) =>
      camera.lookAtPlane(vector(origin), vector(normal), vector(up), size, animate),
    zoomStep: (factor, animate = true) => camera.zoomStep(factor, animate),
    zoomStepAt: (x, y, factor, animate = true) => camera.zoomStepAt(x, y, factor, animate),
    toggleProjection: () => camera.toggleProjection(),
    setProjection: (projection) => camera.setProjection(projection),
    getProjection: () => camera.getProjection(),
    previousView: () => camera.previousView(),
    viewHistoryLength: () => camera.viewHistoryLength(),
    getCameraState: () => camera.getCameraState(),
    setCamera: (c) => camera.setCamera(c),
    rayAt: (clientX, clientY) => camera.rayAt(clientX, clientY),
    project: (point) => camera.project(point),
    screenProjector: () => camera.screenProjector(),
    inFront: (point) => camera.inFront(point),
    viewCubePoint: (key) => camera.viewCubePoint(key),
    orbitPivot: () => input.orbitPivot()?.toArray() ?? null,
    size: () => ({ width: view.width, height: view.height }),
    sceneRadius: () => rig.sceneRadius,
    onRender: (listener) => loop.onRender(listener),
  };
}
