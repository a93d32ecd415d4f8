// The single-key feature shortcuts: "s" starts a sketch (plane picking, which
// the sketcher provides), "e" and "f" open the feature dialog for an extrude
// or a fillet. Each only where the schema's catalogue has the type. Escape
// closes the feature dialog from outside it.
import { FEATURE_DIALOG_CANCEL } from "../dialog/install";
import { featureTypeEntry } from "../schema";
import { hasDocument, mainState } from "../session/commandContext";
import { provided } from "../registry/commands";
import type { Command } from "../registry/commandTypes";

export function catalogueHas(type: string): boolean {
  const schema = mainState().schema;
  return schema !== null && featureTypeEntry(schema, type) !== undefined;
}

const create = (type: string, label: string, key: string): Command => ({
  id: "feature." + type,
  label,
  icon: type,
  keys: [{ chord: key, tier: "canvas" }],
  enabled: () => hasDocument() && catalogueHas(type),
  run: () => mainState().openDialog({ kind: "feature", mode: "create", featureType: type }),
});

/** Escape with the focus outside the feature dialog closes it; inside, the dialog handles Escape itself. */
const featureDialogOpen = () => mainState().dialog?.kind === "feature";

export const FEATURE_COMMANDS: Command[] = [
  provided(
    { id: "feature.sketch", label: "Sketch", icon: "sketch", keys: [{ chord: "s", tier: "canvas" }] },
    () => hasDocument() && catalogueHas("sketch"),
  ),
  provided({ id: "sketch.cancelPlanePick", label: "Cancel", keys: [{ chord: "Escape", tier: "planePick" }] }),
  create("extrude", "Extrude", "e"),
  create("fillet", "Fillet", "f"),
  provided(
    { id: FEATURE_DIALOG_CANCEL, label: "Cancel", keys: [{ chord: "Escape", tier: "dialog" }] },
    featureDialogOpen,
  ),
];
