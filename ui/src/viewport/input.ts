/**
 * Input rules of the viewport that need no canvas: which drag a button starts,
 * how wheel events group into one zoom, and the touch recogniser.
 */

export type DragAction = "orbit" | "pan" | "none";

export interface NavigationOptions {
  leftDragOrbit: boolean;
  middleDrag: DragAction;
  shiftMiddleDrag: DragAction;
  rightDrag: DragAction;
  zoomSpeed: number;
  orbitSpeed: number;
  animateMs: number;
  fitOnViewChange: boolean;
}

export const DEFAULT_NAVIGATION: Readonly<NavigationOptions> = Object.freeze({
  leftDragOrbit: true,
  middleDrag: "pan",
  shiftMiddleDrag: "orbit",
  rightDrag: "none",
  zoomSpeed: 1,
  orbitSpeed: 0.008,
  animateMs: 350,
  fitOnViewChange: true,
});

/** Pixels a press must travel before it becomes a drag. */
export const DRAG_THRESHOLD_PX = 4;

export function dragAction(
  options: NavigationOptions,
  button: number,
  mods: { shift: boolean; alt: boolean },
  toolActive: boolean,
): DragAction {
  if (button === 1) return mods.shift ? options.shiftMiddleDrag : options.middleDrag;
  if (button === 2) return options.rightDrag;
  if (button === 0 && options.leftDragOrbit && !toolActive) return mods.shift && mods.alt ? "pan" : "orbit";
  return "none";
}

/** The zoom factor of one wheel event. */
export function wheelFactor(
  deltaY: number,
  deltaMode: number,
  viewportHeight: number,
  zoomSpeed: number,
): number {
  const unit = deltaMode === 1 ? 33 : deltaMode === 2 ? viewportHeight : 1;
  return Math.exp(deltaY * unit * 0.0015 * zoomSpeed);
}

/**
 * Wheel events belong to one group while the pointer stays within 2 px of the
 * previous event and no more than 300 ms pass; a group shares one zoom anchor
 * and one history entry.
 */
export class WheelGrouper {
  private last: { x: number; y: number; time: number } | null = null;

  /** True when this event starts a new group. */
  next(x: number, y: number, time: number): boolean {
    const last = this.last;
    this.last = { x, y, time };
    if (!last) return true;
    if (time < last.time) return true;
    return time - last.time > 300 || Math.hypot(x - last.x, y - last.y) > 2;
  }

  reset() {
    this.last = null;
  }
}

// -- Touch -----------------------------------------------------------------

export type TouchEvent =
  | { type: "drag-start"; x: number; y: number }
  | { type: "drag"; dx: number; dy: number }
  | { type: "drag-end" }
  | { type: "pinch-start"; x: number; y: number }
  | { type: "pinch"; x: number; y: number; dx: number; dy: number; scale: number; rotation: number }
  | { type: "pinch-end" }
  | { type: "tap"; x: number; y: number }
  | { type: "double-tap"; x: number; y: number }
  | { type: "long-press"; x: number; y: number };

type Point = { x: number; y: number };

type TouchState =
  | { kind: "idle" }
  | { kind: "press"; id: number; start: Point; time: number }
  | { kind: "drag"; id: number }
  | { kind: "pinch"; ids: [number, number]; centre: Point; distance: number; angle: number }
  | { kind: "spent" };

export const LONG_PRESS_MS = 500;
const DRAG_START_PX = 10;

const wrapAngle = (a: number) => {
  while (a > Math.PI) a -= 2 * Math.PI;
  while (a < -Math.PI) a += 2 * Math.PI;
  return a;
};

/** Turns touch pointers into taps, double taps, long presses, drags and pinches. */
export class TouchGestures {
  private fingers = new Map<number, Point>();
  private state: TouchState = { kind: "idle" };
  private lastTap: { point: Point; time: number } | null = null;

  get stateKind() {
    return this.state.kind;
  }

  down(id: number, x: number, y: number, time: number): TouchEvent[] {
    this.fingers.set(id, { x, y });
    const events: TouchEvent[] = [];
    if (this.fingers.size === 1 && this.state.kind === "idle") {
      this.state = { kind: "press", id, start: { x, y }, time };
    } else if (this.fingers.size === 2 && ["press", "drag", "idle"].includes(this.state.kind)) {
      if (this.state.kind === "drag") events.push({ type: "drag-end" });
      const ids = [...this.fingers.keys()].slice(0, 2) as [number, number];
      const pinch = this.pinchGeometry(ids);
      this.state = { kind: "pinch", ids, ...pinch };
      this.lastTap = null;
      events.push({ type: "pinch-start", x: pinch.centre.x, y: pinch.centre.y });
    }
    return events;
  }

  move(id: number, x: number, y: number): TouchEvent[] {
    const previous = this.fingers.get(id);
    if (!previous) return [];
    this.fingers.set(id, { x, y });
    const s = this.state;
    if (s.kind === "press" && s.id === id) {
      if (Math.hypot(x - s.start.x, y - s.start.y) > DRAG_START_PX) {
        this.state = { kind: "drag", id };
        return [
          { type: "drag-start", x: s.start.x, y: s.start.y },
          { type: "drag", dx: x - s.start.x, dy: y - s.start.y },
        ];
      }
      return [];
    }
    if (s.kind === "drag" && s.id === id) return [{ type: "drag", dx: x - previous.x, dy: y - previous.y }];
    if (s.kind === "pinch" && s.ids.includes(id)) {
      const now = this.pinchGeometry(s.ids);
      const scale = s.distance === 0 || now.distance === 0 ? 1 : now.distance / s.distance;
      const event: TouchEvent = {
        type: "pinch",
        x: now.centre.x,
        y: now.centre.y,
        dx: now.centre.x - s.centre.x,
        dy: now.centre.y - s.centre.y,
        scale,
        rotation: wrapAngle(now.angle - s.angle),
      };
      this.state = { ...s, ...now };
      return [event];
    }
    return [];
  }

  up(id: number, time: number): TouchEvent[] {
    const point = this.fingers.get(id);
    this.fingers.delete(id);
    const s = this.state;
    const events: TouchEvent[] = [];
    if (s.kind === "press" && s.id === id && point) {
      if (time - s.time < LONG_PRESS_MS) {
        events.push({ type: "tap", x: point.x, y: point.y });
        const last = this.lastTap;
        if (
          last &&
          time - last.time <= 300 &&
          Math.hypot(point.x - last.point.x, point.y - last.point.y) <= 30
        ) {
          events.push({ type: "double-tap", x: point.x, y: point.y });
          this.lastTap = null;
        } else this.lastTap = { point, time };
      }
      this.state = { kind: "idle" };
    } else if (s.kind === "drag" && s.id === id) {
      events.push({ type: "drag-end" });
      this.state = this.fingers.size ? { kind: "spent" } : { kind: "idle" };
    } else if (s.kind === "pinch" && s.ids.includes(id)) {
      events.push({ type: "pinch-end" });
      this.state = { kind: "spent" };
    }
    if (this.fingers.size === 0 && this.state.kind === "spent") this.state = { kind: "idle" };
    return events;
  }

  /** Polled by a timer: a press held for 500 ms becomes a long press. */
  poll(time: number): TouchEvent[] {
    const s = this.state;
    if (s.kind === "press" && time - s.time >= LONG_PRESS_MS) {
      this.state = { kind: "spent" };
      return [{ type: "long-press", x: s.start.x, y: s.start.y }];
    }
    return [];
  }

  cancel(id: number): TouchEvent[] {
    this.fingers.delete(id);
    const s = this.state;
    const events: TouchEvent[] = [];
    if (s.kind === "drag") events.push({ type: "drag-end" });
    if (s.kind === "pinch") events.push({ type: "pinch-end" });
    this.state = this.fingers.size ? { kind: "spent" } : { kind: "idle" };
    return events;
  }

  private pinchGeometry(ids: [number, number]) {
    const a = this.fingers.get(ids[0])!;
    const b = this.fingers.get(ids[1])!;
    return {
      centre: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 },
      distance: Math.hypot(b.x - a.x, b.y - a.y),
      angle: Math.atan2(b.y - a.y, b.x - a.x),
    };
  }
}
