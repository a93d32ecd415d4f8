// The exploded view's trails over the viewport: each a polyline of its points
// projected at every render, while the Assembly workspace shows them.
import { useMainStore } from "../store";
import { useCurrentViewport, useFrameFollow } from "../viewport";
import { useAssemblyPanelStore } from "./panelStore";

export function TrailsOverlay() {
  const trails = useAssemblyPanelStore((s) => s.trails);
  const shown = useMainStore((s) => s.workspace === "Assembly");
  const viewport = useCurrentViewport();
  const drawn = shown && trails.length > 0;
  useFrameFollow(viewport, drawn);
  if (!viewport || !drawn) return null;
  const projector = viewport.screenProjector();
  return (
    <svg
      aria-label="Explode trails"
      data-explode-trails
      className="pointer-events-none absolute inset-0 z-10 size-full"
      width={projector.width}
      height={projector.height}
    >
      {trails.map((trail, index) => {
        const points = trail.map((p) => projector.project(p));
        if (points.some((p) => p.behind)) return null;
        return (
          <polyline
            key={index}
            points={points.map((p) => p.x.toFixed(1) + "," + p.y.toFixed(1)).join(" ")}
            fill="none"
            stroke="var(--q-signal)"
            strokeWidth={1.5}
            strokeDasharray="4 3"
          />
        );
      })}
    </svg>
  );
}
