// The cage gizmo's arithmetic: where each handle points on screen, the value a
// drag along it gives (move, rotate or scale), the label that shows it, and the
// edit it previews. Numbers put into ops are rounded to 1e-6.

import { scale as times, type Vec3 } from "../base/vec3";
import type { CageSelection } from "./cage";
import { directionToWorld, toWorld } from "./cage";

export type GizmoMode = "move" | "rotate" | "scale";
export type Handle = "x" | "y" | "z" | "n";

/** How far each handle's tip stands from the centre on screen. */
export const HANDLE_PX = 70;
/** The handle's direction is the screen image of this many millimetres along its axis. */
const PROBE_MM = 10;
/** A scale factor never falls below this: rounding exp(u / 150) to 0.01 gives 0 past about −795 px. */
export const MIN_SCALE = 0.01;

const AXES: Record<Exclude<Handle, "n">, Vec3> = { x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] };

export const r6 = (v: number) => Math.round(v * 1e6) / 1e6;
export const round6 = (p: readonly number[]): Vec3 => [r6(p[0]), r6(p[1]), r6(p[2])];

/** The handles a selection offers, with their axes in component (cage) coordinates. */
export function handleAxes(normal: Vec3 | null): { handle: Handle; axis: Vec3 }[] {
  const handles: { handle: Handle; axis: Vec3 }[] = (["x", "y", "z"] as const).map((h) => ({
    handle: h,
    axis: AXES[h],
  }));
  if (normal) handles.push({ handle: "n", axis: normal });
  return handles;
}

export interface ScreenHandle {
  handle: Handle;
  axis: Vec3;
  /** Unit direction on screen. */
  dir: { x: number; y: number };
  pxPerMm: number;
  tip: { x: number; y: number };
}

export type Project = (point: Vec3) => { x: number; y: number; behind?: boolean };

/**
 * The gizmo on screen: its centre and each handle's direction, from the screen
 * image of 10 mm along the handle's axis. A handle seen end-on is left out.
 */
export function screenHandles(
  centreWorld: Vec3,
  handles: readonly { handle: Handle; axis: Vec3 }[],
  matrix: readonly number[] | undefined,
  project: Project,
): { centre: { x: number; y: number }; handles: ScreenHandle[] } | null {
  const c = project(centreWorld);
  if (c.behind) return null;
  const out: ScreenHandle[] = [];
  for (const { handle, axis } of handles) {
    const w = directionToWorld(axis, matrix);
    const p = project([
      centreWorld[0] + w[0] * PROBE_MM,
      centreWorld[1] + w[1] * PROBE_MM,
      centreWorld[2] + w[2] * PROBE_MM,
    ]);
    const dx = p.x - c.x;
    const dy = p.y - c.y;
    const len = Math.hypot(dx, dy);
    if (!(len > 1e-6) || p.behind) continue;
    const dir = { x: dx / len, y: dy / len };
    out.push({
      handle,
      axis,
      dir,
      pxPerMm: len / PROBE_MM,
      tip: { x: c.x + dir.x * HANDLE_PX, y: c.y + dir.y * HANDLE_PX },
    });
  }
  return { centre: { x: c.x, y: c.y }, handles: out };
}

/** The pointer's travel along the handle's screen direction, in pixels. */
export function travel(
  from: { x: number; y: number },
  to: { x: number; y: number },
  dir: { x: number; y: number },
) {
  return (to.x - from.x) * dir.x + (to.y - from.y) * dir.y;
}

/** The drag's value: millimetres to 0.1, whole degrees, or a factor to 0.01 (at least 0.01). */
export function dragValue(mode: GizmoMode, u: number, pxPerMm: number): number {
  if (mode === "move") return Math.round((u / pxPerMm) * 10) / 10;
  if (mode === "rotate") return Math.round(u * 0.5);
  return Math.max(MIN_SCALE, Math.round(Math.exp(u / 150) * 100) / 100);
}

/** The value when nothing moved: 0 for move and rotate, 1 for scale. */
export const restValue = (mode: GizmoMode) => (mode === "scale" ? 1 : 0);

export function dragLabel(mode: GizmoMode, value: number): string {
  if (mode === "move") return value.toFixed(1) + " mm";
  if (mode === "rotate") return value.toFixed(0) + " deg";
  return "x" + value.toFixed(2);
}

/** The gizmo's centre in the world: the selection's centre plus the drag's translation. */
export function gizmoCentre(
  selection: CageSelection,
  translate: Vec3 | null,
  matrix: readonly number[] | undefined,
) {
  if (!selection.centre) return null;
  const c = selection.centre;
  const t = translate ?? [0, 0, 0];
  return toWorld([c[0] + t[0], c[1] + t[1], c[2] + t[2]], matrix);
}

const picked = (selection: CageSelection) => ({
  vertices: selection.vertices,
  edges: selection.edges,
  faces: selection.faces,
});

/** The edit a drag previews: a form always moves; a freeform moves, rotates or scales with the falloff. */
export function dragOp(
  kind: "form" | "freeform",
  featureId: string,
  selection: CageSelection,
  mode: GizmoMode,
  handle: Handle,
  axis: Vec3,
  value: number,
  falloff: number,
): Record<string, unknown> & { op: string } {
  if (kind === "form")
    return {
      op: "form.move",
      feature_id: featureId,
      ...picked(selection),
      translate: round6(times(axis, value)),
      scale: [1, 1, 1],
    };
  const scale: Vec3 =
    mode !== "scale"
      ? [1, 1, 1]
      : handle === "n"
        ? [value, value, value]
        : (axis.map((a) => (a === 1 ? value : 1)) as Vec3);
  return {
    op: "freeform.move",
    feature_id: featureId,
    ...picked(selection),
    translate: mode === "move" ? round6(times(axis, value)) : [0, 0, 0],
    rotate_axis: round6(axis),
    rotate_angle: mode === "rotate" ? r6(value) : 0,
    scale: round6(scale),
    falloff: r6(falloff),
  };
}
