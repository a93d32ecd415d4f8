// The feature dialog that is open now, for the Escape command that reaches it
// when the focus is outside the dialog.

import type { FeatureDialogModel } from "./dialogModel";

let open: FeatureDialogModel | null = null;

export function setOpenDialog(model: FeatureDialogModel | null): void {
  open = model;
}

export function openDialogModel(): FeatureDialogModel | null {
  return open;
}
