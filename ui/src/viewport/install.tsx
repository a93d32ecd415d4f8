// Puts the 3D viewport into the frame's viewport slot, keeps the backend told
// of the tessellation setting, and links the viewport to each backend session.
import { extendTestHook } from "../registry/testHook";
import { fillSlot } from "../registry/slots";
import { registerSessionService } from "../session";
import { graphicsStore } from "./graphicsSettings";
import { useSceneLayerStore } from "./layers/layerStore";
import { syncTessellation } from "./tessellation";
import { chunk, fromChunk, lazyComponent, LoadingBody } from "../ui/lazy";
import { useEffect, useState } from "react";
import { afterStartup } from "../registry/startup";
import { installViewportLinks } from "./backendLinks";
import { fillViewPorts } from "./viewPorts";

// The panel, its controller and the renderer are a chunk of their own, asked for once the page's
// start-up has ended (the session's answers and the start-up documents came first: making the
// renderer holds the page's one thread for a while), or VIEWPORT_WAIT_MS after the frame was
// first drawn should the start-up take longer. Until then the region shows the chunk's spinner.
export const VIEWPORT_WAIT_MS = 2000;

const panel = chunk("the viewport", () => import("./ViewportPanel"));
const placeholder = (failure: string | null) => (
  <div className="flex h-full w-full items-center justify-center">
    <LoadingBody what={panel.what} failure={failure} />
  </div>
);
const LoadedPanel = lazyComponent(
  fromChunk(panel, (m) => m.ViewportPanel),
  { placeholder: (_props, { failure }) => placeholder(failure) },
);

let mayStart = false;

function ViewportPanel() {
  const [started, setStarted] = useState(mayStart);
  useEffect(() => {
    if (started) return;
    const start = () => {
      mayStart = true;
      setStarted(true);
    };
    const cancel = afterStartup(start);
    const cap = setTimeout(start, VIEWPORT_WAIT_MS);
    return () => {
      cancel();
      clearTimeout(cap);
    };
  }, [started]);
  return started ? <LoadedPanel /> : placeholder(null);
}
let installed = false;

export function installViewport(): void {
  if (installed) return;
  installed = true;
  fillSlot("viewport", ViewportPanel);
  registerSessionService("tessellation", (session) => syncTessellation(session.client, graphicsStore()));
  extendTestHook({ sceneLayers: useSceneLayerStore });
  installViewportLinks();
  fillViewPorts();
}
