// Shows the one editing dialog the store names, keyed so that another study,
// item or kind opens a fresh dialog.

import type { ComponentType } from "react";
import { useFeaStore, type FeaDialog } from "./feaStore";
import { BoltDialog } from "./BoltDialog";
import { ConnectorDialog } from "./ConnectorDialog";
import { ContactDialog } from "./ContactDialog";
import { WeldDialog } from "./WeldDialog";
import { JointLoadsDialog } from "./JointLoadsDialog";
import { LoadDialog } from "./LoadDialog";
import { MaterialAxesDialog } from "./MaterialAxesDialog";
import { MeshDialog } from "./MeshDialog";

type EditKind = Exclude<FeaDialog["kind"], "study" | "solvers">;

// eslint-disable-next-line @typescript-eslint/no-explicit-any
const DIALOGS: Record<EditKind, ComponentType<{ request: any }>> = {
  load: LoadDialog,
  contact: ContactDialog,
  connector: ConnectorDialog,
  bolt: BoltDialog,
  weld: WeldDialog,
  mesh: MeshDialog,
  material_axes: MaterialAxesDialog,
  joint_loads: JointLoadsDialog,
};

const isEditKind = (kind: string): kind is EditKind => kind in DIALOGS;

/** What tells one dialog from the next: its kind, study and item (or the kind of a new one). */
export function dialogIdentity(dialog: FeaDialog): string {
  const parts: unknown[] = [];
  for (const [key, value] of Object.entries(dialog))
    if (key !== "nonce" && key !== "focus") parts.push(key, value);
  return JSON.stringify(parts);
}

export function EditDialogHost() {
  const dialog = useFeaStore((s) => s.dialog);
  if (dialog === null || !isEditKind(dialog.kind)) return null;
  const Dialog = DIALOGS[dialog.kind];
  return <Dialog key={dialogIdentity(dialog)} request={dialog} />;
}
