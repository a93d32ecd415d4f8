// The calibration picks over the viewport: while the Canvas dialog is picking,
// the next primary clicks on the view are the dialog's (a layer over the canvas
// takes them from the viewport), met with the plane and turned into image
// pixels; the picks show as circles with a cross and a line between two.

import type { PointerEvent } from "react";
import { currentViewport, useFrameFollow } from "../viewport";
import { planeToPixel, planeToWorld, pixelToPlane, rayOnPlane, type Vec2, type Vec3 } from "./canvasRules";
import { canvasState, useCanvasStore, type CanvasDraft } from "./canvasStore";

const placementOf = (draft: CanvasDraft) => ({
  anchor: draft.inputs.anchor,
  position: draft.inputs.position,
  scale: draft.scale,
  rotation: draft.rotation,
  flip: draft.inputs.flip,
});

/** Where the picks stand in the viewport's region under the camera of the last frame. */
function screenPoints(draft: CanvasDraft | null): { x: number; y: number }[] {
  const frame = draft?.frame;
  if (!draft || !frame || draft.picks.length === 0) return [];
  const viewport = currentViewport();
  const host = document.getElementById("viewport-region")?.getBoundingClientRect();
  if (!viewport || !host) return [];
  return draft.picks.map((pixel) => {
    const p = viewport.project(planeToWorld(frame, pixelToPlane(placementOf(draft), pixel)) as number[]);
    return { x: p.x - host.left, y: p.y - host.top };
  });
}

export function CanvasMarkers() {
  const draft = useCanvasStore((s) => s.draft);
  // The picks follow the camera frame by frame while shown.
  useFrameFollow(currentViewport(), !!draft?.frame && draft.picks.length > 0);
  const points = screenPoints(draft);
  const take = (event: PointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    const now = canvasState().draft;
    const viewport = currentViewport();
    if (!now?.frame || !viewport) return;
    const ray = viewport.rayAt(event.clientX, event.clientY);
    const origin: Vec3 = [ray.origin.x, ray.origin.y, ray.origin.z];
    const direction: Vec3 = [ray.direction.x, ray.direction.y, ray.direction.z];
    const onPlane = rayOnPlane(now.frame, origin, direction);
    if (!onPlane) return;
    const pixel: Vec2 = planeToPixel(placementOf(now), onPlane);
    const picks = [...now.picks, pixel];
    canvasState().set({ draft: { ...now, picks, picking: picks.length < 2 } });
  };
  if (!draft) return null;
  return (
    <>
      {draft.picking ? (
        <div
          data-testid="canvas-pick-layer"
          className="absolute inset-0 z-10 cursor-crosshair"
          onPointerDown={(e) => take(e)}
        />
      ) : null}
      {points.length > 0 ? (
        <svg data-testid="canvas-markers" className="pointer-events-none absolute inset-0 z-10 h-full w-full">
          {points.length === 2 ? (
            <line
              className="canvas-marker-line"
              x1={points[0].x}
              y1={points[0].y}
              x2={points[1].x}
              y2={points[1].y}
              stroke="var(--color-action, #4f8cff)"
              strokeWidth={1.5}
            />
          ) : null}
          {points.map((p, i) => (
            <g key={i} stroke="var(--color-action, #4f8cff)" strokeWidth={1.5} fill="none">
              <circle cx={p.x} cy={p.y} r={6} />
              <line x1={p.x - 5} y1={p.y} x2={p.x + 5} y2={p.y} />
              <line x1={p.x} y1={p.y - 5} x2={p.x} y2={p.y + 5} />
            </g>
          ))}
        </svg>
      ) : null}
    </>
  );
}
