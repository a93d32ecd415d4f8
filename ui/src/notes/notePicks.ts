// Between notes and the viewport: the references a new note starts from, the
// geometry a thread's anchors stand for, and the highlight layer "notes" (the
// active thread while the panel is open, the hovered one emphasised).

import type { TopoRef, Document } from "../schema";
import {
  bodyMetaFor,
  isSketchBody,
  meshIndex,
  registryState,
  topologyCodec,
  type HighlightLayer,
  type MeshIndex,
  type PickRef,
} from "../selection";
import { anchorKey, anchorState, movedRef, type NoteAnchor, type NoteThread } from "./noteRules";

export const NOTES_LAYER = "notes";
/** What a note may be pinned to in the viewport. */
export const NOTE_PICK_KINDS = ["face", "edge", "vertex", "body", "point"];

const REFERENCE_KINDS = new Set(["face", "edge", "vertex", "body"]);

/** The distinct face, edge, vertex and body references of a selection. */
export function selectionRefs(
  selection: readonly PickRef[],
  index: MeshIndex,
  document: Document | null,
): TopoRef[] {
  const refs: TopoRef[] = [];
  const seen = new Set<string>();
  for (const pick of selection) {
    const meta = bodyMetaFor(pick.bodyId, index, (id) => document?.features?.find((f) => f.id === id));
    const ref = topologyCodec.fromRef(pick, meta);
    if (!ref || !REFERENCE_KINDS.has(ref.kind)) continue;
    const key = anchorKey({ kind: "topo", ref });
    if (seen.has(key)) continue;
    seen.add(key);
    refs.push(ref);
  }
  return refs;
}

/** The geometry one anchor stands for: a lost one none, a moved one where it moved. */
export function anchorPicks(
  anchor: NoteAnchor,
  state: ReturnType<typeof anchorState>,
  movedName: string | null | undefined,
  index: MeshIndex,
): PickRef[] {
  switch (anchor.kind) {
    case "topo":
      if (state === "lost") return [];
      return topologyCodec.toRefs(
        state === "moved" && movedName ? movedRef(anchor.ref, movedName) : anchor.ref,
        index,
      );
    case "feature": {
      const picks: PickRef[] = [];
      for (const meta of index.meta.values())
        if (meta.feature_id === anchor.feature_id && !isSketchBody(meta))
          picks.push({ bodyId: meta.id, kind: "body", name: meta.id });
      return picks;
    }
    case "sketch_entity":
      return topologyCodec.toRefs(
        { feature_id: anchor.sketch_id, role: "entity:" + anchor.entity_id, kind: "sketch_entity" },
        index,
      );
    case "parameter":
      return [];
  }
}

/** The geometry of a thread's anchors, or of one of them. */
export function threadPicks(thread: NoteThread, index: MeshIndex, only?: number): PickRef[] {
  return thread.anchors.flatMap((anchor, i) => {
    if (only !== undefined && i !== only) return [];
    const status = thread.anchor_status[i];
    return anchorPicks(anchor, anchorState(status), status?.name, index);
  });
}

export interface HighlightInput {
  panelOpen: boolean;
  threads: readonly NoteThread[];
  activeId: string | null;
  hover: { threadId: string; anchor?: number } | null;
  hoverRef: TopoRef | null;
}

/** The layers of "notes": the active thread highlighted while the panel is open, the hovered one emphasised. */
export function noteLayers(input: HighlightInput, index: MeshIndex): HighlightLayer[] {
  const layers: HighlightLayer[] = [];
  const byId = (id: string | null | undefined) => input.threads.find((t) => t.id === id);
  const active = input.panelOpen ? byId(input.activeId) : undefined;
  if (active) layers.push({ refs: threadPicks(active, index), style: "highlight" });
  const hovered = byId(input.hover?.threadId);
  const emphasis = [
    ...(hovered ? threadPicks(hovered, index, input.hover?.anchor) : []),
    ...(input.hoverRef ? topologyCodec.toRefs(input.hoverRef, index) : []),
  ];
  if (emphasis.length) layers.push({ refs: emphasis, style: "emphasis" });
  return layers.filter((l) => l.refs.length > 0);
}

export function showNoteLayers(input: HighlightInput, mesh: Parameters<typeof meshIndex>[0]): void {
  registryState().setExtra(NOTES_LAYER, noteLayers(input, meshIndex(mesh)));
}
