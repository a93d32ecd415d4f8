// Puts the 3D viewport into the frame's viewport slot, keeps the backend told
// of the tessellation setting, and links the viewport to each backend session.
import { extendTestHook } from "../registry/testHook";
import { fillSlot } from "../registry/slots";
import { registerSessionService } from "../session/services";
import { graphicsStore } from "./graphicsSettings";
import { useSceneLayerStore } from "./layers/layerStore";
import { syncTessellation } from "./tessellation";
import { chunk, fromChunk, lazyComponent, LoadingBody } from "../ui/lazy";

// The panel, its controller and the renderer are a chunk of their own, asked for as the frame is
// first drawn: the frame paints without waiting for them.
const panel = chunk("the viewport", () => import("./ViewportPanel"));
const ViewportPanel = lazyComponent(
  fromChunk(panel, (m) => m.ViewportPanel),
  {
    placeholder: (_props, { failure }) => (
      <div className="flex h-full w-full items-center justify-center">
        <LoadingBody what={panel.what} failure={failure} />
      </div>
    ),
  },
);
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
