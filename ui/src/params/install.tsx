// The parameters, configurations and occurrence properties dialogs join the
// page: their dialog slots and the commands that open them.
import { componentTarget } from "../browser/componentCommands";
import { implement } from "../registry/commands";
import { registerTools } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { fillSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { mainState } from "../store";
import { useParamDrafts } from "./paramDrafts";
import { chunk, fromChunk, lazyDialog } from "../ui/lazy";

// The dialogs: one chunk, loaded when one is first opened.
const dialogs = chunk("the parameter dialogs", () => import("./dialogs"));
const ParametersDialog = lazyDialog(fromChunk(dialogs, (m) => m.ParametersDialog));
const ConfigurationsDialog = lazyDialog(fromChunk(dialogs, (m) => m.ConfigurationsDialog));
const OccurrenceDialog = lazyDialog(fromChunk(dialogs, (m) => m.OccurrenceDialog));

let installed = false;

export function installParams(): () => void {
  if (installed) return () => {};
  installed = true;
  extendTestHook({ paramDrafts: useParamDrafts });
  const stops = [
    fillSlot("dialog.params", ParametersDialog),
    fillSlot("dialog.configurations", ConfigurationsDialog),
    fillSlot("dialog.occurrence", OccurrenceDialog),
    registerTools("Model", [
      {
        id: "configurations",
        label: "Configurations",
        hint: "Configuration table: variants of the document or of a component (parameters, suppression, materials)",
        enabled: hasDocument,
        run: () => mainState().openDialog({ kind: "configurations", component: mainState().activeComponent }),
      },
    ]),
    implement("component.configurations", () => {
      const target = componentTarget();
      if (target) mainState().openDialog({ kind: "configurations", component: target.component });
    }),
    implement("component.properties", () => {
      const path = componentTarget()?.path;
      if (path) mainState().openDialog({ kind: "occurrence", path });
    }),
  ];
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
