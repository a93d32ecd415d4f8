// The placed canvases the viewport draws: each visible canvas feature's
// placement is asked for once per document revision (with the picture only
// when it is not loaded yet), and the list is made from the placements, the
// loaded pictures and the open dialog's live draft.

import { call, rpc } from "../backend";
import { asList, asRecord } from "../base/json";
import { fromBase64 } from "../files/bytes";
import type { Document } from "../schema";
import { readCanvasInputs, readFrame, worldCorners, type Vec3 } from "./canvasRules";
import type { CanvasPlacement, CanvasState } from "./canvasStore";
import { decodeBytes, type PictureDeps } from "./picture";

export interface PlacedCanvas {
  id: string;
  corners: Vec3[];
  image: object;
  opacity: number;
}

type CanvasDoc = Pick<Document, "features" | "configurations"> | null;

/** Ids of the features that the active configuration of their own scope (document or component) suppresses. */
function suppressedByConfiguration(doc: CanvasDoc): Set<string> {
  const out = new Set<string>();
  for (const table of asList(doc?.configurations).map(asRecord)) {
    const scope = typeof table.component === "string" ? table.component : null;
    const active = asList(table.rows)
      .map(asRecord)
      .find((row) => typeof table.active === "string" && row.id === table.active);
    for (const id of asList(active?.suppressed)) {
      if (typeof id !== "string") continue;
      const feature = doc?.features?.find((f) => f.id === id);
      if (feature && (feature.component ?? null) === scope) out.add(id);
    }
  }
  return out;
}

/** The canvas features shown now: not suppressed (by their own flag or the active configuration), not hidden. */
export function shownCanvases(doc: CanvasDoc) {
  const suppressed = suppressedByConfiguration(doc);
  return (doc?.features ?? []).filter(
    (f) =>
      f.inputs.type === "canvas" && f.suppressed !== true && f.visible !== false && !suppressed.has(f.id),
  );
}

/** What the viewport draws: every placement with four corners and a loaded picture, the edited one as drafted. */
export function placedImages(
  state: Pick<CanvasState, "images" | "placements" | "draft">,
  doc: CanvasDoc,
): PlacedCanvas[] {
  const out: PlacedCanvas[] = [];
  const draft = state.draft;
  for (const feature of shownCanvases(doc)) {
    if (draft && draft.featureId === feature.id) continue;
    const placed = state.placements[feature.id];
    const image = placed ? state.images[placed.sha256] : undefined;
    if (placed && image && placed.corners.length === 4)
      out.push({ id: feature.id, corners: placed.corners, image: image.image, opacity: placed.opacity });
  }
  const drafted = draft?.inputs.image ? state.images[draft.inputs.image.sha256] : undefined;
  if (draft && draft.frame && drafted) {
    const { inputs } = draft;
    out.push({
      id: draft.featureId ?? "canvas-draft",
      corners: worldCorners(
        draft.frame,
        {
          anchor: inputs.anchor,
          position: inputs.position,
          scale: draft.scale,
          rotation: draft.rotation,
          flip: inputs.flip,
        },
        inputs.pixel_size,
      ),
      image: drafted.image,
      opacity: inputs.opacity,
    });
  }
  return out;
}

export function readPlacement(raw: unknown, fallbackSha: string): CanvasPlacement {
  const a = asRecord(raw);
  const corners = asList(a.world_corners)
    .map((c) => asList(c))
    .filter((c) => c.length >= 3 && c.every((n) => typeof n === "number"))
    .map((c) => [c[0], c[1], c[2]] as Vec3);
  return {
    sha256: typeof a.sha256 === "string" ? a.sha256 : fallbackSha,
    corners,
    opacity: typeof a.opacity === "number" ? a.opacity : 0.5,
    frame: readFrame(a.plane),
    revision: typeof a.revision === "number" ? a.revision : 0,
  };
}

export interface PlacementDeps {
  request(method: string, params: unknown): Promise<unknown>;
  decode: PictureDeps["decode"];
  get(): CanvasState;
  warn(message: string, error: unknown): void;
}

/** Asks for the placements the document's revision has not got yet; a failed one is asked again next revision. */
export async function refreshPlacements(
  docId: string,
  doc: CanvasDoc,
  revision: number,
  deps: PlacementDeps,
): Promise<void> {
  await Promise.all(
    shownCanvases(doc).map(async (feature) => {
      const known = deps.get().placements[feature.id];
      if (known && known.revision >= revision) return;
      const sha = readCanvasInputs(feature.inputs).image?.sha256 ?? "";
      const wanted = sha === "" || deps.get().images[sha] === undefined;
      try {
        const answer = asRecord(
          await call(deps, rpc.canvas.get, { doc_id: docId, feature_id: feature.id, image: wanted }),
        );
        const placement = readPlacement(answer, sha);
        const state = deps.get();
        let images = state.images;
        if (typeof answer.data === "string" && images[placement.sha256] === undefined) {
          const decoded = await decodeBytes(fromBase64(answer.data), deps.decode);
          images = { ...deps.get().images, [placement.sha256]: decoded };
        }
        deps.get().set({ images, placements: { ...deps.get().placements, [feature.id]: placement } });
      } catch (error) {
        deps.warn("canvas.get failed for " + feature.id, error);
      }
    }),
  );
}
