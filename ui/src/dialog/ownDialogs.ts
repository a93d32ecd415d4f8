// Feature types whose creating and editing dialog is their own rather than the
// generated form (a canvas places and calibrates its picture). The part that
// owns such a dialog registers it; the feature dialog hands the request on.
import type { ComponentType } from "react";
import type { FeatureDialogRequest } from "./logic";

export type OwnDialog = ComponentType<{ request: FeatureDialogRequest }>;

const dialogs = new Map<string, OwnDialog>();

export function registerOwnDialog(type: string, dialog: OwnDialog): () => void {
  dialogs.set(type, dialog);
  return () => {
    if (dialogs.get(type) === dialog) dialogs.delete(type);
  };
}

/** The dialog of the request's feature type, when the type has one of its own. */
export function ownDialogOf(
  request: FeatureDialogRequest,
  features: readonly { id: string; inputs: { type: string } }[] | undefined,
): OwnDialog | undefined {
  const type =
    request.mode === "create"
      ? request.featureType
      : features?.find((f) => f.id === request.featureId)?.inputs.type;
  return type === undefined ? undefined : dialogs.get(type);
}
