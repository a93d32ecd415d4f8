// The pick record and highlight layers shared by the viewport, the selection
// store, the input registry and every selection input.

import type { BodyMeta } from "../mesh/qovr";

export type PickKind = "face" | "edge" | "vertex" | "body";

/** One picked entity of a displayed body; a body pick names the body id. */
export interface PickRef {
  bodyId: string;
  kind: PickKind;
  name: string;
}

export type HighlightStyle = "tool-dim" | "tool" | "emphasis" | "highlight";

export interface HighlightLayer {
  refs: PickRef[];
  style: HighlightStyle;
}

/** What selection reads of a body's meta; decoded meshes and document features both give it. */
export type BodyInfo = Pick<BodyMeta, "id" | "feature_id" | "kind" | "construction" | "body_kind"> &
  Partial<Pick<BodyMeta, "name" | "faces" | "edges" | "vertices">>;

/** Geometric facts of a pick that only the viewport's hit test knows. */
export interface PickFacts {
  planar?: boolean;
  linear?: boolean;
  cylindrical?: boolean;
}

export type Point3 = [number, number, number];

export type PickMode = "replace" | "add" | "toggle";

export function pickKey(pick: PickRef): string {
  return pick.bodyId + "\0" + pick.kind + "\0" + pick.name;
}

export function samePick(a: PickRef | null | undefined, b: PickRef | null | undefined): boolean {
  if (!a || !b) return a === b;
  return a.bodyId === b.bodyId && a.kind === b.kind && a.name === b.name;
}

/** A topology name's creating feature and role; a name without "/" is the role alone. */
export function splitName(name: string, fallbackFeature: string | null): { featureId: string; role: string } {
  const slash = name.indexOf("/");
  if (slash < 0) return { featureId: fallbackFeature ?? "", role: name };
  return { featureId: name.slice(0, slash), role: name.slice(slash + 1) };
}

export const isModelBody = (meta: BodyInfo): boolean => meta.kind === undefined || meta.kind === null;
export const isSketchBody = (meta: BodyInfo): boolean => meta.kind === "sketch";
export const isConstruction = (meta: BodyInfo, sort?: string): boolean =>
  meta.kind === "construction" && (sort === undefined || meta.construction === sort);
