// What a click in the browser tree or the timeline puts into the viewport
// selection. While a selection input is armed, the page's selection feed hands
// these picks to it, so picking a body in the tree fills a dialog's field just
// as a click on the model would.
import type { BodyMeta } from "../mesh/qovr";
import { selectionState, pickKey, type PickRef } from "../selection";
import { mainState } from "../store";
import { isModelBody } from "./bodyRows";

export const bodyPick = (bodyId: string): PickRef => ({ bodyId, kind: "body", name: bodyId });

/** The shown model bodies a feature created, as body picks. */
export function featureBodyPicks(featureId: string, metas: readonly BodyMeta[]): PickRef[] {
  return metas.filter((m) => isModelBody(m) && m.feature_id === featureId).map((m) => bodyPick(m.id));
}

/** The occurrence paths of the selected bodies: the tree marks these. */
export function selectedOccurrences(
  selection: readonly PickRef[],
  metas: readonly BodyMeta[],
): ReadonlySet<string> {
  const occurrenceOf = new Map(metas.map((m) => [m.id, m.occurrence_id]));
  const paths = new Set<string>();
  for (const pick of selection) {
    const path = occurrenceOf.get(pick.bodyId);
    if (path) paths.add(path);
  }
  return paths;
}

const shownMetas = () => (mainState().qovr?.bodies ?? []).map((b) => b.meta);

/** A body row's click: the body becomes the viewport selection, and no feature stays selected. */
export function selectBody(bodyId: string): void {
  selectionState().select(bodyPick(bodyId), "replace");
  mainState().selectFeature(null);
}

/** Whether a body is in the viewport selection. */
export const isBodySelected = (bodyId: string) =>
  selectionState().selection.some((p) => pickKey(p) === pickKey(bodyPick(bodyId)));

/**
 * A feature's click: it becomes the selected feature; while a feature dialog
 * is open its bodies also enter the viewport selection, where an armed input
 * receives them.
 */
export function selectFeatureRow(featureId: string): void {
  mainState().selectFeature(featureId);
  if (mainState().dialog?.kind !== "feature") return;
  const picks = featureBodyPicks(featureId, shownMetas());
  if (picks.length > 0) selectionState().setSelection(picks);
}
