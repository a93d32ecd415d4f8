/**
 * What the viewport shows of the main store: which mesh, which bodies are
 * hidden, which are dimmed. Pure functions over the store's fields.
 */
import type { MeshBody, QovrMesh } from "../mesh/qovr";

export const EMPTY_MESH: QovrMesh = Object.freeze({ version: 1, bodies: [] }) as QovrMesh;

export interface FeedFields {
  docId: string | null;
  qovr: QovrMesh | null;
  heldQovr: QovrMesh | null;
  meshRevision: number;
  /** The demonstration mesh of mock mode. */
  mesh: QovrMesh | null;
  hidden: Record<string, boolean>;
  revealedSketches: readonly string[];
}

/** The held mesh, else the document's, else an empty one while a document is open, else the demonstration. */
export function shownMesh(f: FeedFields): { mesh: QovrMesh | null; revision: number } {
  if (f.heldQovr) return { mesh: f.heldQovr, revision: f.meshRevision };
  if (f.qovr) return { mesh: f.qovr, revision: f.meshRevision };
  if (f.docId) return { mesh: EMPTY_MESH, revision: -1 };
  return { mesh: f.mesh, revision: -1 };
}

/**
 * Whether the document hides a body: by its id, its occurrence ("id@occurrence"),
 * its own flag, or, for a sketch or construction body, because the feature that
 * consumed it has not been revealed.
 */
export function bodyHidden(body: MeshBody, f: Pick<FeedFields, "hidden" | "revealedSketches">): boolean {
  const meta = body.meta;
  if (meta.hidden) return true;
  if (f.hidden[meta.id]) return true;
  if (meta.occurrence_id && f.hidden[`${meta.id}@${meta.occurrence_id}`]) return true;
  if (meta.feature_id && f.hidden[meta.feature_id]) return true;
  const display = meta.kind === "sketch" || meta.kind === "construction";
  if (display && meta.consumed && !(meta.feature_id && f.revealedSketches.includes(meta.feature_id)))
    return true;
  return false;
}

/** Whether a body is shown by the host's rule: with a print plate open, only the bodies it places. */
export const onPlate = (body: MeshBody, plateBodies: readonly string[] | null): boolean =>
  plateBodies === null || plateBodies.includes(body.meta.id);
