// One command per feature type, made from its record: the ribbon's tool, its
// menu entry and its single-key shortcut ("s" sketch, "e" extrude, "f" fillet)
// all run it. A new feature opens the feature dialog, except where the record
// says otherwise: an import runs the File menu's import, a sketch starts by
// picking its plane. Each only where the schema's catalogue has the type.
// Escape cancels the plane pick, and closes the feature dialog from outside it.
// The editors that edit a feature in place of the dialog: the sketcher, the
// form editor.
import { openDialogModel } from "../dialog/openDialog";
import { featureCommandId } from "../ribbon/toolMap";
import type { ToolCommand } from "../ribbon/toolRecords";
import {
  EDIT_FORM,
  EDIT_SKETCH,
  FEATURE_TYPE_RECORDS,
  featureTypeEntry,
  type FeatureTypeRecord,
} from "../schema";
import { hasDocument, mainState } from "../session";
import { withSketchSession } from "../sketch/sketcher";
import { formSession } from "../form/formSession";
import { isEnabled, runCommand } from "../registry/commands";
import { notAvailable } from "../registry/placeholder";
import type { Command } from "../registry/commandTypes";

const FEATURE_DIALOG_CANCEL = "featureDialog.cancel";

function catalogueHas(type: string): boolean {
  const schema = mainState().schema;
  return schema !== null && featureTypeEntry(schema, type) !== undefined;
}

function startFeature(record: FeatureTypeRecord, label: string): () => unknown {
  const { type, importCommand } = record;
  if (importCommand !== undefined)
    return () =>
      isEnabled(importCommand) ? runCommand(importCommand) : mainState().toast("info", notAvailable(label));
  if (record.picksPlane) return () => withSketchSession((session) => session.startCreate());
  return () => mainState().openDialog({ kind: "feature", mode: "create", featureType: type });
}

function featureCommand(record: FeatureTypeRecord): ToolCommand {
  const { type, title, shortcut } = record;
  const label = record.toolLabel ?? title;
  return {
    id: featureCommandId(type),
    label,
    icon: type,
    hint: title,
    ...(shortcut !== undefined ? { keys: [{ chord: shortcut, tier: "canvas" as const }] } : {}),
    enabled: () => hasDocument() && catalogueHas(type),
    run: startFeature(record, label),
  };
}

export function featureCommands(): ToolCommand[] {
  return FEATURE_TYPE_RECORDS.map(featureCommand);
}

/** Escape with the focus outside the feature dialog closes it; inside, the dialog handles Escape itself. */
const featureDialogOpen = () => mainState().dialog?.kind === "feature";

export const FEATURE_COMMANDS: Command[] = [
  {
    id: EDIT_SKETCH,
    label: "Sketch editing",
    run: () => {
      const id = mainState().selectedFeatureId;
      if (id) withSketchSession((session) => session.enter(id));
    },
  },
  {
    id: EDIT_FORM,
    label: "Form editing",
    run: () => {
      const id = mainState().selectedFeatureId;
      if (id) formSession.enter(id);
    },
  },
  {
    id: "sketch.cancelPlanePick",
    label: "Cancel",
    keys: [{ chord: "Escape", tier: "planePick" }],
    run: () => withSketchSession((session) => session.cancelCreate()),
  },
  {
    id: FEATURE_DIALOG_CANCEL,
    label: "Cancel",
    keys: [{ chord: "Escape", tier: "dialog" }],
    enabled: featureDialogOpen,
    run: () => openDialogModel()?.escape(),
  },
];
