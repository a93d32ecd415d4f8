// A tool's picks and what the backend is sent for each: a snapped point as
// its point, a body by its id, any other entity by its name, body and kind
// with the point its label sits at when known.

import type { Vec3 } from "../base/vec3";
import type { PickRef } from "../selection";

export type ToolPick = { ref: PickRef; label: string } | { point: Vec3; label: string };

export type EntitySpec =
  | { point: Vec3 }
  | { name: string; kind: "body" }
  | { name: string; body: string; kind: string; near?: Vec3 };

export const isPointPick = (pick: ToolPick): pick is { point: Vec3; label: string } => "point" in pick;

export function entitySpec(pick: ToolPick, near: (ref: PickRef) => Vec3 | null): EntitySpec {
  if (isPointPick(pick)) return { point: pick.point };
  const { ref } = pick;
  if (ref.kind === "body") return { name: ref.bodyId, kind: "body" };
  const at = near(ref);
  return { name: ref.name, body: ref.bodyId, kind: ref.kind, ...(at ? { near: at } : {}) };
}

/** A pick's key: two picks of the same entity, or of the same point, are one. */
export function toolPickKey(pick: ToolPick): string {
  if (isPointPick(pick)) return "point:" + pick.point.join(",");
  return pick.ref.bodyId + "\0" + pick.ref.kind + "\0" + pick.ref.name;
}

/** What a pick of an entity is called in the panel: the body's name for a body, else the entity's name. */
export function pickLabel(ref: PickRef, bodyName: (bodyId: string) => string | undefined): string {
  return ref.kind === "body" ? (bodyName(ref.bodyId) ?? ref.bodyId) : ref.name;
}
