// Plugs the sketcher into the page: its layer over the viewport, what the keyboard dispatcher
// must know while a sketch is edited, and the test hook's handles. The sketcher's own code is a
// chunk (see sketcher.ts): its layer is drawn once a sketch is open, a plane is being picked or a
// sketch seen from outside has something the overlay draws, and it is asked for once the page's
// start-up has ended.

import { extendTestHook } from "../registry/testHook";
import { commandsChanged } from "../registry/commands";
import { setSketchKeys } from "../registry/keyboard";
import { afterStartup } from "../registry/startup";
import { sketchTarget } from "../registry/ports";
import { useFrameStore, useMainStore, setParticipant } from "../store";
import { joinSlot } from "../registry/slots";
import { fromChunk, lazyComponent } from "../ui/chunk";
import { useShallow } from "zustand/react/shallow";
import { passiveSketchDrawn } from "./overlayModel";
import { reportSketchSelection } from "./selectionReport";
import type { SketchSession } from "./sketchSession";
import { loadedSketchSession, preloadSketcher, sketcher } from "./sketcher";
import { useSketchStore } from "./store";
import { watchFields } from "../base/watchFields";
import { registerTools } from "../ribbon/toolRecords";
import { SKETCH_EDIT } from "../ribbon/catalogue";
import { sketchTools } from "./sketchCommands";

/** Whether the sketcher's layer has anything to draw or take: until then it need not load. */
function useLayerWanted(): boolean {
  const open = useSketchStore((s) => s.sketchId !== null || s.planePick);
  const passive = useMainStore(
    useShallow((s) => ({
      document: s.document,
      hidden: s.hidden,
      revealedSketches: s.revealedSketches,
      mesh: s.heldQovr ?? s.qovr,
    })),
  );
  return open || passiveSketchDrawn(passive.document, passive, passive.mesh);
}

const SketchLayer = lazyComponent(
  fromChunk(sketcher, (module) => module.SketchLayer),
  { useWanted: useLayerWanted },
);

type Suspended = NonNullable<ReturnType<SketchSession["suspend"]>>;

let installed = false;

export function installSketcher(): void {
  if (installed) return;
  installed = true;
  registerTools(SKETCH_EDIT, sketchTools());
  joinSlot("viewportOverlays", SketchLayer);
  sketchTarget.fill(() => useSketchStore.getState().sketchId);
  reportSketchSelection();
  // A sketch is open, and so kept or waited for, only once the sketcher has loaded.
  setParticipant("sketch", {
    whenIdle: () => loadedSketchSession()?.idle() ?? Promise.resolve(),
    suspend: () => loadedSketchSession()?.suspend() ?? null,
    resume: (state) => loadedSketchSession()?.resume(state as Suspended) ?? false,
  });
  const key = (k: Parameters<SketchSession["key"]>[0]) => loadedSketchSession()?.key(k) ?? false;
  watchFields(useSketchStore, ["sketchId", "planePick"], (s) => {
    useFrameStore.getState().set({
      sketchEditing: s.sketchId !== null,
      planePicking: s.planePick,
    });
    setSketchKeys(s.sketchId !== null ? key : null);
  });
  // The palette's buttons show the sketcher's own state: the tool it is on (Escape ends one
  // without the ribbon), its toggles, and what its enabled rules read.
  watchFields(
    useSketchStore,
    ["sketchId", "tool", "edit", "construction", "gridSnap", "slice", "readOnly", "selection"],
    () => commandsChanged(),
  );
  watchFields(useMainStore, ["document"], () => loadedSketchSession()?.documentChanged());
  extendTestHook({ sketch: useSketchStore });
  afterStartup(preloadSketcher);
}
