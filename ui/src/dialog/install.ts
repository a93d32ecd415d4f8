// Plugs the feature dialog and the selection inputs into the frame: the
// dialog slot, the armed flag the keyboard dispatcher reads, and the test
// hook's handles.

import { useFrameStore } from "../store/frameStore";
import { fillSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { installSelectionFeed } from "../selection/bridge";
import { useInputRegistry } from "../selection/inputRegistry";
import { useSelectionStore } from "../selection/selectionStore";
import { FeatureDialog } from "./FeatureDialog";

let installed = false;

export function installFeatureDialog(): void {
  if (installed) return;
  installed = true;
  fillSlot("featureDialog", FeatureDialog);
  installSelectionFeed();
  useInputRegistry.subscribe((state, prev) => {
    if ((state.active === null) !== (prev.active === null))
      useFrameStore.getState().set({ inputArmed: state.active !== null });
  });
  extendTestHook({ inputRegistry: useInputRegistry, selection: useSelectionStore });
}
