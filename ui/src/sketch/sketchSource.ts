// The open sketch as the session reads it: the document it comes from (the assistant's branch
// in read-only mode), its record, its sampled views, and the plane frames sketches lie on.

import type { QovrBody } from "../mesh/qovr";
import type { Document, Feature } from "../schema";
import { selectionState } from "../selection";
import { currentSession } from "../session";
import { mainState } from "../store";
import {
  facePlaneFrame,
  planarFace,
  STANDARD_FRAMES,
  type FaceRef,
  type PlaneFrame,
  type StandardPlane,
} from "./frames";
import { PlaneCache } from "./planeCache";
import type { SketchRecord } from "./sketchRecord";
import { sketchState } from "./store";
import { SketchView } from "./view";

export const STANDARD_PLANES: readonly StandardPlane[] = ["XY", "XZ", "YZ"];

export type SketchPlane =
  | { kind: "standard"; plane: StandardPlane }
  | { kind: "feature"; feature_id: string }
  | { kind: "face"; face: FaceRef; reverse?: boolean };

export class SketchSource {
  private viewKey: unknown[] = [];
  private viewCache: SketchView | null = null;
  private baseKey: unknown = null;
  private baseCache: SketchView | null = null;
  private readonly planes = new PlaneCache(
    async (key) => {
      const answer = (await currentSession()!.api.sketchPlane(
        key.docId,
        key.sketchId,
        key.branch || undefined,
      )) as { plane?: PlaneFrame | null } | null;
      return answer?.plane ?? null;
    },
    (key, frame) => sketchState().set({ lastPlane: { key, frame } }),
  );

  /** The document the sketch is read from: the assistant's branch in read-only mode. */
  doc(): Document | null {
    return sketchState().readOnly?.doc ?? mainState().document;
  }

  private revision(): number {
    const readOnly = sketchState().readOnly;
    return readOnly ? (readOnly.doc.revision ?? -1) : mainState().revision;
  }

  record(id: string | null = sketchState().sketchId): SketchRecord | null {
    if (!id) return null;
    return ((this.doc()?.sketches ?? []) as SketchRecord[]).find((s) => s.id === id) ?? null;
  }

  feature(id: string): Feature | undefined {
    return this.doc()?.features?.find((f) => f.id === id);
  }

  /** Whether the document's mesh arrived: it then draws the sketches' curves itself. */
  meshLoaded(): boolean {
    const main = mainState();
    return (main.heldQovr ?? main.qovr) !== null;
  }

  /** The open sketch's sampled view, with the pending plans and the drag answer; built once per change. */
  view(): SketchView {
    const { pending, drag } = sketchState();
    const entities = this.record()?.entities;
    const key = [entities, pending, drag];
    if (!this.viewCache || key.some((k, i) => k !== this.viewKey[i])) {
      this.viewKey = key;
      this.viewCache = new SketchView([...(entities ?? []), ...pending], drag);
    }
    return this.viewCache;
  }

  /** The open sketch as the backend last sent it, without pending plans or a drag answer. */
  baseView(): SketchView {
    const entities = this.record()?.entities;
    if (!this.baseCache || entities !== this.baseKey) {
      this.baseKey = entities;
      this.baseCache = new SketchView(entities ?? []);
    }
    return this.baseCache;
  }

  bodies(): QovrBody[] {
    const main = mainState();
    return (main.heldQovr ?? main.qovr ?? main.mesh)?.bodies ?? [];
  }

  /** The frame of a sketch's plane, or null when the page cannot tell it yet. */
  frame(id: string | null = sketchState().sketchId): PlaneFrame | null {
    if (!id) return null;
    const feature = this.feature(id);
    const plane = (feature?.inputs as { plane?: SketchPlane } | undefined)?.plane;
    if (!plane) return null;
    const inComponent = typeof feature?.component === "string" && feature.component !== "";
    if (plane.kind === "standard" && !inComponent) return STANDARD_FRAMES[plane.plane] ?? null;
    const docId = mainState().docId;
    const readOnly = sketchState().readOnly;
    const canFetch = mainState().capabilities?.recompute === true && currentSession() !== null;
    const cached =
      docId === null
        ? undefined
        : this.planes.get({ docId, branch: readOnly?.branch ?? "", sketchId: id }, this.revision(), canFetch);
    if (cached) return cached;
    if (plane.kind === "standard") return STANDARD_FRAMES[plane.plane] ?? null;
    if (plane.kind === "face") return facePlaneFrame(this.bodies(), plane.face, plane.reverse === true);
    return null;
  }

  standardPlanes(): { name: StandardPlane; frame: PlaneFrame }[] {
    return STANDARD_PLANES.map((name) => ({ name, frame: STANDARD_FRAMES[name] }));
  }

  /** The plane of the first face in the viewport selection, when it is a plane. */
  selectedFacePlane(): SketchPlane | null {
    const pick = selectionState().selection.find((p) => p.kind === "face" || p.kind === "body");
    if (!pick) return null;
    const body = this.bodies().find((b) => b.meta.id === pick.bodyId);
    if (!body) return null;
    if (body.meta.kind === "construction" && body.meta.feature_id)
      return { kind: "feature", feature_id: body.meta.feature_id };
    if (pick.kind !== "face") return null;
    const planar = planarFace(body, pick.name);
    if (!planar) return null;
    const slash = pick.name.indexOf("/");
    return {
      kind: "face",
      face: {
        feature_id: slash >= 0 ? pick.name.slice(0, slash) : (body.meta.feature_id ?? ""),
        role: slash >= 0 ? pick.name.slice(slash + 1) : pick.name,
        kind: "face",
        fingerprint: { centroid: planar.centroid, normal: planar.normal, size: planar.area },
      },
    };
  }
}
