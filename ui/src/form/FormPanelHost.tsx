// The form or freeform panel of the feature being edited, over the viewport in
// the Form workspace, and what the viewport shows of its cage.

import { useEffect, useRef } from "react";
import { useMainStore } from "../store";
import { FloatingPanel } from "../ui/FloatingPanel";
import { Button } from "../ui/Button";
import { useCurrentViewport, bodyHidden } from "../viewport";
import { cageBodyId } from "./cage";
import { formSession } from "./formSession";
import { useFormStore } from "./formStore";
import { FORM_PANEL_TEXTS, FormPanelBody } from "./FormPanel";
import { FREEFORM_TEXTS, FreeformPanelBody } from "./FreeformPanel";

export const BOX_CAGE_OPACITY = 0.85;
const CAGE_COLOUR: [number, number, number] = [0.55, 0.7, 1];

/**
 * Shows the edited feature's cage body in the Form workspace and hides the
 * others; box display hides the form's own body, which shows again as the
 * document says once box display or the editing ends.
 */
function useCageDisplay(featureId: string | null, display: "smooth" | "box", workspace: string) {
  const viewport = useCurrentViewport();
  const mesh = useMainStore((s) => s.qovr);
  const hidden = useMainStore((s) => s.hidden);
  const revealedSketches = useMainStore((s) => s.revealedSketches);
  const hiddenByForm = useRef(new Set<string>());
  useEffect(() => {
    if (!viewport || !mesh) return;
    const editing = featureId !== null && workspace === "Form";
    const cage = featureId ? cageBodyId(featureId) : null;
    const hide = new Set<string>();
    for (const body of mesh.bodies) {
      const meta = body.meta;
      if (meta.kind === "form_cage") {
        const show = editing && meta.id === cage;
        viewport.setVisibility(meta.id, show);
        viewport.setAppearance(
          meta.id,
          show && display === "box" ? [...CAGE_COLOUR, BOX_CAGE_OPACITY] : null,
        );
      } else if (editing && display === "box" && meta.feature_id === featureId) {
        viewport.setVisibility(meta.id, false);
        hide.add(meta.id);
      } else if (hiddenByForm.current.has(meta.id)) {
        viewport.setVisibility(meta.id, !bodyHidden(body, { hidden, revealedSketches }));
      }
    }
    hiddenByForm.current = hide;
  }, [viewport, mesh, hidden, revealedSketches, featureId, display, workspace]);
}

export function FormPanelHost() {
  const featureId = useFormStore((s) => s.featureId);
  const display = useFormStore((s) => s.display);
  const workspace = useMainStore((s) => s.workspace);
  const feature = useMainStore((s) => s.document?.features?.find((f) => f.id === featureId));
  useCageDisplay(featureId, display, workspace);
  if (!feature || workspace !== "Form") return null;
  const freeform = feature.inputs.type === "freeform";
  const finish = (
    <Button size="sm" onPress={() => formSession.exit()}>
      {freeform ? FREEFORM_TEXTS.finish : FORM_PANEL_TEXTS.finish}
    </Button>
  );
  return (
    <FloatingPanel
      key={feature.id}
      title={freeform ? FREEFORM_TEXTS.title(feature.name) : FORM_PANEL_TEXTS.title(feature.name)}
      label={freeform ? "Edit Freeform" : "Edit Form"}
      layoutKey={freeform ? "freeform" : "form"}
      testId="form-panel"
      mode={freeform ? "freeform" : "form"}
      footer={finish}
      onClose={() => formSession.exit()}
    >
      {freeform ? <FreeformPanelBody feature={feature} /> : <FormPanelBody feature={feature} />}
    </FloatingPanel>
  );
}
