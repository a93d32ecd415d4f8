// Shows the placement preview on the bodies: each moved body gets its display
// matrix through the controller, bodies no longer moved get theirs back, and
// the bodies of touching occurrences are highlighted. A kept preview ends when
// the mesh of its revision is shown; a live one is laid on every new mesh.

import type { BodyMeta } from "../mesh/qovr";
import { registryState } from "../selection";
import { mainState } from "../store";
import type { AssemblyViewport } from "./assemblyHost";
import { assemblyState } from "./assemblyStore";
import { invert, transformPoint, type Mat4, type Vec3 } from "./matrix";
import { displayMatrices, type Contact, type PlacementPreview } from "./placement";

/** The highlight layer of touching occurrences in the input registry. */
export const CONTACT_LAYER = "assembly:contacts";

export const shownMetas = (): BodyMeta[] => (mainState().qovr?.bodies ?? []).map((b) => b.meta);

export class PreviewDisplay {
  private moved = new Map<string, Mat4>();

  constructor(private readonly viewport: () => AssemblyViewport | null) {}

  /** Replaces the shown preview: moved bodies get their matrices, the others theirs back. */
  show(preview: PlacementPreview, contacts: readonly Contact[] | null = null): void {
    const next = displayMatrices(shownMetas(), preview.world);
    const view = this.viewport();
    for (const id of this.moved.keys()) if (!next.has(id)) view?.setBodyMatrix(id, null);
    for (const [id, m] of next) view?.setBodyMatrix(id, m);
    this.moved = next;
    if (contacts) this.highlight(contacts);
    assemblyState().set({ preview });
  }

  /** Resets every moved body, drops the contact highlight and the preview. */
  clear(): void {
    const view = this.viewport();
    for (const id of this.moved.keys()) view?.setBodyMatrix(id, null);
    this.moved = new Map();
    registryState().setExtra(CONTACT_LAYER, null);
    if (assemblyState().preview !== null) assemblyState().set({ preview: null });
  }

  /** Keeps the shown preview until the mesh of the revision arrives. */
  keepUntil(revision: number): void {
    const preview = assemblyState().preview;
    if (!preview) return;
    assemblyState().set({ preview: { ...preview, untilRevision: revision } });
    this.meshShown();
  }

  /** After a new mesh: a kept preview whose revision arrived ends; otherwise it is laid on the new bodies. */
  meshShown(): void {
    const preview = assemblyState().preview;
    if (!preview) return;
    if (preview.untilRevision !== null && mainState().meshRevision >= preview.untilRevision) {
      this.clear();
      return;
    }
    this.show(preview);
  }

  /** A point on a moved body, carried back to where the body really is. */
  unmoved(bodyId: string, point: Vec3): Vec3 {
    const m = this.moved.get(bodyId);
    return m ? transformPoint(invert(m), point) : point;
  }

  private highlight(contacts: readonly Contact[]): void {
    const paths = new Set(contacts.flatMap((c) => [c.a, c.b]));
    const under = (path: string | undefined) =>
      path !== undefined && [...paths].some((p) => path === p || path.startsWith(p + "/"));
    const refs = shownMetas()
      .filter((m) => m.kind === undefined && under(m.occurrence_id))
      .map((m) => ({ bodyId: m.id, kind: "body" as const, name: m.id }));
    registryState().setExtra(CONTACT_LAYER, refs.length > 0 ? [{ refs, style: "highlight" }] : null);
  }
}
