// The optimisation joins the page: its side panel, the sketcher's promoted dimensions as new
// variables, and the test hook's handle on its store.
import { fillSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { onStudyVariable } from "../sketch/vary";
import { onOptimiseShape } from "../form/optimiseShape";
import { frameState } from "../store/frameStore";
import { addParameterVariable, startShapeDraft, useOptimiseStore } from "./optimiseStore";
import { OPTIMISE_PANEL } from "./panelTexts";
import { documentChanged, useRangeStore } from "./rangeStore";
import { useMainStore } from "../store/mainStore";
import { chunk, fromChunk, lazySidePanel } from "../ui/lazy";

const OptimisePanel = lazySidePanel(
  fromChunk(
    chunk("the Optimise panel", () => import("./OptimisePanel")),
    (m) => m.OptimisePanel,
  ),
  {
    id: "optimisation",
    label: OPTIMISE_PANEL.title,
    closeLabel: OPTIMISE_PANEL.close,
    defaultWidth: OPTIMISE_PANEL.width,
    onClose: () => frameState().set({ panels: { ...frameState().panels, optimisation: false } }),
  },
);

let installed = false;

export function installOptimise(): () => void {
  if (installed) return () => {};
  installed = true;
  extendTestHook({ optimiseStore: useOptimiseStore, optimiseRangeStore: useRangeStore });
  onStudyVariable((parameter) => addParameterVariable(parameter.name, parameter.component ?? null));
  onOptimiseShape((request) => {
    void startShapeDraft(request.featureId, request.vertices, request.edgeLengths);
    frameState().set({ panels: { ...frameState().panels, optimisation: true } });
  });
  const stops = [
    fillSlot("panel.optimisation", OptimisePanel),
    useMainStore.subscribe((state, before) => {
      if (state.docId !== before.docId || state.revision !== before.revision) documentChanged();
    }),
  ];
  return () => {
    installed = false;
    onStudyVariable(null);
    onOptimiseShape(null);
    for (const stop of stops) stop();
  };
}
