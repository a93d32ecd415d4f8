// What the Print workspace draws over the viewport while a job exists: the
// plate tabs with "Add plate", the build checks' warning box, and the gizmo of
// the selected part (an SVG layer redrawn after every frame).
import { useEffect, useRef } from "react";
import { useMainStore } from "../store";
import { useCurrentViewport, useFrameFollow } from "../viewport";
import { dragged, gizmoShape, AXES, type AxisHandle, type GizmoDrag, type GizmoShape } from "./gizmoModel";
import { dropped } from "./partActions";
import { boxOf, type PlacedPart } from "./plateModel";
import { printSession } from "./printSession";
import { printState, usePrintStore } from "./printStore";
import { PRINT_TEXTS } from "./printTexts";
import { syncPrint } from "./printSync";
import { usePlateView } from "./usePlateView";

function Gizmo({
  part,
  shape,
  onStart,
}: {
  part: PlacedPart;
  shape: GizmoShape;
  onStart(drag: GizmoDrag): void;
}) {
  const label = usePrintStore((s) => s.dragLabel);
  const begin = (kind: GizmoDrag["kind"], handle: AxisHandle) => (event: React.PointerEvent) => {
    if (event.button !== 0) return;
    event.preventDefault();
    event.stopPropagation();
    onStart({
      kind,
      handle,
      start: { x: event.clientX, y: event.clientY },
      screen: shape.screen,
      centre: shape.centre,
      matrix: part.matrix,
    });
  };
  return (
    <g data-gizmo={part.id}>
      {shape.axes.map((h) => (
        <g key={"ring" + h.axis} className={"am-axis-" + AXES[h.axis].toLowerCase()}>
          <polyline
            points={h.ring.map((p) => p.x + "," + p.y).join(" ")}
            className="am-ring"
            fill="none"
            style={{ pointerEvents: "stroke" }}
            onPointerDown={begin("rotate", h)}
          >
            <title>{PRINT_TEXTS.rotateTitle(AXES[h.axis])}</title>
          </polyline>
        </g>
      ))}
      {shape.axes.map((h) => (
        <g
          key={"move" + h.axis}
          className={"am-axis-" + AXES[h.axis].toLowerCase()}
          style={{ pointerEvents: "auto", cursor: "grab" }}
          onPointerDown={begin("move", h)}
        >
          <title>{PRINT_TEXTS.moveTitle(AXES[h.axis])}</title>
          <line x1={shape.screen.x} y1={shape.screen.y} x2={h.tip.x} y2={h.tip.y} className="am-handle" />
          <circle cx={h.tip.x} cy={h.tip.y} r={7} className="am-tip" />
          <text x={h.tip.x} y={h.tip.y + 3.5} textAnchor="middle" className="am-letter">
            {AXES[h.axis]}
          </text>
        </g>
      ))}
      <circle cx={shape.screen.x} cy={shape.screen.y} r={4} className="am-centre" />
      {label ? (
        <text x={shape.screen.x + 12} y={shape.screen.y - 12} className="am-label">
          {label}
        </text>
      ) : null}
    </g>
  );
}

/** A drag runs on the window until release (stored) or Escape (dropped). */
function useGizmoDrag(): (drag: GizmoDrag, part: PlacedPart) => void {
  const stop = useRef<(() => void) | null>(null);
  useEffect(() => () => stop.current?.(), []);
  return (drag, part) => {
    stop.current?.();
    const move = (event: PointerEvent) => {
      const next = dragged(drag, { x: event.clientX, y: event.clientY }, event.shiftKey);
      printState().set({ draft: { partId: part.id, matrix: next.matrix }, dragLabel: next.label });
    };
    const end = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("keydown", key, true);
      stop.current = null;
    };
    const up = () => {
      end();
      const draft = printState().draft;
      if (draft && draft.partId === part.id) {
        const matrix =
          drag.kind === "rotate" ? dropped(draft.matrix, (m) => boxOf(part.bodies, m)) : draft.matrix;
        void printSession()
          .storeMatrix(part.id, matrix)
          .finally(() => printState().set({ draft: null, dragLabel: null }));
      } else printState().set({ draft: null, dragLabel: null });
    };
    const key = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      end();
      printState().set({ draft: null, dragLabel: null });
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("keydown", key, true);
    stop.current = end;
  };
}

export function PrintOverlay() {
  const inPrint = useMainStore((s) => s.workspace === "Print" && s.document !== null);
  const view = usePlateView();
  const partId = usePrintStore((s) => s.partId);
  const layFlat = usePrintStore((s) => s.layFlat);
  const viewport = useCurrentViewport();
  const start = useGizmoDrag();
  // A viewport made after the plate was set up shows it too.
  useEffect(() => {
    if (viewport) syncPrint();
  }, [viewport]);
  const part = inPrint && !layFlat ? (view.placed.find((p) => p.id === partId) ?? null) : null;
  const following = part !== null;
  useFrameFollow(viewport, following);
  if (!inPrint || !view.job) return null;
  const { job, plate } = view;
  const projector = viewport && part ? viewport.screenProjector() : null;
  const shape = projector && part ? gizmoShape(part, projector) : null;
  return (
    <>
      <div className="absolute top-2 left-2 z-20 flex items-center gap-1" role="tablist" aria-label="Plates">
        {job.plates.map((p) => (
          <button
            key={p.id}
            type="button"
            role="tab"
            aria-selected={p.id === plate?.id}
            className={
              "zorvi-caption rounded-control border border-control px-2 py-0.5 " +
              (p.id === plate?.id ? "bg-selected text-on-selected" : "bg-surface text-fg")
            }
            onClick={() => printState().set({ plateId: p.id, partId: null })}
          >
            {p.name ?? p.id}
          </button>
        ))}
        <button
          type="button"
          title={PRINT_TEXTS.addPlateTip}
          className="zorvi-caption rounded-control border border-control bg-surface px-2 py-0.5 text-fg"
          onClick={() => void printSession().addPlate(job)}
        >
          {PRINT_TEXTS.addPlate}
        </button>
      </div>
      {view.problems.length > 0 ? (
        <div
          role="alert"
          aria-label="Build checks"
          className="absolute top-10 left-2 z-20 max-w-md rounded-control bg-surface p-2 shadow-overlay"
        >
          {view.problems.map((p, i) => (
            <p key={i} className="zorvi-caption text-warn">
              {p.message}
            </p>
          ))}
        </div>
      ) : null}
      {projector && part && shape ? (
        <svg
          aria-label="Placement gizmo"
          className="am-overlay pointer-events-none absolute inset-0 z-10 size-full"
          width={projector.width}
          height={projector.height}
        >
          <Gizmo part={part} shape={shape} onStart={(drag) => start(drag, part)} />
        </svg>
      ) : null}
    </>
  );
}
