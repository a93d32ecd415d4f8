// Puts the 3D viewport into the frame's viewport slot.
import { fillSlot } from "../frame/slots";
import { ViewportPanel } from "./ViewportPanel";

let installed = false;

export function installViewport(): void {
  if (installed) return;
  installed = true;
  fillSlot("viewport", ViewportPanel);
}
