// The camera commands of the navigation bar, provided by the viewport while
// its controller exists; without one (no WebGL) their buttons stay disabled.
import { implement } from "../registry/commands";
import { selectionState } from "../selection";
import type { ViewportController } from "./controller";

/** "Zoom in" moves to 0.7 of the distance; "Zoom out" undoes one step. */
export const ZOOM_STEP = 0.7;

export function provideNavigation(controller: ViewportController): () => void {
  const actions: Record<string, () => unknown> = {
    "view.fit": () => controller.fit(true),
    "view.fitSelection": () => controller.fitSelection(true),
    "view.lookAt": () => controller.lookAtSelection(true, selectionState().selection),
    "view.zoomIn": () => controller.zoomStep(ZOOM_STEP),
    "view.zoomOut": () => controller.zoomStep(1 / ZOOM_STEP),
    "view.previous": () => controller.previousView(),
    "view.orthographic": () => controller.toggleProjection(),
  };
  const stops = Object.entries(actions).map(([id, run]) => implement(id, run));
  return () => stops.forEach((stop) => stop());
}
