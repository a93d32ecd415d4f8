// The dimension value box over the viewport while the store holds a dimension input: centred
// on the draft's placement or the edited dimension's label, following the camera.

import { useMainStore } from "../store";
import { currentViewport, useFrameFollow } from "../viewport";
import { DimensionValueBox } from "./DimensionValueBox";
import { inputType, isDriven, targetKey } from "./dimensionInput";
import { sketchSession } from "./sketchSession";
import { useSketchStore } from "./store";

export function DimensionInputLayer() {
  // Its place follows the overlay's map and the sketch's view, which follow every change of the
  // store and every frame of the camera; its preview follows the document.
  const input = useSketchStore().dimInput;
  useMainStore((s) => s.document);
  useFrameFollow(currentViewport(), input !== null);
  if (!input) return null;
  const at = sketchSession.dimInputAt(input);
  if (!at) return null;
  return (
    <DimensionValueBox
      at={at}
      type={inputType(sketchSession.liveSketch(), input)}
      text={input.text}
      driven={isDriven(input)}
      target={targetKey(input)}
      preview={sketchSession.dimPreview(input)}
      onText={(text) => sketchSession.setDimText(text)}
      onDriven={(driven) => sketchSession.setDimDriven(driven)}
      onToggleRadial={() => sketchSession.toggleDimRadial()}
      onCommit={() => void sketchSession.commitDimInput()}
      onClose={() => sketchSession.closeDimInput()}
    />
  );
}
