// The sketcher's chunk (see sketcher.ts): the session with its tools, and the layer it draws
// over the viewport: the overlay, the dimension value box, the Create Sketch and status panels
// and the modify tools' boxes.
import { extendTestHook } from "../registry/testHook";
import { DimensionInputLayer } from "./DimensionInputLayer";
import { ModifyTools } from "./modify/ModifyTools";
import { SketchOverlay } from "./SketchOverlay";
import { CreateSketchPanel, SketchStatusPanel } from "./SketchPanels";
import { sketchSession } from "./sketchSession";

export { sketchSession };

export function SketchLayer() {
  return (
    <>
      <SketchOverlay />
      <DimensionInputLayer />
      <CreateSketchPanel />
      <SketchStatusPanel />
      <ModifyTools />
    </>
  );
}

extendTestHook({ sketchSession });
