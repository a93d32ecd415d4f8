// The cage gizmo over the viewport: handles along the component axes and the
// faces' normal from the selection's centre; dragging one previews the edit,
// releasing applies it. Redrawn after every rendered frame.

import { useRef } from "react";
import type { Vec3 } from "../base/vec3";
import { useMainStore } from "../store";
import { useCurrentViewport, useFrameFollow } from "../viewport";
import { formSession } from "./formSession";
import { useFormStore } from "./formStore";
import {
  dragLabel,
  dragValue,
  gizmoCentre,
  handleAxes,
  screenHandles,
  travel,
  type ScreenHandle,
} from "./gizmo";

export function FormGizmo() {
  const viewport = useCurrentViewport();
  const state = useFormStore();
  const workspace = useMainStore((s) => s.workspace);
  const shown =
    viewport !== null && state.featureId !== null && workspace === "Form" && state.tool === "select";
  useFrameFollow(viewport, shown);
  const start = useRef<{ x: number; y: number; handle: ScreenHandle } | null>(null);
  if (!shown || !viewport) return null;
  const selection = formSession.selection();
  if (!selection || selection.vertexSet.length === 0) return null;
  const matrix = formSession.cageBody()?.meta.cage_transform as number[] | undefined;
  const centre = gizmoCentre(selection, state.drag?.translate ?? null, matrix);
  if (!centre) return null;
  const screen = viewport.screenProjector();
  const placed = screenHandles(centre, handleAxes(selection.normal), matrix, (p: Vec3) => screen.project(p));
  if (!placed) return null;
  const mode = formSession.gizmoMode();
  const local = (e: React.PointerEvent) => {
    const box = viewport.canvas.getBoundingClientRect();
    return { x: e.clientX - box.left, y: e.clientY - box.top };
  };
  return (
    <svg
      className="form-overlay"
      data-testid="form-overlay"
      data-mode={mode}
      style={{
        position: "absolute",
        inset: 0,
        width: "100%",
        height: "100%",
        pointerEvents: "none",
        zIndex: 16,
      }}
    >
      {placed.handles.map((h) => (
        <g
          key={h.handle}
          className={"form-handle h-" + h.handle + (state.drag?.handle === h.handle ? " active" : "")}
          style={{ pointerEvents: "auto", cursor: "grab" }}
          onPointerDown={(e) => {
            if (e.button !== 0) return;
            e.currentTarget.setPointerCapture(e.pointerId);
            start.current = { ...local(e), handle: h };
            formSession.drag(h.handle, dragValue(mode, 0, h.pxPerMm));
          }}
          onPointerMove={(e) => {
            const s = start.current;
            if (!s) return;
            const u = travel(s, local(e), s.handle.dir);
            formSession.drag(s.handle.handle, dragValue(mode, u, s.handle.pxPerMm));
          }}
          onPointerUp={() => {
            if (!start.current) return;
            start.current = null;
            void formSession.endDrag();
          }}
        >
          <line x1={placed.centre.x} y1={placed.centre.y} x2={h.tip.x} y2={h.tip.y} />
          <circle cx={h.tip.x} cy={h.tip.y} r={7} />
          <text x={h.tip.x + 9} y={h.tip.y + 4}>
            {h.handle === "n" ? "N" : h.handle.toUpperCase()}
          </text>
        </g>
      ))}
      <circle className="form-centre" cx={placed.centre.x} cy={placed.centre.y} r={4} />
      {state.drag ? (
        <text className="form-drag-label" x={placed.centre.x + 12} y={placed.centre.y - 12}>
          {dragLabel(mode, state.drag.distance)}
        </text>
      ) : null}
    </svg>
  );
}
