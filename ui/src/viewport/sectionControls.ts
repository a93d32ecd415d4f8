/**
 * The rules behind the section-cut controls: the offset range and step of a
 * cut, axis changes, plane cuts from a face, and the drag handle's screen
 * direction and millimetres per pixel.
 */
import { Vector3 } from "three";
import type { Vec3 } from "../base/vec3";
import type { SectionAxis, SectionCut } from "./sectionStore";

export interface SectionBounds {
  lo: [number, number, number];
  hi: [number, number, number];
}

/** The unit axis and origin the offset is measured from, before flipping. */
function cutFrame(cut: Pick<SectionCut, "axis" | "base">): { axis: Vector3; origin: Vector3 } {
  if (cut.axis === "plane") {
    const n = cut.base ? new Vector3(...cut.base.normal) : new Vector3(0, 0, 1);
    return {
      axis: n.length() > 0 ? n.normalize() : new Vector3(0, 0, 1),
      origin: cut.base ? new Vector3(...cut.base.origin) : new Vector3(),
    };
  }
  return { axis: new Vector3().setComponent({ x: 0, y: 1, z: 2 }[cut.axis], 1), origin: new Vector3() };
}

function corners(b: SectionBounds): Vector3[] {
  const out: Vector3[] = [];
  for (let i = 0; i < 8; i++)
    out.push(new Vector3(i & 1 ? b.hi[0] : b.lo[0], i & 2 ? b.hi[1] : b.lo[1], i & 4 ? b.hi[2] : b.lo[2]));
  return out;
}

/** The slider's range (always holding the offset) and step. */
export function offsetRange(
  cut: SectionCut,
  bounds: SectionBounds | null,
): { low: number; high: number; step: number } {
  let low = cut.offset - 50;
  let high = cut.offset + 50;
  if (bounds) {
    const { axis, origin } = cutFrame(cut);
    const d = corners(bounds).map((c) => c.sub(origin).dot(axis));
    low = Math.min(Math.min(...d), cut.offset);
    high = Math.max(Math.max(...d), cut.offset);
  }
  const step = (high - low) / 200;
  return { low, high, step: step > 0 ? step : 0.01 };
}

/** The offset through the middle of the bounds along a cut's axis; 0 without bounds. */
export function middleOffset(cut: Pick<SectionCut, "axis" | "base">, bounds: SectionBounds | null): number {
  if (!bounds) return 0;
  const { axis, origin } = cutFrame(cut);
  const centre = new Vector3(...bounds.lo).add(new Vector3(...bounds.hi)).multiplyScalar(0.5);
  return centre.sub(origin).dot(axis);
}

/** The navigation bar's toggle: a Z cut through the middle, or none. */
export function toggledCut(current: SectionCut | null, bounds: SectionBounds | null): SectionCut | null {
  if (current) return null;
  return { axis: "z", offset: middleOffset({ axis: "z" }, bounds), flip: false };
}

/** A new axis cuts through the middle along it and keeps the flip; the same axis changes nothing. */
export function withAxis(cut: SectionCut, axis: Exclude<SectionAxis, "plane">, bounds: SectionBounds | null) {
  if (cut.axis === axis) return cut;
  return { axis, offset: middleOffset({ axis }, bounds), flip: cut.flip };
}

/** A plane cut through a face's plane at offset 0, keeping the flip. */
export function planeCut(flip: boolean, plane: { origin: Vec3; normal: Vec3 }, label: string): SectionCut {
  return { axis: "plane", offset: 0, flip, base: { origin: plane.origin, normal: plane.normal, label } };
}

/** "Parallel to …" for a plane cut. */
export function planeCutTitle(cut: SectionCut): string {
  return "Parallel to " + (cut.base?.label || "a plane") + " (where it was picked)";
}

/** A face's label for its plane cut: the body's name for a construction plane, else body and face. */
export function planeLabel(
  body: { id: string; name?: string; construction?: boolean },
  face: string,
): string {
  if (body.construction) return body.name || body.id;
  return (body.name || body.id) + ": " + face;
}

export interface HandleFrame {
  /** Unit screen direction of the unflipped axis (y down). */
  direction: { x: number; y: number };
  mmPerPixel: number;
}

/**
 * The handle's screen direction and scale from the projected anchor and the
 * projected anchor + axis × s; looking along the axis (under 8 px apart) the
 * arrow points up the screen and a pixel moves the cut 1/300 of 10 × s.
 */
export function handleFrame(
  anchor: { x: number; y: number },
  tip: { x: number; y: number },
  bounds: SectionBounds,
): HandleFrame {
  const s = handleSpan(bounds);
  const dx = tip.x - anchor.x;
  const dy = tip.y - anchor.y;
  const length = Math.hypot(dx, dy);
  if (length < 8) return { direction: { x: 0, y: -1 }, mmPerPixel: (10 * s) / 300 };
  return { direction: { x: dx / length, y: dy / length }, mmPerPixel: s / length };
}

/** The axis length used to project the handle's direction. */
export function handleSpan(bounds: SectionBounds): number {
  return Math.max(...[0, 1, 2].map((i) => bounds.hi[i] - bounds.lo[i]), 1) / 10;
}

/** The offset after dragging the pointer by (dx, dy) pixels from the drag's start. */
export function draggedOffset(start: number, dx: number, dy: number, frame: HandleFrame): number {
  const moved = (dx * frame.direction.x + dy * frame.direction.y) * frame.mmPerPixel;
  const grain = 10 ** Math.floor(Math.log10(2 * frame.mmPerPixel));
  const value = Math.round((start + moved) / grain) * grain;
  return Math.round(value * 1e6) / 1e6;
}
