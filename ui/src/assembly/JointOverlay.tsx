// The joint markers over the viewport (Assembly workspace only), redrawn on
// every render: a symbol per joint at its frame's origin with its axis and X
// lines and its label; the A and B markers of the joint dialog's origins; and,
// in drag mode, the pointer gestures that drag components through their joints.
import { useEffect, useMemo } from "react";
import { type InputRole, useCurrentViewport, useFrameFollow } from "../viewport";
import { mainState, useMainStore } from "../store";
import { assemblySession } from "./assemblySession";
import { assemblyState, useAssemblyStore } from "./assemblyStore";
import type { DraftOrigin } from "./jointDraft";
import { entityFrame, type Frame } from "./jointFrames";
import { markerModels, type MarkerModel } from "./jointMarkers";
import { add, type Vec3 } from "./matrix";

const LINE_PX = 34;

type Project = (p: Vec3) => { x: number; y: number; behind: boolean };

/** Where a line along a world direction ends: 34 px from the projected origin. */
function lineEnd(project: Project, origin: Vec3, direction: Vec3): { x: number; y: number } {
  const o = project(origin);
  const p = project(add(origin, direction));
  const length = Math.hypot(p.x - o.x, p.y - o.y);
  if (length < 1e-9) return o;
  return { x: o.x + ((p.x - o.x) / length) * LINE_PX, y: o.y + ((p.y - o.y) / length) * LINE_PX };
}

function Symbol({ type }: { type: string }) {
  if (type === "revolute") return <circle r={9} className="asm-symbol" fill="none" />;
  if (type === "slider")
    return <rect x={-7} y={-4} width={14} height={8} className="asm-symbol" fill="none" />;
  if (type === "rigid")
    return <rect x={-5} y={-5} width={10} height={10} className="asm-symbol" fill="none" />;
  return null;
}

function Marker({ model, project }: { model: MarkerModel; project: Project }) {
  const at = project(model.frame.origin);
  if (at.behind) return null;
  const z = lineEnd(project, model.frame.origin, model.frame.z);
  const x = lineEnd(project, model.frame.origin, model.frame.x);
  const select = () => assemblyState().set({ selectedJoint: model.id });
  return (
    <g
      data-joint={model.id}
      className={model.classes.join(" ")}
      style={{ pointerEvents: "auto", cursor: "pointer" }}
      onClick={select}
      onDoubleClick={() => assemblySession().joints.edit(model.id)}
      onContextMenu={(event) => {
        event.preventDefault();
        select();
        assemblyState().set({ jointMenu: { x: event.clientX, y: event.clientY, jointId: model.id } });
      }}
    >
      <line x1={at.x} y1={at.y} x2={z.x} y2={z.y} className="asm-axis" />
      <line x1={at.x} y1={at.y} x2={x.x} y2={x.y} className="asm-x" />
      <g transform={"translate(" + at.x + "," + at.y + ")"}>
        <circle r={12} className="asm-hit" fill="transparent" />
        <Symbol type={model.type} />
        <circle r={3} className="asm-dot" />
        <text x={12} y={-10} className="asm-label">
          {model.label}
        </text>
      </g>
    </g>
  );
}

/** The frame of a picked origin, where its body is shown. */
function originFrame(origin: DraftOrigin | null): Frame | null {
  if (!origin || origin.stored) return null;
  const body = (mainState().qovr?.bodies ?? []).find((b) => b.meta.id === origin.bodyId);
  return body ? entityFrame(body, origin.kind, origin.name) : null;
}

function OriginMarker({ label, frame, project }: { label: string; frame: Frame; project: Project }) {
  const at = project(frame.origin);
  if (at.behind) return null;
  const z = lineEnd(project, frame.origin, frame.z);
  return (
    <g data-origin-marker={label} className="asm-origin">
      <line x1={at.x} y1={at.y} x2={z.x} y2={z.y} className="asm-axis" />
      <circle cx={at.x} cy={at.y} r={6} className="asm-symbol" fill="none" />
      <text x={at.x + 8} y={at.y - 8} className="asm-label">
        {label}
      </text>
    </g>
  );
}

/** In drag mode the canvas takes primary presses for dragging, with the "grab" cursor; answers the undo. */
function armDragging(viewport: InputRole): () => void {
  const canvas = viewport.canvas;
  const drag = assemblySession().drag;
  const cursor = canvas.style.cursor;
  canvas.style.cursor = "grab";
  viewport.toolActive = true;
  let pointer: number | null = null;
  const down = (event: PointerEvent) => {
    if (drag.active) {
      // A second pointer during a gesture cancels it.
      drag.cancel();
      pointer = null;
      event.stopPropagation();
      return;
    }
    if (event.button !== 0 || assemblyState().dialog !== null) return;
    if (!drag.begin(event.clientX, event.clientY)) return;
    pointer = event.pointerId;
    event.stopPropagation();
    event.preventDefault();
  };
  const move = (event: PointerEvent) => {
    if (event.pointerId === pointer && drag.active) drag.move(event.clientX, event.clientY);
  };
  const up = (event: PointerEvent) => {
    if (event.pointerId !== pointer) return;
    pointer = null;
    if (drag.active) void drag.end();
  };
  const key = (event: KeyboardEvent) => {
    if (event.key === "Escape" && drag.active) {
      drag.cancel();
      pointer = null;
    }
  };
  canvas.addEventListener("pointerdown", down, { capture: true });
  window.addEventListener("pointermove", move);
  window.addEventListener("pointerup", up);
  window.addEventListener("pointercancel", up);
  window.addEventListener("keydown", key);
  return () => {
    canvas.removeEventListener("pointerdown", down, { capture: true });
    window.removeEventListener("pointermove", move);
    window.removeEventListener("pointerup", up);
    window.removeEventListener("pointercancel", up);
    window.removeEventListener("keydown", key);
    canvas.style.cursor = cursor;
    viewport.toolActive = false;
    drag.cancel();
  };
}

export function JointOverlay() {
  const workspace = useMainStore((s) => s.workspace);
  const doc = useMainStore((s) => s.document);
  const { status, preview, selectedJoint, dragMode, dialog } = useAssemblyStore();
  const viewport = useCurrentViewport();
  const inAssembly = workspace === "Assembly";
  const dragging = inAssembly && dragMode;
  useEffect(() => (viewport && dragging ? armDragging(viewport) : undefined), [viewport, dragging]);
  const markers = useMemo(
    () => (inAssembly ? markerModels(doc, status, preview, selectedJoint) : []),
    [inAssembly, doc, status, preview, selectedJoint],
  );
  const a = dialog ? originFrame(dialog.draft.a) : null;
  const b = dialog ? originFrame(dialog.draft.b) : null;
  const drawn = markers.length > 0 || a !== null || b !== null;
  useFrameFollow(viewport, drawn);
  if (!inAssembly || !viewport) return null;
  const projector = viewport.screenProjector();
  const project: Project = (p) => projector.project(p);
  return (
    <svg
      aria-label="Joint markers"
      data-assembly-overlay
      className={"pointer-events-none absolute inset-0 z-10 size-full" + (dragMode ? " drag" : "")}
      width={projector.width}
      height={projector.height}
    >
      {markers.map((m) => (
        <Marker key={m.id} model={m} project={project} />
      ))}
      {a ? <OriginMarker label="A" frame={a} project={project} /> : null}
      {b ? <OriginMarker label="B" frame={b} project={project} /> : null}
    </svg>
  );
}
