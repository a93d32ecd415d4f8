// Round markers over the viewport at each instance of a pattern preview;
// clicking one removes or skips that instance. They are placed again within
// every frame the viewport draws, through the view the viewport lends its port.

import { createPortal } from "react-dom";
import { Button } from "../ui/Button";
import { Tip } from "../ui/Tooltip";
import { markerView } from "../registry/ports";
import { useFrameFollow } from "../viewport";
import type { MarkerSet } from "./logic";

export const MARKER_TOOLTIP_DELAY = 400;
const VIEWPORT_REGION = "viewport-region";

export function InstanceMarkers({ set, onToggle }: { set: MarkerSet; onToggle: (index: number) => void }) {
  const view = markerView.use();
  useFrameFollow(view);
  const region = typeof document === "undefined" ? null : document.getElementById(VIEWPORT_REGION);
  if (!view || !region) return null;
  // The view projects to the page; the markers stand in the region.
  const origin = region.getBoundingClientRect();
  return createPortal(
    <div className="pointer-events-none absolute inset-0 z-20" data-testid="instance-markers">
      {set.markers.map((marker) => {
        const at = view.project(marker.point);
        if (!at) return null;
        return (
          <div
            key={marker.index}
            className="pointer-events-auto absolute -translate-1/2"
            style={{ left: at.x - origin.left, top: at.y - origin.top }}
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
