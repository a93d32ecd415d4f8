// The working parts of one viewport, as the controller wires them; each role answers
// its requests by handing them to these.
import type { ViewContext } from "../bodyView";
import type { CameraActions } from "../cameraActions";
import type { CameraRig } from "../cameraRig";
import type { FrameTiming, RenderLoop } from "../renderLoop";
import type { SceneLayers } from "../layers/sceneLayers";
import type { Shading } from "../materials";
import type { SceneBodies } from "../sceneBodies";
import type { SceneLooks } from "../sceneLooks";
import type { ScenePicker } from "../scenePicker";
import type { ViewportCanvas } from "../viewportCanvas";
import type { ViewportInput } from "../viewportInput";

export interface ControllerParts {
  readonly view: ViewportCanvas;
  readonly ctx: ViewContext;
  readonly timing: FrameTiming;
  readonly loop: RenderLoop;
  readonly bodies: SceneBodies;
  readonly layers: SceneLayers;
  readonly looks: SceneLooks;
  readonly picker: ScenePicker;
  readonly camera: CameraActions;
  readonly rig: CameraRig;
  readonly input: ViewportInput;
  readonly shading: Shading;
  readonly canvas: HTMLCanvasElement;
  /** Fits the drawing buffer to the host again. */
  resize(): void;
}
