// Plugs the sketcher into the page: the overlay and its panels over the viewport, what the
// keyboard dispatcher must know while a sketch is edited, and the test hook's handles.

import { extendTestHook } from "../registry/testHook";
import { setSketchKeys } from "../registry/keyboard";
import { setSketchTarget } from "../files/exchange";
import { useFrameStore } from "../store/frameStore";
import { joinSlot } from "../registry/slots";
import { useMainStore } from "../store/mainStore";
import { setParticipant } from "../store/slices";
import { DimensionInputLayer } from "./DimensionInputLayer";
import { SketchOverlay } from "./SketchOverlay";
import { CreateSketchPanel, SketchStatusPanel } from "./SketchPanels";
import { reportSketchSelection } from "./selectionReport";
import { sketchSession } from "./sketchSession";
import { useSketchStore } from "./store";
import { ModifyTools } from "./modify/ModifyTools";

function SketchLayer() {
  return (
    <>
      <SketchOverlay />
      <DimensionInputLayer />
      <CreateSketchPanel />
      <SketchStatusPanel />
      <ModifyTools />
    </>
  );
}

let installed = false;

export function installSketcher(): void {
  if (installed) return;
  installed = true;
  joinSlot("viewportOverlays", SketchLayer);
  setSketchTarget(() => useSketchStore.getState().sketchId);
  reportSketchSelection();
  setParticipant("sketch", {
    whenIdle: () => sketchSession.idle(),
    suspend: () => sketchSession.suspend(),
    resume: (state) => sketchSession.resume(state as NonNullable<ReturnType<typeof sketchSession.suspend>>),
  });
  const key = (k: Parameters<typeof sketchSession.key>[0]) => sketchSession.key(k);
  useSketchStore.subscribe((s, prev) => {
    if (s.sketchId === prev.sketchId && s.planePick === prev.planePick) return;
    useFrameStore.getState().set({
      sketchEditing: s.sketchId !== null,
      planePicking: s.planePick,
    });
    setSketchKeys(s.sketchId !== null ? key : null);
  });
  useMainStore.subscribe((s, prev) => {
    if (s.document !== prev.document) sketchSession.documentChanged();
  });
  extendTestHook({ sketch: useSketchStore, sketchSession });
}
