// Plugs form editing into the page: the panels and the gizmo over the
// viewport, the conversion panel, the feature menu's conversion, the keyboard's
// form tier, following document changes, and the test hook's stores.

import { featureMenuTarget } from "../browser/featureMenu";
import { commandsChanged, implement } from "../registry/commands";
import { joinSlot } from "../registry/slots";
import { registerTools } from "../ribbon/toolRecords";
import { leaveDocument, topologyConversion } from "../registry/ports";
import { extendTestHook } from "../registry/testHook";
import { frameState, useMainStore } from "../store";
import { convertState, useConvertStore } from "./convertStore";
import { formTools } from "./formCommands";
import { formSession } from "./formSession";
import { useFormStore } from "./formStore";
import { chunk, fromChunk, lazyOverlay } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// The cage editor's panel and gizmo and the conversion panel: a chunk loaded when a form is first
// edited or a conversion first opened.
const drawn = chunk("the Form workspace", () => import("./drawn"));
const useEditing = () => useFormStore((s) => s.featureId !== null);
const FormPanelHost = lazyOverlay(
  fromChunk(drawn, (m) => m.FormPanelHost),
  useEditing,
);
const FormGizmo = lazyOverlay(
  fromChunk(drawn, (m) => m.FormGizmo),
  useEditing,
  { card: false },
);
const ConvertPanel = lazyOverlay(
  fromChunk(drawn, (m) => m.ConvertPanel),
  () => useConvertStore((s) => s.source !== null),
);

function leaveForm(): void {
  formSession.exit();
  if (convertState().source) convertState().close();
}

export function installForm(): () => void {
  extendTestHook({ formStore: useFormStore, convertStore: useConvertStore });
  const stops = [
    registerTools("Form", formTools()),
    joinSlot("viewportOverlays", FormPanelHost),
    joinSlot("viewportOverlays", FormGizmo),
    joinSlot("viewportOverlays", ConvertPanel),
    implement("featureMenu.toSmooth", () => {
      const feature = featureMenuTarget();
      if (feature) convertState().open({ kind: "mesh", featureId: feature.id, name: feature.name });
    }),
    // A topology result's "Convert to smooth body" opens the conversion panel on its design.
    topologyConversion.fill((source) => convertState().open(source)),
    watchFields(useFormStore, ["featureId", "tool", "display"], (state, before) => {
      if (state.featureId !== before.featureId) frameState().set({ formEditing: state.featureId !== null });
      // The ribbon's Edit Form, Insert Edge, display toggles and Finish Form follow the editor.
      commandsChanged();
    }),
    // Form editing ends before the shown document is parked: its preview and picks belong to that
    // document, and the switch would otherwise park them with it.
    leaveDocument.join(leaveForm),
    watchFields(useMainStore, ["docId", "document", "qovr"], (state, before) => {
      if (state.docId !== before.docId) leaveForm();
      else formSession.documentChanged();
    }),
  ];
  return () => stops.forEach((stop) => stop());
}
