// Undo, redo and the selected feature: delete, rename, deselect; closing an
// open context menu; disarming a selection input.
import { hintWithKeys } from "../registry/keyboard";
import { deactivateActiveInput } from "../selection";
import { currentSession, hasDocument, mainState } from "../session";
import type { Command, KeyBinding } from "../registry/commandTypes";
import { withSketchSession } from "../sketch/sketcher";
import { sketchState } from "../sketch/store";

const selected = () => hasDocument() && mainState().selectedFeatureId !== null;
const menuOpen = () => {
  const { menu, bodyMenu, treeMenu } = mainState();
  return menu !== null || bodyMenu !== null || treeMenu !== null;
};

const UNDO_KEYS: readonly KeyBinding[] = [{ chord: "Mod+Z", tier: "document" }];
const REDO_KEYS: readonly KeyBinding[] = [
  { chord: "Mod+Shift+Z", tier: "document" },
  { chord: "Mod+Y", tier: "document" },
];

export const EDIT_COMMANDS: Command[] = [
  {
    id: "doc.undo",
    label: "Undo",
    icon: "undo",
    hint: hintWithKeys("Undo", UNDO_KEYS),
    keys: UNDO_KEYS,
    enabled: hasDocument,
    // Inside a sketch, one step is one tool action.
    run: () =>
      sketchState().sketchId !== null
        ? withSketchSession((session) => session.undo())
        : currentSession()?.undo(),
  },
  {
    id: "doc.redo",
    label: "Redo",
    icon: "redo",
    hint: hintWithKeys("Redo", REDO_KEYS),
    keys: REDO_KEYS,
    enabled: hasDocument,
    run: () =>
      sketchState().sketchId !== null
        ? withSketchSession((session) => session.redo())
        : currentSession()?.redo(),
  },
  {
    id: "feature.delete",
    label: "Delete",
    keys: [{ chord: "Delete", tier: "canvas" }],
    enabled: selected,
    run: () => {
      const featureId = mainState().selectedFeatureId;
      return featureId && currentSession()?.run({ op: "feature.delete", feature_id: featureId });
    },
  },
  {
    id: "feature.rename",
    label: "Rename",
    keys: [{ chord: "F2", tier: "canvas" }],
    enabled: selected,
    run: () => mainState().startRenamingFeature(mainState().selectedFeatureId),
  },
  {
    id: "feature.clearSelection",
    label: "Clear Selection",
    keys: [{ chord: "Escape", tier: "canvas" }],
    enabled: () => mainState().selectedFeatureId !== null,
    run: () => mainState().selectFeature(null),
  },
  {
    id: "menu.close",
    label: "Close Menu",
    keys: [{ chord: "Escape", tier: "menu" }],
    enabled: menuOpen,
    run: () => mainState().closeMenus(),
  },
  {
    id: "selection.disarm",
    label: "Stop Picking",
    keys: [{ chord: "Escape", tier: "input" }],
    run: deactivateActiveInput,
  },
];
