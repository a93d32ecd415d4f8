// Round markers over the viewport at each instance of a pattern preview;
// clicking one removes or skips that instance. They are placed again on every
// viewport render through the view the viewport gives here.

import { useEffect, useReducer } from "react";
import { createPortal } from "react-dom";
import { create } from "zustand";
import { Button } from "../ui/Button";
import { Tip } from "../ui/Tooltip";
import type { MarkerSet } from "./logic";

/** How the viewport projects points and tells about its renders. */
export interface MarkerView {
  project(point: readonly number[]): { x: number; y: number } | null;
  onRender(listener: () => void): () => void;
}

export const MARKER_TOOLTIP_DELAY = 400;
const VIEWPORT_REGION = "viewport-region";

export const useMarkerView = create<{ view: MarkerView | null }>()(() => ({ view: null }));

/** The viewport sets its view while it is shown; the answer takes it back. */
export function setMarkerView(view: MarkerView): () => void {
  useMarkerView.setState({ view });
  return () => {
    if (useMarkerView.getState().view === view) useMarkerView.setState({ view: null });
  };
}

export function InstanceMarkers({ set, onToggle }: { set: MarkerSet; onToggle: (index: number) => void }) {
  const view = useMarkerView((s) => s.view);
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  useEffect(() => view?.onRender(rerender), [view]);
  const region = typeof document === "undefined" ? null : document.getElementById(VIEWPORT_REGION);
  if (!view || !region) return null;
  return createPortal(
    <div className="pointer-events-none absolute inset-0 z-20" data-testid="instance-markers">
      {set.markers.map((marker) => {
        const at = view.project(marker.point);
        if (!at) return null;
        return (
          <div
            key={marker.index}
            className="pointer-events-auto absolute -translate-1/2"
            style={{ left: at.x, top: at.y }}
          >
            <Tip tip={marker.tooltip} delay={MARKER_TOOLTIP_DELAY}>
              <Button
                round
                size="sq-xs"
                intent={marker.pressed ? "danger" : "secondary"}
                aria-label={marker.label}
                aria-pressed={marker.pressed}
                onPress={() => onToggle(marker.index)}
              >
                {marker.index}
              </Button>
            </Tip>
          </div>
        );
      })}
    </div>,
    region,
  );
}
