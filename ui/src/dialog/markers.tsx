// Round markers over the viewport at each instance of a pattern preview;
// clicking one removes or skips that instance. They are placed again on every
// viewport render through the view the viewport lends its port.

import { useEffect, useReducer } from "react";
import { createPortal } from "react-dom";
import { Button } from "../ui/Button";
import { Tip } from "../ui/Tooltip";
import { markerView } from "../registry/ports";
import type { MarkerSet } from "./logic";

export const MARKER_TOOLTIP_DELAY = 400;
const VIEWPORT_REGION = "viewport-region";

export function InstanceMarkers({ set, onToggle }: { set: MarkerSet; onToggle: (index: number) => void }) {
  const view = markerView.use();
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
