// The section cut's drag handle: an arrow over the canvas, redrawn after each
// frame, that moves the cut along its axis. Escape during a drag puts the cut
// back where the drag began before any other Escape handler sees the key.
import { useEffect, useRef, useState } from "react";
import { Vector3 } from "three";
import type { ViewportController } from "./controller";
import type { Vec3 } from "../base/vec3";
import { followFrames } from "./frameFollow";
import { sectionPlane, useSectionStore, type SectionCut, type SectionPlane } from "./sectionStore";
import { draggedOffset, handleFrame, handleSpan, type HandleFrame } from "./sectionControls";

const ARROW_PX = 64;

interface Drawn {
  anchor: { x: number; y: number };
  frame: HandleFrame;
}

interface Drag {
  pointer: number;
  start: { x: number; y: number };
  offset: number;
  frame: HandleFrame;
}

function samePlane(a: SectionPlane | null, b: SectionPlane | null): boolean {
  if (!a || !b) return false;
  const close = (u: Vec3, v: Vec3) => u.every((x, i) => Math.abs(x - v[i]) <= 1e-9);
  return close(a.origin, b.origin) && a.normal.every((x, i) => x === b.normal[i]);
}

/** Where the handle sits and which way it points on screen; null when it is not shown. */
export function handlePlacement(
  controller: ViewportController,
  cut: SectionCut,
  dragging: boolean,
): Drawn | null {
  const plane = sectionPlane(cut);
  const bounds = controller.sectionBounds();
  const { width, height } = controller.size();
  if (!plane || !bounds || width < 2) return null;
  if (!dragging && !samePlane(controller.getSectionPlane(), plane)) return null;
  const axis = new Vector3(...plane.normal);
  if (cut.flip) axis.negate();
  const centre = new Vector3(...bounds.lo).add(new Vector3(...bounds.hi)).multiplyScalar(0.5);
  const anchor = centre.clone().addScaledVector(axis, new Vector3(...plane.origin).sub(centre).dot(axis));
  if (!controller.inFront(anchor)) return null;
  const rect = controller.canvas.getBoundingClientRect();
  const toLocal = (p: { x: number; y: number }) => ({ x: p.x - rect.left, y: p.y - rect.top });
  const a = toLocal(controller.project(anchor));
  if (a.x < 0 || a.y < 0 || a.x > width || a.y > height) return null;
  const tip = toLocal(controller.project(anchor.clone().addScaledVector(axis, handleSpan(bounds))));
  return { anchor: a, frame: handleFrame(a, tip, bounds) };
}

export function SectionHandle({
  docId,
  controller,
}: {
  docId: string | null;
  controller: ViewportController | null;
}) {
  const cut = useSectionStore((s) => (docId ? (s.sections[docId] ?? null) : null));
  const [drawn, setDrawn] = useState<Drawn | null>(null);
  const [hovered, setHovered] = useState(false);
  const drag = useRef<Drag | null>(null);
  const [dragging, setDragging] = useState(false);

  useEffect(() => {
    if (!controller || !cut) return;
    const stop = followFrames(controller, () =>
      setDrawn(handlePlacement(controller, cut, drag.current !== null)),
    );
    controller.requestRender();
    return () => {
      stop();
      setDrawn(null);
    };
  }, [controller, cut]);

  useEffect(() => {
    if (!dragging || !docId) return;
    const escape = (e: KeyboardEvent) => {
      const current = drag.current;
      if (e.key !== "Escape" || !current) return;
      e.stopImmediatePropagation();
      e.preventDefault();
      const latest = useSectionStore.getState().sections[docId];
      if (latest) useSectionStore.getState().setSection(docId, { ...latest, offset: current.offset });
      drag.current = null;
      setDragging(false);
    };
    window.addEventListener("keydown", escape, true);
    return () => window.removeEventListener("keydown", escape, true);
  }, [dragging, docId]);

  if (!cut || !drawn || !docId) return null;
  const sign = cut.flip ? -1 : 1;
  const dir = { x: drawn.frame.direction.x * sign, y: drawn.frame.direction.y * sign };
  const tip = { x: drawn.anchor.x + dir.x * ARROW_PX, y: drawn.anchor.y + dir.y * ARROW_PX };
  const angle = (Math.atan2(dir.y, dir.x) * 180) / Math.PI;

  const end = () => {
    drag.current = null;
    setDragging(false);
  };
  return (
    <svg
      className="section-handle-layer"
      style={{ position: "absolute", inset: 0, width: "100%", height: "100%", pointerEvents: "none" }}
    >
      <g
        className={"section-handle" + (hovered || dragging ? " active" : "")}
        style={{ pointerEvents: "auto", cursor: "grab" }}
        onPointerEnter={() => setHovered(true)}
        onPointerLeave={() => setHovered(false)}
        onPointerDown={(e) => {
          if (e.button !== 0) return;
          e.stopPropagation();
          e.preventDefault();
          (e.currentTarget as Element).setPointerCapture?.(e.pointerId);
          drag.current = {
            pointer: e.pointerId,
            start: { x: e.clientX, y: e.clientY },
            offset: cut.offset,
            frame: drawn.frame,
          };
          setDragging(true);
        }}
        onPointerMove={(e) => {
          const current = drag.current;
          if (!current || current.pointer !== e.pointerId) return;
          e.stopPropagation();
          const offset = draggedOffset(
            current.offset,
            e.clientX - current.start.x,
            e.clientY - current.start.y,
            current.frame,
          );
          const latest = useSectionStore.getState().sections[docId];
          if (latest && latest.offset !== offset)
            useSectionStore.getState().setSection(docId, { ...latest, offset });
        }}
        onPointerUp={end}
        onPointerCancel={end}
        onLostPointerCapture={end}
        onWheel={(e) => {
          controller?.canvas.dispatchEvent(new WheelEvent("wheel", e.nativeEvent));
        }}
      >
        <title>Drag to move the section cut</title>
        <line
          x1={drawn.anchor.x}
          y1={drawn.anchor.y}
          x2={tip.x}
          y2={tip.y}
          className="hit"
          strokeWidth={14}
        />
        <line x1={drawn.anchor.x} y1={drawn.anchor.y} x2={tip.x} y2={tip.y} strokeWidth={2} />
        <circle cx={drawn.anchor.x} cy={drawn.anchor.y} r={5} />
        <path d="M 0 -6 L 12 0 L 0 6 Z" transform={`translate(${tip.x} ${tip.y}) rotate(${angle})`} />
        {dragging && (
          <text x={tip.x + 10} y={tip.y - 10}>
            {cut.offset.toFixed(2) + " mm"}
          </text>
        )}
      </g>
    </svg>
  );
}
