// Plugs the feature dialog and the selection inputs into the frame: the
// dialog slot, Escape for armed inputs, the armed flag the keyboard
// dispatcher reads, and the test hook's handles.

import { implement } from "../registry/commands";
import { useFrameStore } from "../store/frameStore";
import { fillSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { installSelectionFeed } from "../selection/bridge";
import { deactivateActiveInput, useInputRegistry } from "../selection/inputRegistry";
import { useSelectionStore } from "../selection/selectionStore";
import { FeatureDialog } from "./FeatureDialog";

let installed = false;

export function installFeatureDialog(): void {
  if (installed) return;
  installed = true;
  fillSlot("featureDialog", FeatureDialog);
  installSelectionFeed();
  implement("selection.disarm", deactivateActiveInput);
  useInputRegistry.subscribe((state, prev) => {
    if ((state.active === null) !== (prev.active === null))
      useFrameStore.getState().set({ inputArmed: state.active !== null });
  });
  extendTestHook({ inputRegistry: useInputRegistry, selection: useSelectionStore });
}
