// Shows the one editing dialog the store names, keyed so that another study,
// item or kind opens a fresh dialog. A dialog that the page does not have yet
// says so and closes instead of leaving an invisible one open.

import { useEffect, type ComponentType } from "react";
import { notAvailable } from "../registry/placeholder";
import { mainState } from "../store/mainStore";
import { feaState, useFeaStore, type FeaDialog } from "./feaStore";
import { BoltDialog, ConnectorDialog, ContactDialog, WeldDialog } from "./ItemDialogs";
import { LoadDialog } from "./LoadDialog";
import { MaterialAxesDialog } from "./MaterialAxesDialog";
import { MeshDialog } from "./MeshDialog";

type EditKind = Exclude<FeaDialog["kind"], "study" | "solvers">;

// eslint-disable-next-line @typescript-eslint/no-explicit-any
const DIALOGS: Partial<Record<EditKind, ComponentType<{ request: any }>>> = {
  load: LoadDialog,
  contact: ContactDialog,
  connector: ConnectorDialog,
  bolt: BoltDialog,
  weld: WeldDialog,
  mesh: MeshDialog,
  material_axes: MaterialAxesDialog,
};

const DIALOG_NAMES: Record<EditKind, string> = {
  load: "The load dialog",
  contact: "The contact dialog",
  connector: "The connector dialog",
  bolt: "The bolt dialog",
  weld: "The weld dialog",
  joint_loads: "Loads from motion",
  mesh: "Mesh settings",
  material_axes: "Material axes",
};

const isEditKind = (kind: string): kind is EditKind => kind in DIALOG_NAMES;

/** What tells one dialog from the next: its kind, study and item (or the kind of a new one). */
export function dialogIdentity(dialog: FeaDialog): string {
  const parts: unknown[] = [dialog.kind];
  for (const [key, value] of Object.entries(dialog))
    if (key !== "nonce" && key !== "focus") parts.push(key, value);
  return JSON.stringify(parts);
}

/** The kinds of editing dialog the page can show. */
export const hasEditDialog = (kind: FeaDialog["kind"]) => isEditKind(kind) && DIALOGS[kind] !== undefined;

export function EditDialogHost() {
  const dialog = useFeaStore((s) => s.dialog);
  const missing = dialog !== null && isEditKind(dialog.kind) && !DIALOGS[dialog.kind];
  useEffect(() => {
    if (!missing || dialog === null || !isEditKind(dialog.kind)) return;
    mainState().toast("info", notAvailable(DIALOG_NAMES[dialog.kind]));
    feaState().openDialog(null);
  }, [missing, dialog]);
  if (dialog === null || !isEditKind(dialog.kind)) return null;
  const Dialog = DIALOGS[dialog.kind];
  return Dialog ? <Dialog key={dialogIdentity(dialog)} request={dialog} /> : null;
}
