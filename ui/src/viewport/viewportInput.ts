/**
 * The input of one viewport's canvas: mouse drags orbit about the point under
 * the press or pan, the wheel zooms towards the surface under the pointer,
 * the view cube turns the view, one finger orbits and two pan and zoom, and
 * presses that do not drag become clicks for the picking registered here.
 */
import { Vector2, Vector3 } from "three";
import type { CameraActions, ViewMotion } from "./cameraActions";
import type { CameraRig } from "./cameraRig";
import {
  DRAG_THRESHOLD_PX,
  TouchGestures,
  WheelGrouper,
  dragAction,
  wheelFactor,
  type DragAction,
  type NavigationOptions,
} from "./input";
import type { ScenePicker } from "./scenePicker";
import type { ViewCube } from "./viewCube";
import type { ViewportCanvas } from "./viewportCanvas";

/** Where hover and clicks on the model go. */
export interface PointerPicks {
  hover(x: number, y: number): void;
  /** Leaving the canvas, starting a drag, setting a filter, pointing at the view cube. */
  clearHover(): void;
  click(x: number, y: number, modifiers: { ctrl: boolean; shift: boolean }): void;
}

type Press = {
  pointer: number;
  button: number;
  start: Vector2;
  last: Vector2;
  action: DragAction;
  dragging: boolean;
  cube: boolean;
  shift: boolean;
  toggle: boolean;
};

export class ViewportInput {
  /** Set while a tool (the sketcher) owns left clicks. */
  toolActive = false;
  private picks: PointerPicks | null = null;
  private press: Press | null = null;
  private pivot: Vector3 | null = null;
  private wheel = new WheelGrouper();
  private wheelAnchor: Vector3 | null = null;
  private touch = new TouchGestures();
  private removers: (() => void)[] = [];

  constructor(
    private readonly canvas: ViewportCanvas,
    private readonly rig: CameraRig,
    private readonly cube: ViewCube,
    private readonly navigation: NavigationOptions,
    private readonly camera: CameraActions,
    private readonly picker: ScenePicker,
    private readonly motion: ViewMotion,
  ) {
    const c = canvas.element;
    this.listen(c, "pointerdown", (e) => this.pointerDown(e));
    this.listen(c, "pointermove", (e) => this.pointerMove(e));
    this.listen(c, "pointerup", (e) => this.pointerUp(e));
    this.listen(c, "pointercancel", (e) => this.pointerCancel(e));
    this.listen(c, "pointerleave", () => {
      if (this.cube.setHovered(null)) this.motion.requestRender();
      this.picks?.clearHover();
    });
    this.listen(c, "wheel", (e) => this.wheelEvent(e), { passive: false });
    this.listen(c, "dblclick", (e) => this.doubleClick(e));
    this.listen(c, "contextmenu", (e) => {
      if (this.navigation.rightDrag !== "none") e.preventDefault();
    });
  }

  /** Sends hover and clicks to the picking until the returned function runs. */
  attachPicking(picks: PointerPicks): () => void {
    this.picks = picks;
    return () => {
      if (this.picks === picks) this.picks = null;
    };
  }

  clearHover() {
    this.picks?.clearHover();
  }

  /** The point an orbit drag turns about while it lasts. */
  orbitPivot(): Vector3 | null {
    return this.pivot;
  }

  private listen<K extends keyof HTMLElementEventMap>(
    target: HTMLElement | Window,
    type: K,
    handler: (e: HTMLElementEventMap[K]) => void,
    options?: AddEventListenerOptions,
  ) {
    target.addEventListener(type, handler as EventListener, options);
    this.removers.push(() => target.removeEventListener(type, handler as EventListener, options));
  }

  // -- Mouse ----------------------------------------------------------------------------

  private pointerDown(e: PointerEvent) {
    if (e.pointerType === "touch") return this.touchDown(e);
    const element = this.canvas.element;
    element.focus({ preventScroll: true });
    const p = this.canvas.fromClient(e.clientX, e.clientY);
    const cube = e.button === 0 && this.cube.hit(p.x, p.y, this.canvas.width) !== null;
    const action: DragAction = cube
      ? "orbit"
      : dragAction(this.navigation, e.button, { shift: e.shiftKey, alt: e.altKey }, this.toolActive);
    if (e.button === 1) e.preventDefault();
    element.setPointerCapture?.(e.pointerId);
    this.rig.stopAnimation();
    this.press = {
      pointer: e.pointerId,
      button: e.button,
      start: new Vector2(p.x, p.y),
      last: new Vector2(p.x, p.y),
      action,
      dragging: false,
      cube,
      shift: e.shiftKey,
      toggle: e.ctrlKey || e.metaKey,
    };
  }

  private pointerMove(e: PointerEvent) {
    if (e.pointerType === "touch") return this.touchMove(e);
    const p = this.canvas.fromClient(e.clientX, e.clientY);
    const press = this.press;
    if (!press) {
      const key = this.cube.hit(p.x, p.y, this.canvas.width);
      if (this.cube.setHovered(key)) this.motion.requestRender();
      this.canvas.element.style.cursor = key ? "pointer" : "";
      if (key) this.picks?.clearHover();
      else this.picks?.hover(p.x, p.y);
      return;
    }
    if (!press.dragging) {
      if (press.action === "none" || press.start.distanceTo(new Vector2(p.x, p.y)) <= DRAG_THRESHOLD_PX)
        return;
      press.dragging = true;
      this.picks?.clearHover();
      this.camera.remember();
      if (press.action === "orbit")
        this.pivot = press.cube ? null : this.choosePivot(press.start.x, press.start.y);
    }
    const dx = p.x - press.last.x;
    const dy = p.y - press.last.y;
    press.last.set(p.x, p.y);
    if (press.action === "orbit")
      this.rig.orbit(
        -dx * this.navigation.orbitSpeed,
        -dy * this.navigation.orbitSpeed,
        this.pivot ?? undefined,
      );
    else if (press.action === "pan") this.rig.pan(dx, dy, this.canvas.height);
    this.motion.moved();
    this.motion.requestRender();
  }

  /** The orbit pivot: the surface under the press, else the selection's centre, else the target. */
  private choosePivot(x: number, y: number): Vector3 {
    const surface = this.picker.surfaceAt(x, y);
    const box = this.camera.selectionBox();
    const pivot = surface ?? (box && !box.isEmpty() ? box.getCenter(new Vector3()) : this.rig.target.clone());
    this.rig.anchorDepth(pivot);
    return pivot;
  }

  private pointerUp(e: PointerEvent) {
    if (e.pointerType === "touch") return this.touchUp(e);
    const press = this.press;
    this.press = null;
    this.endPivot();
    if (!press || press.dragging || press.button !== 0) return;
    const p = this.canvas.fromClient(e.clientX, e.clientY);
    if (press.cube) {
      const key = this.cube.hit(p.x, p.y, this.canvas.width);
      const cell = key ? this.cube.cells.find((c) => c.key === key) : undefined;
      if (cell) this.camera.lookFrom(cell.direction.clone());
      return;
    }
    this.picks?.click(p.x, p.y, { ctrl: press.toggle, shift: press.shift });
  }

  private pointerCancel(e: PointerEvent) {
    if (e.pointerType === "touch") this.touchCancel(e);
    this.press = null;
    this.endPivot();
  }

  /** The drag that turned about the pivot is over; the marker goes with it. */
  private endPivot() {
    if (!this.pivot) return;
    this.pivot = null;
    this.motion.requestRender();
  }

  private wheelEvent(e: WheelEvent) {
    e.preventDefault();
    this.rig.stopAnimation();
    const p = this.canvas.fromClient(e.clientX, e.clientY);
    if (this.wheel.next(p.x, p.y, e.timeStamp)) {
      this.camera.remember();
      this.wheelAnchor = this.picker.surfaceAt(p.x, p.y);
    }
    const factor = wheelFactor(e.deltaY, e.deltaMode, this.canvas.height, this.navigation.zoomSpeed);
    this.rig.apply(this.rig.zoomState(factor, this.canvas.ndc(p.x, p.y), this.wheelAnchor ?? undefined));
    this.motion.moved();
    this.motion.requestRender();
  }

  private doubleClick(e: MouseEvent) {
    const p = this.canvas.fromClient(e.clientX, e.clientY);
    if (this.cube.hit(p.x, p.y, this.canvas.width)) return;
    if (!this.picker.surfaceAt(p.x, p.y)) this.camera.fit(true);
  }

  // -- Touch: one finger orbits (or works the cube), two pan and zoom -------------------------

  private touchDown(e: PointerEvent) {
    const p = this.canvas.fromClient(e.clientX, e.clientY);
    this.canvas.element.setPointerCapture?.(e.pointerId);
    for (const ev of this.touch.down(e.pointerId, p.x, p.y, this.motion.now())) {
      if (ev.type === "pinch-start") {
        this.picks?.clearHover();
        this.camera.remember();
        this.pivot = null;
        this.wheelAnchor = this.picker.surfaceAt(ev.x, ev.y);
      }
    }
  }

  private touchMove(e: PointerEvent) {
    const p = this.canvas.fromClient(e.clientX, e.clientY);
    for (const ev of this.touch.move(e.pointerId, p.x, p.y)) {
      if (ev.type === "drag-start") {
        this.picks?.clearHover();
        this.camera.remember();
        this.pivot = this.toolActive ? null : this.choosePivot(ev.x, ev.y);
      } else if (ev.type === "drag" && !this.toolActive) {
        this.rig.orbit(
          -ev.dx * this.navigation.orbitSpeed,
          -ev.dy * this.navigation.orbitSpeed,
          this.pivot ?? undefined,
        );
      } else if (ev.type === "pinch") {
        this.rig.pan(ev.dx, ev.dy, this.canvas.height);
        this.rig.apply(
          this.rig.zoomState(1 / ev.scale, this.canvas.ndc(ev.x, ev.y), this.wheelAnchor ?? undefined),
        );
      }
      this.motion.moved();
      this.motion.requestRender();
    }
  }

  private touchUp(e: PointerEvent) {
    for (const ev of this.touch.up(e.pointerId, this.motion.now())) {
      if (ev.type === "tap") {
        const key = this.cube.hit(ev.x, ev.y, this.canvas.width);
        const cell = key ? this.cube.cells.find((c) => c.key === key) : undefined;
        if (cell) this.camera.lookFrom(cell.direction.clone());
        else this.picks?.click(ev.x, ev.y, { ctrl: false, shift: false });
      } else if (ev.type === "double-tap") {
        const anchor = this.picker.surfaceAt(ev.x, ev.y);
        if (!anchor) this.camera.fit(true);
        else this.camera.changeView(this.rig.zoomState(0.5, this.canvas.ndc(ev.x, ev.y), anchor), true);
      }
    }
    this.endPivot();
  }

  private touchCancel(e: PointerEvent) {
    this.touch.cancel(e.pointerId);
    this.endPivot();
  }

  dispose() {
    for (const remove of this.removers) remove();
    this.removers = [];
  }
}
