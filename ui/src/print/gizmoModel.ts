// The placement gizmo's shapes on screen and its drags, as functions of a
// projector: per axis a move handle 70 px long and a rotate ring of 48
// segments whose world radius is 55 px at the largest pixels per millimetre.
import { boxCentre, type PlacedPart } from "./plateModel";
import { moveLabel, moveStep, rotateLabel, rotateStep } from "./partActions";
import { aboutPoint, axisRotation, dot, translated, type Matrix, type Vec3 } from "./transforms";

export interface Projector {
  project(point: readonly number[]): { x: number; y: number; behind: boolean };
  toCamera(point: readonly number[]): [number, number, number];
}

export const AXES = ["X", "Y", "Z"] as const;
const UNIT: Vec3[] = [
  [1, 0, 0],
  [0, 1, 0],
  [0, 0, 1],
];
const HANDLE_PX = 70;
const RING_PX = 55;
const RING_SEGMENTS = 48;

export interface AxisHandle {
  axis: 0 | 1 | 2;
  /** Unit screen direction of the axis. */
  direction: { x: number; y: number };
  pixelsPerMm: number;
  tip: { x: number; y: number };
  ring: { x: number; y: number }[];
  facingCamera: boolean;
}

export interface GizmoShape {
  centre: Vec3;
  screen: { x: number; y: number };
  axes: AxisHandle[];
}

export function gizmoShape(part: PlacedPart, projector: Projector): GizmoShape | null {
  const centre: Vec3 = part.box ? boxCentre(part.box) : [part.matrix[3], part.matrix[7], part.matrix[11]];
  const screen = projector.project(centre);
  if (screen.behind) return null;
  const toward = projector.toCamera(centre);
  const raw = UNIT.map((u) => {
    const p = projector.project([centre[0] + 10 * u[0], centre[1] + 10 * u[1], centre[2] + 10 * u[2]]);
    const dx = p.x - screen.x;
    const dy = p.y - screen.y;
    const length = Math.hypot(dx, dy);
    return { dx, dy, length };
  });
  const largest = Math.max(...raw.map((r) => r.length / 10), 1e-9);
  const radius = RING_PX / largest;
  const axes = raw.map((r, i): AxisHandle => {
    const direction = r.length > 1e-9 ? { x: r.dx / r.length, y: r.dy / r.length } : { x: 0, y: 0 };
    const [a, b] = [UNIT[(i + 1) % 3], UNIT[(i + 2) % 3]];
    const ring = Array.from({ length: RING_SEGMENTS + 1 }, (_, k) => {
      const t = (k / RING_SEGMENTS) * Math.PI * 2;
      const p = [0, 1, 2].map((j) => centre[j] + radius * (Math.cos(t) * a[j] + Math.sin(t) * b[j]));
      const s = projector.project(p);
      return { x: s.x, y: s.y };
    });
    return {
      axis: i as 0 | 1 | 2,
      direction,
      pixelsPerMm: r.length / 10,
      tip: { x: screen.x + direction.x * HANDLE_PX, y: screen.y + direction.y * HANDLE_PX },
      ring,
      facingCamera: dot(UNIT[i], toward) > 0,
    };
  });
  return { centre, screen: { x: screen.x, y: screen.y }, axes };
}

export interface GizmoDrag {
  kind: "move" | "rotate";
  handle: AxisHandle;
  start: { x: number; y: number };
  screen: { x: number; y: number };
  centre: Vec3;
  matrix: Matrix;
}

/** The draft matrix and the label of a drag with the pointer at `at`. */
export function dragged(
  drag: GizmoDrag,
  at: { x: number; y: number },
  fine: boolean,
): { matrix: Matrix; label: string } {
  if (drag.kind === "move") {
    const along =
      (at.x - drag.start.x) * drag.handle.direction.x + (at.y - drag.start.y) * drag.handle.direction.y;
    const mm = moveStep(along, drag.handle.pixelsPerMm, fine);
    const d: Vec3 = [0, 0, 0];
    d[drag.handle.axis] = mm;
    return { matrix: translated(drag.matrix, d), label: moveLabel(mm, fine) };
  }
  const before = Math.atan2(drag.start.y - drag.screen.y, drag.start.x - drag.screen.x);
  const after = Math.atan2(at.y - drag.screen.y, at.x - drag.screen.x);
  const degrees = rotateStep(((after - before) * 180) / Math.PI, drag.handle.facingCamera, fine);
  const axis = UNIT[drag.handle.axis];
  return {
    matrix: aboutPoint(axisRotation(axis, (degrees * Math.PI) / 180), drag.centre, drag.matrix),
    label: rotateLabel(degrees),
  };
}
