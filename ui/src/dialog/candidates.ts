// What a reference field of the feature dialog may name: occurrences of the
// feature's component, the 3D sketch's own points, lines and curves, or the
// features earlier in the component's timeline, by type.

import { asList, asRecord, type Document } from "../schema";
import {
  componentById,
  featuresOf,
  instances,
  rollbackPosition,
  ROOT_LABEL,
  type ComponentId,
} from "../store";

export interface Candidate {
  id: string;
  name: string;
}

export const OCCURRENCE_JOIN = " ▸ ";

/** Feature types each reference type admits; other reference types take every earlier feature. */
const REF_FEATURE_TYPES: Record<string, readonly string[]> = {
  sketch: ["sketch"],
  plane: ["construction_plane", "construction_csys"],
  axis: ["construction_axis"],
  point: ["construction_point", "construction_csys"],
  csys: ["construction_csys"],
  field: ["implicit_surface"],
};

export interface CandidateContext {
  doc: Document | null;
  /** The edited feature's id; for creation, none. */
  editedId: string | null;
  /** The component whose timeline the feature belongs to. */
  component: ComponentId;
  inputs: Record<string, unknown>;
}

/** Earlier features of the component: before the edited one, or before the rollback position. */
export function earlierFeatures(ctx: CandidateContext) {
  if (!ctx.doc) return [];
  const timeline = featuresOf(ctx.doc, ctx.component);
  const at = ctx.editedId !== null ? timeline.findIndex((f) => f.id === ctx.editedId) : -1;
  return timeline.slice(0, at >= 0 ? at : rollbackPosition(ctx.doc, ctx.component));
}

export function refCandidates(refType: string, ctx: CandidateContext): Candidate[] {
  const doc = ctx.doc;
  if (refType === "occurrence") {
    if (!doc) return [];
    const designedInContext = componentById(doc, ctx.component)?.in_context === true;
    const owner = designedInContext ? null : ctx.component;
    const all = instances(doc);
    const nameOf = (path: string | null) =>
      path === null ? ROOT_LABEL : (all.find((i) => i.path === path)?.occurrence.name ?? path);
    return all
      .filter((i) => (i.occurrence.parent_component ?? null) === owner)
      .map((i) => ({ id: i.path, name: nameOf(i.parentPath) + OCCURRENCE_JOIN + i.occurrence.name }));
  }
  if (refType.startsWith("sketch3d_")) {
    const kind = refType.slice("sketch3d_".length);
    const items =
      kind === "point"
        ? asList(ctx.inputs.points)
        : asList(ctx.inputs.curves).filter((c) => kind === "curve" || asRecord(c).type === kind);
    return items
      .map((item) => asRecord(item).id)
      .filter((id): id is string => typeof id === "string")
      .map((id) => ({ id, name: id }));
  }
  const types = Object.hasOwn(REF_FEATURE_TYPES, refType) ? REF_FEATURE_TYPES[refType] : null;
  return earlierFeatures(ctx)
    .filter((f) => types === null || types.includes(f.inputs.type))
    .map((f) => ({ id: f.id, name: f.name }));
}
