// The optimisation joins the page: its side panel, the sketcher's promoted dimensions as new
// variables, and the test hook's handle on its store.
import { runCommand } from "../registry/commands";
import { fillSlot } from "../registry/slots";
import { registerTools } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { extendTestHook } from "../registry/testHook";
import { onStudyVariable } from "../sketch/vary";
import { onOptimiseShape } from "../form/optimiseShape";
import { frameState, useMainStore } from "../store";
import { useOptimiseStore, useRangeStore } from "./optimiseState";
import { OPTIMISE_PANEL } from "./panelTexts";
import { chunk, fromChunk, lazyAction, lazySidePanel } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// What the optimisation does loads with the panel or its first use.
const runs = chunk("the optimisation", () => import("./optimiseStore"));
const addParameterVariable = lazyAction(runs, (m) => m.addParameterVariable);
const startShapeDraft = lazyAction(runs, (m) => m.startShapeDraft);
const ranges = chunk("the optimisation's ranges", () => import("./rangeStore"));
/** Before the ranges' actions have loaded nothing was probed or scrubbed that an edit would drop. */
const documentChanged = () => ranges.current()?.documentChanged();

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
  onStudyVariable((parameter) => void addParameterVariable(parameter.name, parameter.component ?? null));
  onOptimiseShape((request) => {
    void startShapeDraft(request.featureId, request.vertices, request.edgeLengths);
    frameState().set({ panels: { ...frameState().panels, optimisation: true } });
  });
  const stops = [
    fillSlot("panel.optimisation", OptimisePanel),
    watchFields(useMainStore, ["docId", "revision"], () => documentChanged()),
    // The Model panel's tool opens the same side panel as the header's command.
    registerTools("Model", [
      {
        id: "optimize",
        label: "Optimise",
        hint: "Optimise parameters against targets (mass, size...) or sweep them",
        enabled: hasDocument,
        run: () => runCommand("panel.optimisation"),
      },
    ]),
  ];
  return () => {
    installed = false;
    onStudyVariable(null);
    onOptimiseShape(null);
    for (const stop of stops) stop();
  };
}
