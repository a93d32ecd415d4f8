// Plugs form editing into the page: the panels and the gizmo over the
// viewport, the conversion panel, the feature menu's conversion, the keyboard's
// form tier, following document changes, and the test hook's stores.

import { featureMenuTarget } from "../browser/featureMenu";
import { commandsChanged, implement } from "../registry/commands";
import { joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { frameState } from "../store/frameStore";
import { useMainStore } from "../store/mainStore";
import { ConvertPanel } from "./ConvertPanel";
import { convertState, useConvertStore } from "./convertStore";
import { FormGizmo } from "./FormGizmo";
import { FormPanelHost } from "./FormPanelHost";
import { formSession } from "./formSession";
import { useFormStore } from "./formStore";

export function installForm(): () => void {
  extendTestHook({ formStore: useFormStore, convertStore: useConvertStore });
  const stops = [
    joinSlot("viewportOverlays", FormPanelHost),
    joinSlot("viewportOverlays", FormGizmo),
    joinSlot("viewportOverlays", ConvertPanel),
    implement("featureMenu.toSmooth", () => {
      const feature = featureMenuTarget();
      if (feature) convertState().open({ kind: "mesh", featureId: feature.id, name: feature.name });
    }),
    useFormStore.subscribe((state, before) => {
      if (state.featureId !== before.featureId) frameState().set({ formEditing: state.featureId !== null });
      // The ribbon's Edit Form, Insert Edge, display toggles and Finish Form follow the editor.
      if (
        state.featureId !== before.featureId ||
        state.tool !== before.tool ||
        state.display !== before.display
      )
        commandsChanged();
    }),
    useMainStore.subscribe((state, before) => {
      if (state.docId !== before.docId) {
        formSession.exit();
        if (convertState().source) convertState().close();
        return;
      }
      if (state.document !== before.document || state.qovr !== before.qovr) formSession.documentChanged();
    }),
  ];
  return () => stops.forEach((stop) => stop());
}
