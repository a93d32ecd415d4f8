// Puts the 3D viewport into the frame's viewport slot, keeps the backend told
// of the tessellation setting, and links the viewport to each backend session.
import { extendTestHook } from "../registry/testHook";
import { fillSlot } from "../registry/slots";
import { registerSessionService } from "../session/services";
import { graphicsStore } from "./graphicsSettings";
import { useSceneLayerStore } from "./layers/layerStore";
import { syncTessellation } from "./tessellation";
import { ViewportPanel } from "./ViewportPanel";
import { installViewportLinks } from "./backendLinks";

let installed = false;

export function installViewport(): void {
  if (installed) return;
  installed = true;
  fillSlot("viewport", ViewportPanel);
  registerSessionService("tessellation", (session) => syncTessellation(session.client, graphicsStore()));
  extendTestHook({ sceneLayers: useSceneLayerStore });
  installViewportLinks();
}
