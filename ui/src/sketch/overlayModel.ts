// What the overlay draws, computed without React: the entity states by solve status, the
// screen map of the open sketch under the viewport camera, and paths of sampled curves.

import type { MeshBody, QovrMesh } from "../mesh/qovr";
import type { Document } from "../schema";
import { bodyHidden } from "../viewport";
import type { Vec2 } from "./geometry";
import type { SketchRecord } from "./sketchRecord";
import { operandIds } from "./sketchRecord";
import type { Camera } from "./screenMap";
import type { SolveStatusRecord } from "./store";

export type EntityState = "conflict" | "fixed" | "free";

/** The ids in conflict: from the status record, else the sketch's stored solve. */
export function conflictIds(record: SketchRecord | null, status: SolveStatusRecord | null): Set<string> {
  const ids = status
    ? [...(status.conflicting ?? []), ...(status.redundant ?? [])]
    : [...(record?.solve?.conflicting ?? []), ...(record?.solve?.redundant ?? [])];
  return new Set(ids);
}

/** Each entity's colour state: in conflict, fully fixed, or still free to move. */
export function entityStates(
  record: SketchRecord | null,
  status: SolveStatusRecord | null,
): (id: string) => EntityState {
  const conflicting = conflictIds(record, status);
  const affected = new Set<string>();
  for (const item of [...(record?.constraints ?? []), ...(record?.dimensions ?? [])])
    if (conflicting.has(item.id)) for (const id of operandIds(item)) affected.add(id);
  const sketchDof = status?.dof ?? record?.solve?.dof ?? null;
  return (id) => {
    if (affected.has(id)) return "conflict";
    const entry = status?.entities?.[id];
    if (entry) {
      if (entry.state === "over_constrained") return "conflict";
      return (entry.dof ?? 0) === 0 ? "fixed" : "free";
    }
    return sketchDof === 0 ? "fixed" : "free";
  };
}

/** An SVG path through screen points, closed when asked. */
export function pathOf(pts: readonly Vec2[], closed = false): string {
  if (pts.length === 0) return "";
  const parts = pts.map((p, i) => (i === 0 ? "M" : "L") + p[0].toFixed(1) + " " + p[1].toFixed(1));
  return parts.join("") + (closed ? "Z" : "");
}

/** The viewport's camera as the screen map reads it, in the overlay's own pixels. */
export type ViewportLike = {
  project(point: number[]): { x: number; y: number };
  rayAt(
    clientX: number,
    clientY: number,
  ): {
    origin: { toArray(): number[] };
    direction: { toArray(): number[] };
  };
};

export function overlayCamera(
  viewport: ViewportLike,
  rect: { left: number; top: number; width: number; height: number },
): Camera {
  return {
    project: (w) => {
      const p = viewport.project(w);
      return [p.x - rect.left, p.y - rect.top];
    },
    rayAt: (x, y) => {
      const ray = viewport.rayAt(x, y);
      return {
        origin: ray.origin.toArray() as [number, number, number],
        direction: ray.direction.toArray() as [number, number, number],
      };
    },
    left: rect.left,
    top: rect.top,
    width: rect.width,
    height: rect.height,
  };
}

/**
 * The sketches drawn while none is open: those of visible, not suppressed sketch features.
 * Once a mesh is loaded only those whose sketch body it shows count (the mesh draws their
 * curves; the overlay adds their texts).
 */
export function passiveSketchIds(
  doc: Document | null,
  view: { hidden: Readonly<Record<string, boolean>>; revealedSketches: readonly string[] },
  mesh: QovrMesh | null,
): string[] {
  const shown = mesh
    ? new Set(
        mesh.bodies
          .filter((b: MeshBody) => b.meta.kind === "sketch" && b.meta.feature_id && !bodyHidden(b, view))
          .map((b) => b.meta.feature_id as string),
      )
    : null;
  return (doc?.sketches ?? [])
    .map((record) => record.id)
    .filter((id) => {
      const feature = doc?.features?.find((f) => f.id === id);
      if (!feature || feature.inputs.type !== "sketch" || feature.suppressed) return false;
      // Hidden in the document (the browser's eye) or only on this screen.
      if (feature.visible === false || view.hidden[feature.id]) return false;
      return shown === null || shown.has(id);
    });
}

/**
 * Whether sketches seen from outside give the overlay something to draw: their curves while no
 * mesh is loaded, else their texts.
 */
export function passiveSketchDrawn(
  doc: Document | null,
  view: { hidden: Readonly<Record<string, boolean>>; revealedSketches: readonly string[] },
  mesh: QovrMesh | null,
): boolean {
  const ids = passiveSketchIds(doc, view, mesh);
  if (mesh === null) return ids.length > 0;
  const texts = (id: string) =>
    ((doc?.sketches ?? []) as SketchRecord[])
      .find((s) => s.id === id)
      ?.entities?.some((e) => e.type === "text") === true;
  return ids.some(texts);
}
