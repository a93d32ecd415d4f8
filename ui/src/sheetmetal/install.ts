// The sheet-metal part joins the page: the Flat Pattern panel over the
// viewport, the ribbon toggle that follows it, and the body menu's entry.
import { bodyMenuTarget } from "../browser/featureMenu";
import { commandsChanged, implement } from "../registry/commands";
import { registerTools } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { mainState, useMainStore } from "../store";
import { flatPatternState, useFlatPatternStore } from "./flatPatternStore";
import { chunk, fromChunk, lazyAction, lazyOverlay } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// The panel: a chunk loaded when it first opens.
const panel = chunk("the flat pattern", () => import("./FlatPatternPanel"));
const FlatPatternPanel = lazyOverlay(
  fromChunk(panel, (m) => m.FlatPatternPanel),
  () => useFlatPatternStore((s) => s.panel !== null),
);
const toggleFlatPattern = lazyAction(panel, (m) => m.toggleFlatPattern);

let installed = false;

export function installSheetMetal(): () => void {
  if (installed) return () => {};
  installed = true;
  extendTestHook({ flatPatternStore: useFlatPatternStore });
  const stops = [
    joinSlot("viewportOverlays", FlatPatternPanel),
    registerTools("Sheet Metal", [
      {
        id: "flat_pattern",
        label: "Flat Pattern",
        hint: "Developed flat of a sheet-metal body: bend lines, bend table with K sources, DXF export",
        enabled: hasDocument,
        selected: () => flatPatternState().panel !== null,
        run: toggleFlatPattern,
      },
    ]),
    useFlatPatternStore.subscribe(commandsChanged),
    implement("bodyMenu.flatPattern", () => {
      const target = bodyMenuTarget();
      if (!target) return;
      const at = target.id.indexOf("@");
      const meta = mainState().qovr?.bodies.find((b) => b.meta.id === target.id)?.meta;
      flatPatternState().open(at < 0 ? target.id : target.id.slice(0, at), meta?.component_id ?? null);
    }),
    // Another document has other bodies: the panel starts over.
    watchFields(useMainStore, ["docId"], () => flatPatternState().close()),
  ];
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
  };
}
