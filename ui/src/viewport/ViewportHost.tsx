// The page element that holds one 3D viewport: it makes the controller on
// mount, feeds it the mesh and the graphics settings, and frees it on unmount.
// A machine without WebGL gets a message in the viewport and a page that
// otherwise works.
import { useEffect, useRef, useState } from "react";
import { useStore } from "zustand";
import type { QovrMesh } from "../mesh/qovr";
import { ViewportController, type RendererFactory } from "./controller";
import { graphicsStore } from "./graphicsSettings";
import type { NavigationOptions } from "./input";
import { isPlainMesh, plainMeshBody, type PlainMesh } from "./plainMesh";

export const VIEWPORT_UNAVAILABLE = "The 3D view is not available on this machine";

export interface ViewportHostProps {
  /** The bodies to show: a decoded mesh, or a plain demonstration mesh. */
  mesh: QovrMesh | PlainMesh | null;
  revision?: number;
  navigation?: Partial<NavigationOptions>;
  createRenderer?: RendererFactory;
  onController?: (controller: ViewportController | null) => void;
}

/** A plain mesh becomes one body; a decoded mesh passes through. */
export function viewportMesh(mesh: QovrMesh | PlainMesh | null): QovrMesh | null {
  if (!mesh) return null;
  if (isPlainMesh(mesh)) {
    const { body, dropped } = plainMeshBody(mesh);
    if (dropped > 0) console.warn(`viewport: ${dropped} triangles with missing vertices were left out`);
    return { version: 1, bodies: [body] };
  }
  return mesh as QovrMesh;
}

export function ViewportHost({
  mesh,
  revision,
  navigation,
  createRenderer,
  onController,
}: ViewportHostProps) {
  const hostRef = useRef<HTMLDivElement>(null);
  const [controller, setController] = useState<ViewportController | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const settings = useStore(graphicsStore(), (s) => s.settings);
  const report = useRef(onController);
  report.current = onController;

  useEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    let made: ViewportController;
    try {
      made = new ViewportController(host, { navigation, createRenderer });
    } catch (error) {
      setFailure(`${VIEWPORT_UNAVAILABLE}: ${error instanceof Error ? error.message : String(error)}`);
      return;
    }
    graphicsStore().getState().setMachine(made.softwareRenderer());
    setController(made);
    report.current?.(made);
    // The theme lives in the root element's class; follow it.
    const root = host.ownerDocument.documentElement;
    const themeWatch = new MutationObserver(() => made.refreshTheme());
    themeWatch.observe(root, { attributes: true, attributeFilter: ["class"] });
    return () => {
      themeWatch.disconnect();
      report.current?.(null);
      made.dispose();
      setController(null);
    };
    // The controller lives as long as the element; navigation options are read once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    controller?.setGraphics(settings);
  }, [controller, settings]);

  useEffect(() => {
    if (!controller) return;
    const shown = viewportMesh(mesh);
    controller.setMesh(shown ?? { version: 1, bodies: [] }, { revision });
  }, [controller, mesh, revision]);

  return (
    <div ref={hostRef} className="viewport" data-testid="viewport" style={{ position: "absolute", inset: 0 }}>
      {failure && (
        <div role="status" className="viewport-unavailable">
          {failure}
        </div>
      )}
    </div>
  );
}
