// The browser's body rows, derived from the shown meshes: one row per model body
// (not sketches, construction, mesh references, cages or previews).

import type { BodyMeta } from "../mesh/qovr";
import type { Document } from "../schema";

export interface BodyRow {
  id: string;
  name: string;
  /** The creating feature, when it is in this document and the body is not a linked occurrence's copy. */
  featureId: string | null;
  /** The id before any "@": the body as its own component knows it. */
  sourceId: string;
  sourceName: string;
  occurrenceId: string | null;
  surface: boolean;
  reference: boolean;
  sheetMetal: { flat: boolean; component: string | null } | null;
}

type RowsDoc = Pick<Document, "features" | "components" | "occurrences">;

const lastOccurrence = (path: string) => path.slice(path.lastIndexOf("/") + 1);

export function isModelBody(meta: BodyMeta): boolean {
  return meta.kind === undefined && meta.preview === undefined;
}

export function bodyRows(metas: readonly BodyMeta[], doc: RowsDoc | null): BodyRow[] {
  const featureIds = new Set((doc?.features ?? []).map((f) => f.id));
  const linked = new Set((doc?.components ?? []).filter((c) => c.source != null).map((c) => c.id));
  const occurrenceComponent = new Map((doc?.occurrences ?? []).map((o) => [o.id, o.component_id]));
  const models = metas.filter(isModelBody);
  const names = new Map(models.map((m) => [m.id, m.name || m.id]));
  return models.map((meta) => {
    const name = meta.name || meta.id;
    const at = meta.id.indexOf("@");
    const sourceId = at < 0 ? meta.id : meta.id.slice(0, at);
    const occurrenceId = meta.occurrence_id ?? null;
    const component =
      meta.component_id ??
      (occurrenceId === null ? undefined : occurrenceComponent.get(lastOccurrence(occurrenceId)));
    const inLinked = occurrenceId !== null && component !== undefined && linked.has(component);
    let sourceName = names.get(sourceId) ?? name;
    if (inLinked) {
      // The backend names a linked copy after its occurrence, by path or by the last id.
      sourceName = name;
      for (const occurrence of [occurrenceId, lastOccurrence(occurrenceId)]) {
        const suffix = " (" + occurrence + ")";
        if (name.endsWith(suffix)) {
          sourceName = name.slice(0, -suffix.length);
          break;
        }
      }
    }
    const feature = meta.feature_id;
    return {
      id: meta.id,
      name,
      featureId: feature !== null && featureIds.has(feature) && !inLinked ? feature : null,
      sourceId,
      sourceName,
      occurrenceId,
      surface: meta.body_kind === "surface",
      reference: meta.reference === true || meta.construction !== undefined,
      sheetMetal: meta.sheet_metal
        ? { flat: meta.sheet_metal.flat, component: meta.component_id ?? null }
        : null,
    };
  });
}

/** The role a body plays inside its creating feature: the source id after the feature id and "/". */
export function bodyRole(row: Pick<BodyRow, "featureId" | "sourceId">): string {
  const prefix = row.featureId === null ? "" : row.featureId + "/";
  return prefix !== "" && row.sourceId.startsWith(prefix) ? row.sourceId.slice(prefix.length) : row.sourceId;
}
