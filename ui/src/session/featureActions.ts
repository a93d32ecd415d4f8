// What the browser tree, the timeline and their menus do to the document: each
// an op through the session's `run`, which reports a refusal in a toast.
import { currentSession, type Op } from "./backendSession";
import { command } from "../registry/commands";
import { mainState } from "../store";
import { featureTypeRecord } from "../schema";

export const send = (op: Op): Promise<boolean> => currentSession()?.run(op) ?? Promise.resolve(false);

export const rollback = (index: number | null) => send({ op: "timeline.rollback", index });
export const reorder = (featureId: string, index: number) =>
  send({ op: "feature.reorder", feature_id: featureId, index });
export const renameFeature = (featureId: string, name: string) =>
  send({ op: "feature.rename", feature_id: featureId, name });
export const suppress = (featureId: string, suppressed: boolean) =>
  send({ op: "feature.suppress", feature_id: featureId, suppressed });
export const deleteFeature = (featureId: string) => send({ op: "feature.delete", feature_id: featureId });
export const groupFeatures = (name: string, featureIds: string[]) =>
  send({ op: "timeline.group", name, feature_ids: featureIds });
export const editGroup = (groupId: string, change: { name: string } | { collapsed: boolean }) =>
  send({ op: "timeline.edit_group", group_id: groupId, ...change });
export const ungroup = (groupId: string) => send({ op: "timeline.ungroup", group_id: groupId });
export const setVisible = (targets: string[], visible: boolean) =>
  send({ op: "visibility.set", targets, visible });

/** A body's new name: trimmed, or null when blank (the body takes its default name again). */
export function bodyNameValue(text: string): string | null {
  const trimmed = text.trim();
  return trimmed === "" ? null : trimmed;
}

export const renameBody = (featureId: string, body: string, text: string) =>
  send({ op: "feature.rename_body", feature_id: featureId, body, name: bodyNameValue(text) });

/** Opens a feature for editing: in the editor its type's record names (the sketcher, the form editor), else in the dialog. */
export function editFeature(featureId: string): void {
  const feature = mainState().document?.features?.find((f) => f.id === featureId);
  if (!feature) return;
  const editor = featureTypeRecord(feature.inputs.type)?.editedBy;
  if (editor === undefined) {
    mainState().openDialog({ kind: "feature", mode: "edit", featureId });
    return;
  }
  // The editors open the selected feature.
  mainState().selectFeature(featureId);
  void command(editor)?.run();
}
