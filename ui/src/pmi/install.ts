// 3D annotations join the page: the labels over the viewport, the panel, the
// two ribbon toggles, the layout that follows the document, the viewport's
// highlight of the selected and hovered annotation, and the test hook's store.
import { commandsChanged } from "../registry/commands";
import { joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { registerTools } from "../ribbon/toolRecords";
import { hasDocument } from "../session";
import { registryState, type HighlightLayer, type PickKind } from "../selection";
import { useMainStore } from "../store";
import { newDraft, type PmiLayoutItem } from "./pmiModel";
import {
  closePmiPanel,
  coordinateSystems,
  documentPmi,
  pmiState,
  requestLayout,
  usePmiStore,
} from "./pmiStore";
import { chunk, fromChunk, lazyOverlay } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// The labels load once a document has annotations shown, the panel when it is first opened.
const PmiOverlay = lazyOverlay(
  fromChunk(
    chunk("the annotations", () => import("./PmiOverlay")),
    (m) => m.PmiOverlay,
  ),
  () => usePmiStore((s) => s.show && s.items.length > 0),
  { card: false },
);
const PmiPanel = lazyOverlay(
  fromChunk(
    chunk("the annotation panel", () => import("./PmiPanel")),
    (m) => m.PmiPanel,
  ),
  () => usePmiStore((s) => s.panel),
);

export const PMI_LAYER = "pmi";

function togglePanel(): void {
  if (pmiState().panel) return closePmiPanel();
  pmiState().set({
    panel: true,
    show: true,
    draft: newDraft(documentPmi(), coordinateSystems()[0]?.id ?? null),
  });
}

const refsOf = (item: PmiLayoutItem | undefined) =>
  (item?.highlight ?? []).map((h) => ({ bodyId: h.body, kind: h.kind as PickKind, name: h.name }));

function highlight(): void {
  const { items, selected, hovered } = pmiState();
  const find = (id: string | null) => (id ? items.find((i) => i.id === id) : undefined);
  const layers: HighlightLayer[] = [];
  const chosen = refsOf(find(selected));
  const over = refsOf(find(hovered));
  if (chosen.length > 0) layers.push({ refs: chosen, style: "highlight" });
  if (over.length > 0) layers.push({ refs: over, style: "emphasis" });
  registryState().setExtra(PMI_LAYER, layers.length > 0 ? layers : null);
}

let installed = false;

export function installPmi(): () => void {
  if (installed) return () => {};
  installed = true;
  extendTestHook({ pmiStore: usePmiStore });
  const stops = [
    joinSlot("viewportOverlays", PmiOverlay),
    joinSlot("viewportOverlays", PmiPanel),
    registerTools("Solid", [
      {
        id: "pmi_annotation",
        label: "3D Annotation",
        hint: "Model-based definition: datums, geometric tolerances, dimensions and surface texture on faces (exported to STEP AP242)",
        enabled: hasDocument,
        selected: () => pmiState().panel,
        run: togglePanel,
      },
      {
        id: "pmi_show",
        label: "Show PMI",
        hint: "Show the 3D annotations in the viewport",
        enabled: hasDocument,
        selected: () => pmiState().show,
        run: () => pmiState().set({ show: !pmiState().show }),
      },
    ]),
    watchFields(usePmiStore, ["panel", "show"], () => commandsChanged()),
    watchFields(useMainStore, ["docId", "document", "branchDocument", "revision"], (s, was) => {
      if (s.docId !== was.docId) {
        closePmiPanel();
        pmiState().set({ selected: null, hovered: null });
      }
      void requestLayout();
    }),
    watchFields(usePmiStore, ["items", "selected", "hovered"], () => highlight()),
  ];
  return () => {
    installed = false;
    stops.forEach((stop) => stop());
    registryState().setExtra(PMI_LAYER, null);
  };
}
