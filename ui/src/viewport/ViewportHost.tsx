// The page element that holds one 3D viewport: it makes the controller on
// mount, feeds it the mesh and the graphics settings, and frees it on unmount.
// A machine without WebGL gets a message in the viewport and a page that
// otherwise works.
import { errorText } from "../base/errors";
import { useEffect, useRef } from "react";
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
  const controllerRef = useRef<ViewportController | null>(null);
  const settings = useStore(graphicsStore(), (s) => s.settings);
  const report = useRef(onController);
  useEffect(() => {
    report.current = onController;
  });

  // Declared first, so the controller exists when the effects below first run.
  useEffect(() => {
    const host = hostRef.current;
    if (!host) return;
    let made: ViewportController;
    try {
      made = new ViewportController(host, { navigation, createRenderer });
    } catch (error) {
      const note = host.ownerDocument.createElement("div");
      note.setAttribute("role", "status");
      note.className = "viewport-unavailable";
      note.textContent = `${VIEWPORT_UNAVAILABLE}: ${errorText(error)}`;
      host.appendChild(note);
      return () => note.remove();
    }
    controllerRef.current = made;
    graphicsStore().getState().setMachine(made.softwareRenderer());
    report.current?.(made);
    // The theme lives in the root element's class; follow it.
    const root = host.ownerDocument.documentElement;
    const themeWatch = new MutationObserver(() => made.refreshTheme());
    themeWatch.observe(root, { attributes: true, attributeFilter: ["class"] });
    return () => {
      themeWatch.disconnect();
      report.current?.(null);
      controllerRef.current = null;
      made.dispose();
    };
    // The controller lives as long as the element; navigation options are read once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    controllerRef.current?.setGraphics(settings);
  }, [settings]);

  useEffect(() => {
    const shown = viewportMesh(mesh);
    controllerRef.current?.setMesh(shown ?? { version: 1, bodies: [] }, { revision });
  }, [mesh, revision]);

  return (
    <div
      ref={hostRef}
      className="viewport"
      data-testid="viewport"
      style={{ position: "absolute", inset: 0 }}
    />
  );
}
