// What the viewport lends the rest of the page through its ports: a PNG of the
// view (Export View) and the projection the feature dialog's markers follow.
// Both are filled once at install and reach whichever viewport is current, so
// they work from the moment a viewport is shown and say "none" before.
import { markerView, viewCapture, type MarkerView } from "../registry/ports";
import { currentViewport, watchCurrentViewport } from "./current";

export async function captureView(): Promise<Uint8Array | null> {
  const viewport = currentViewport();
  if (!viewport) return null;
  const blob = await viewport.screenshot();
  return new Uint8Array(await blob.arrayBuffer());
}

/** Follows the current viewport: a listener hears the renders of each viewport shown, and a change of viewport. */
export const currentMarkerView: MarkerView = {
  project: (point) => currentViewport()?.project([...point]) ?? null,
  onRender(listener) {
    let stop = currentViewport()?.onRender(listener) ?? null;
    const unwatch = watchCurrentViewport((viewport) => {
      stop?.();
      stop = viewport?.onRender(listener) ?? null;
      listener();
    });
    return () => {
      stop?.();
      unwatch();
    };
  },
};

export function fillViewPorts(): () => void {
  const stops = [viewCapture.fill(captureView), markerView.fill(currentMarkerView)];
  return () => stops.forEach((stop) => stop());
}
