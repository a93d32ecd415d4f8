// Plugs the Inspect workspace into the page: its overlay and panel over the
// viewport, the feature menu's mesh tools and B-rep conversion, the test
// hook's store, and closing the tool when the document or workspace changes.

import { featureMenuTarget } from "../browser/featureMenu";
import { commandsChanged, implement } from "../registry/commands";
import { joinSlot } from "../registry/slots";
import { registerTools } from "../ribbon/toolRecords";
import { inspectTools } from "./inspectCommands";
import { extendTestHook } from "../registry/testHook";
import { mainState, useMainStore } from "../store";
import { InspectOverlay, overlayTiming } from "./InspectOverlay";
import { inspectState, useInspectStore } from "./inspectStore";
import { chunk, fromChunk, lazyAction, lazyOverlay } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// The tools' panels: a chunk loaded when a tool is first chosen.
const panels = chunk("the Inspect tools", () => import("./panels"));
const InspectPanel = lazyOverlay(
  fromChunk(panels, (m) => m.InspectPanel),
  () => useInspectStore((s) => s.tool !== null),
);
const openToBrep = lazyAction(panels, (m) => m.openToBrep);

export function installInspect(): () => void {
  extendTestHook({
    inspectStore: useInspectStore,
    inspectOverlayTiming: {
      read: () => [...overlayTiming.samples],
      reset: () => void (overlayTiming.samples = []),
    },
  });
  const stops = [
    registerTools("Inspect", inspectTools()),
    joinSlot("viewportOverlays", InspectOverlay),
    joinSlot("viewportOverlays", InspectPanel),
    implement("featureMenu.meshTools", () => {
      const feature = featureMenuTarget();
      if (!feature) return;
      inspectState().setMeshFeature(feature.id);
      mainState().setWorkspace("Inspect");
      inspectState().setTool("mesh");
    }),
    implement("featureMenu.toBrep", () => {
      const feature = featureMenuTarget();
      if (feature) void openToBrep(feature);
    }),
    // The ribbon's toggles show the open tool.
    watchFields(useInspectStore, ["tool"], () => commandsChanged()),
    watchFields(useMainStore, ["docId", "workspace"], (state, before) => {
      if (inspectState().tool === null) return;
      if (state.docId !== before.docId || state.workspace !== "Inspect") inspectState().setTool(null);
    }),
  ];
  return () => stops.forEach((stop) => stop());
}
