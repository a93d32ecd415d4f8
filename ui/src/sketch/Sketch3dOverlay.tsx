// The 3D sketch's layer over the viewport while its feature dialog is open: a handle and a
// label per point, axis arrows on the selected point, the rubber band and cursor of a drawing
// tool. Clicks of a drawing tool reach it through the "sketch3d:draw" pick input (model vertices
// and faces) or land on the working plane; handles are pressed to draw, select and drag.

import { useCurrentViewport, useFrameFollow, type BodiesRole, type ProjectionRole } from "../viewport";
import { useEffect, useRef } from "react";
import { createPortal } from "react-dom";
import { transformPoint } from "../base/vec3";
import { isTextField } from "../registry/keyboard";
import { mainState } from "../store";
import { topologyCodec, registryState, type BodyInfo, type PickRef, type Point3 } from "../selection";
import {
  axisArrows,
  axisDragTarget,
  clickSelect,
  drawAnchor,
  drawClick,
  finishDrawing,
  freeDragTarget,
  handleLabel,
  LatestQueue,
  placementOf,
  placeOnPlane,
  planeNormal,
  previewSolve,
  releaseDrag,
  shownPosition,
  withDrag,
  type DrawHit,
  type Placement,
  type Sketch3dInputs,
  type Sketch3dSolve,
  type Vec3,
} from "./sketch3d";
import { useSketch3dStore } from "./sketch3dStore";

export const DRAW_INPUT = "sketch3d:draw";
const HANDLE_RADIUS = 6;
const LABEL_OFFSET = [9, -7] as const;
const CURSOR_RADIUS = 4;
const TIP_RADIUS = 5;
const DRAG_START_PX = 3;
const AXES: Record<"x" | "y" | "z", Vec3> = { x: [1, 0, 0], y: [0, 1, 0], z: [0, 0, 1] };

type Ray = { origin: Vec3; direction: Vec3 };

/** The world position of a picked model vertex, as the viewport draws it. */
export function vertexWorld(viewport: BodiesRole, pick: PickRef): Vec3 | null {
  const view = viewport.bodyView(pick.bodyId);
  const at = view?.vertexIndex.get(pick.name);
  if (!view || at === undefined) return null;
  const index = view.local.meta.vertices[at].index * 3;
  const p = view.local.vertexPoints;
  if (index + 2 >= p.length) return null;
  return transformPoint(view.drawnMatrix().elements, [p[index], p[index + 1], p[index + 2]]);
}

/** Bodies of the sketch itself are never picked for it. */
export const notOwnBody =
  (featureId: string) =>
  (meta: BodyInfo): boolean =>
    meta.feature_id !== featureId && !meta.id.startsWith(featureId + "/");

const rayOf = (viewport: ProjectionRole, clientX: number, clientY: number): Ray => {
  const r = viewport.rayAt(clientX, clientY);
  return { origin: r.origin.toArray(), direction: r.direction.toArray() };
};

const cameraDirection = (viewport: ProjectionRole): Vec3 => viewport.getCameraState().direction as Vec3;

export type Sketch3dOverlayProps = {
  featureId: string;
  inputs: Sketch3dInputs;
  solve: Sketch3dSolve;
  onChange(inputs: Sketch3dInputs): void;
  /** Previews the given inputs without taking them. */
  preview(inputs: Sketch3dInputs): Promise<unknown>;
};

type Press = {
  pointerId: number;
  point: string;
  start: Vec3;
  at: { x: number; y: number };
  ray: Ray;
  cameraDir: Vec3;
  axis: Vec3 | null;
  moved: boolean;
  additive: boolean;
  drag: { point: string; to: Vec3 } | null;
  /** The preview mesh at the press: a solve counts only when a drag preview replaced it. */
  meshAtPress: unknown;
};

export function Sketch3dOverlay(props: Sketch3dOverlayProps) {
  const viewport = useCurrentViewport();
  const store = useSketch3dStore();
  const latest = useRef(props);
  useEffect(() => {
    latest.current = props;
  });
  const queue = useRef<LatestQueue<Sketch3dInputs> | null>(null);
  queue.current ??= new LatestQueue((inputs) => latest.current.preview(inputs));
  const press = useRef<Press | null>(null);
  const lastClick = useRef<{ x: number; y: number } | null>(null);

  useFrameFollow(viewport);

  // One drawing click: the chain and the inputs move on together; later clicks before the
  // next render build on this one.
  const draw = (placement: Placement) => {
    const s = useSketch3dStore.getState();
    if (!s.tool) return;
    const { inputs, onChange } = latest.current;
    const out = drawClick(inputs, { tool: s.tool, chain: s.chain }, placement);
    s.set({ chain: out.chain });
    if (out.inputs !== inputs) {
      latest.current = { ...latest.current, inputs: out.inputs };
      onChange(out.inputs);
    }
  };
  const drawRef = useRef(draw);
  useEffect(() => {
    drawRef.current = draw;
  });

  // The drawing tool's pick input: armed while a tool is on.
  const { featureId } = props;
  useEffect(() => {
    if (!viewport) return;
    const onPick = (pick: PickRef | null, _mode: unknown, point: Point3 | null) => {
      const s = useSketch3dStore.getState();
      let hit: DrawHit | null = null;
      if (pick?.kind === "vertex") {
        const at = vertexWorld(viewport, pick);
        if (at) hit = { kind: "vertex", at };
      } else if (pick?.kind === "face" && point) {
        const meta = viewport.bodyMeta(pick.bodyId);
        const face = meta ? topologyCodec.fromRef(pick, meta) : null;
        if (face) hit = { kind: "face", face, at: [...point] };
      }
      if (!hit) {
        const click = lastClick.current;
        if (!click) return;
        const { inputs, solve } = latest.current;
        const anchor = drawAnchor(inputs, s.chain, s.selected, solve.solved);
        const normal = planeNormal(s.plane, cameraDirection(viewport));
        hit = { kind: "space", onPlane: placeOnPlane(rayOf(viewport, click.x, click.y), anchor, normal) };
      }
      const placement = placementOf(hit);
      if (placement) drawRef.current(placement);
    };
    const registry = registryState();
    registry.register({
      id: DRAW_INPUT,
      kinds: ["point", "face"],
      refs: [],
      onPick,
      acceptsBody: notOwnBody(featureId),
    });
    if (useSketch3dStore.getState().tool) registry.activate(DRAW_INPUT);
    return () => registryState().unregister(DRAW_INPUT);
  }, [viewport, featureId]);

  const tool = store.tool;
  useEffect(() => {
    const registry = registryState();
    if (tool) registry.activate(DRAW_INPUT);
    else if (registry.active === DRAW_INPUT) registry.activate(null);
  }, [tool]);

  // Where a click lands and what the cursor hovers, from the canvas's own pointer events.
  useEffect(() => {
    const canvas = viewport?.canvas;
    const root = viewport?.host.parentElement;
    if (!viewport || !canvas || !root) return;
    let frame: number | null = null;
    let pending: { x: number; y: number } | null = null;
    const hoverAt = () => {
      frame = null;
      const at = pending;
      pending = null;
      const s = useSketch3dStore.getState();
      if (!at || !s.tool) return;
      const rect = canvas.getBoundingClientRect();
      const surface = viewport.surfaceAt(at.x - rect.left, at.y - rect.top);
      let hover: Vec3 | null = surface ? surface.toArray() : null;
      if (!hover) {
        const { inputs, solve } = latest.current;
        const anchor = drawAnchor(inputs, s.chain, s.selected, solve.solved);
        hover = placeOnPlane(
          rayOf(viewport, at.x, at.y),
          anchor,
          planeNormal(s.plane, cameraDirection(viewport)),
        );
      }
      s.set({ hover });
    };
    const down = (e: PointerEvent) => {
      if (e.target === canvas) lastClick.current = { x: e.clientX, y: e.clientY };
    };
    const up = (e: PointerEvent) => {
      if (e.target === canvas) lastClick.current = { x: e.clientX, y: e.clientY };
    };
    const move = (e: PointerEvent) => {
      if (e.target !== canvas || !useSketch3dStore.getState().tool) return;
      pending = { x: e.clientX, y: e.clientY };
      frame ??= requestAnimationFrame(hoverAt);
    };
    const leave = () => {
      if (useSketch3dStore.getState().hover) useSketch3dStore.getState().set({ hover: null });
    };
    root.addEventListener("pointerdown", down, true);
    root.addEventListener("pointerup", up, true);
    root.addEventListener("pointermove", move, true);
    canvas.addEventListener("pointerleave", leave);
    return () => {
      if (frame !== null) cancelAnimationFrame(frame);
      root.removeEventListener("pointerdown", down, true);
      root.removeEventListener("pointerup", up, true);
      root.removeEventListener("pointermove", move, true);
      canvas.removeEventListener("pointerleave", leave);
    };
  }, [viewport]);

  // Dragging a handle or an arrow: each move previews the drag; release takes the result.
  const endPress = useRef<(() => void) | null>(null);
  const cancelDrag = () => {
    const p = press.current;
    endPress.current?.();
    if (!p) return;
    if (p.drag) queue.current!.push(withDrag(latest.current.inputs, null));
    useSketch3dStore.getState().set({ drag: null });
  };

  const startPress = (e: React.PointerEvent, point: string, axis: Vec3 | null) => {
    if (!viewport || e.button !== 0) return;
    e.stopPropagation();
    e.preventDefault();
    const s = useSketch3dStore.getState();
    if (s.tool && axis === null) {
      draw({ existing: point });
      return;
    }
    const stored = latest.current.inputs.points.find((p) => p.id === point);
    if (!stored) return;
    press.current = {
      pointerId: e.pointerId,
      point,
      start: shownPosition(stored, null, latest.current.solve.solved),
      at: { x: e.clientX, y: e.clientY },
      ray: rayOf(viewport, e.clientX, e.clientY),
      cameraDir: cameraDirection(viewport),
      axis,
      moved: false,
      additive: e.shiftKey || e.ctrlKey || e.metaKey,
      drag: null,
      meshAtPress: mainState().preview.mesh,
    };
    const move = (ev: PointerEvent) => {
      const p = press.current;
      if (!p || ev.pointerId !== p.pointerId) return;
      if (!p.moved && Math.hypot(ev.clientX - p.at.x, ev.clientY - p.at.y) < DRAG_START_PX) return;
      p.moved = true;
      const ray = rayOf(viewport, ev.clientX, ev.clientY);
      const to = p.axis
        ? axisDragTarget(ray, p.ray, p.start, p.axis)
        : freeDragTarget(ray, p.start, p.cameraDir);
      if (!to) return;
      p.drag = { point: p.point, to };
      useSketch3dStore.getState().set({ drag: p.drag });
      queue.current!.push(withDrag(latest.current.inputs, p.drag));
    };
    const up = (ev: PointerEvent) => {
      const p = press.current;
      if (!p || ev.pointerId !== p.pointerId) return;
      endPress.current?.();
      const store3d = useSketch3dStore.getState();
      if (!p.moved) {
        if (p.axis === null) store3d.set({ selected: clickSelect(store3d.selected, p.point, p.additive) });
        return;
      }
      const drag = p.drag;
      if (!drag) return;
      void queue.current!.idle().then(() => {
        const mesh = mainState().preview.mesh;
        const fresh = mesh && mesh !== p.meshAtPress;
        const solved = fresh ? previewSolve(latest.current.featureId, mesh.bodies).solved : {};
        const next = releaseDrag(latest.current.inputs, drag, Object.keys(solved).length > 0 ? solved : null);
        useSketch3dStore.getState().set({ drag: null });
        latest.current = { ...latest.current, inputs: next };
        latest.current.onChange(next);
      });
    };
    const cancel = (ev: PointerEvent) => {
      if (press.current && ev.pointerId === press.current.pointerId) cancelDrag();
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("pointercancel", cancel);
    endPress.current = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("pointercancel", cancel);
      press.current = null;
      endPress.current = null;
    };
  };
  useEffect(() => () => endPress.current?.(), []);

  // Enter and Escape belong to the drawing tool and the drag before the dialog sees them.
  useEffect(() => {
    const key = (e: KeyboardEvent) => {
      if (e.key !== "Escape" && e.key !== "Enter") return;
      if (press.current) {
        if (e.key !== "Escape") return;
        cancelDrag();
      } else {
        const s = useSketch3dStore.getState();
        if (!s.tool || (e.key === "Enter" && isTextField(e.target as Element | null))) return;
        const { inputs, onChange } = latest.current;
        const out = finishDrawing(inputs, { tool: s.tool, chain: s.chain }, e.key);
        s.set(out.toolOff ? { tool: null, chain: [], hover: null } : { chain: out.chain });
        if (out.inputs !== inputs) {
          latest.current = { ...latest.current, inputs: out.inputs };
          onChange(out.inputs);
        }
      }
      e.preventDefault();
      e.stopImmediatePropagation();
    };
    window.addEventListener("keydown", key, true);
    return () => window.removeEventListener("keydown", key, true);
  }, []);

  const region = typeof document === "undefined" ? null : document.getElementById("viewport-region");
  if (!viewport || !region) return null;
  const origin = region.getBoundingClientRect();
  const toLocal = (w: Vec3): [number, number] | null => {
    if (!viewport.inFront(w)) return null;
    const p = viewport.project(w);
    return [p.x - origin.left, p.y - origin.top];
  };

  const { inputs, solve } = props;
  const free = new Set(solve.free);
  const chained = new Set(store.chain);
  const positions = new Map(inputs.points.map((p) => [p.id, shownPosition(p, store.drag, solve.solved)]));
  const last = store.selected[store.selected.length - 1];
  const lastAt = last === undefined ? undefined : positions.get(last);
  const reach = Math.max(viewport.getCameraState().distance * 0.1, 1e-6);
  const arrows = !tool && lastAt ? axisArrows(toLocal, lastAt, reach) : [];
  const lastLocal = lastAt ? toLocal(lastAt) : null;
  const rubber = tool && store.hover ? [...store.chain.map((id) => positions.get(id)), store.hover] : [];
  const rubberPoints = rubber
    .map((w) => (w ? toLocal(w) : null))
    .filter((p): p is [number, number] => p !== null);
  const cursor = tool && store.hover ? toLocal(store.hover) : null;

  return createPortal(
    <svg
      className="sketch3d-overlay"
      data-testid="sketch3d-overlay"
      data-tool={tool ?? ""}
      data-chain={store.chain.join(" ")}
      style={{
        position: "absolute",
        inset: 0,
        width: "100%",
        height: "100%",
        pointerEvents: "none",
        zIndex: 15,
      }}
    >
      {rubberPoints.length >= 2 ? (
        <polyline className="sketch3d-rubber" points={rubberPoints.map((p) => p.join(",")).join(" ")} />
      ) : null}
      {cursor ? <circle className="sketch3d-cursor" cx={cursor[0]} cy={cursor[1]} r={CURSOR_RADIUS} /> : null}
      {lastLocal
        ? arrows.map(({ axis, tip }) => (
            <g
              key={axis}
              className={"sketch3d-axis axis-" + axis}
              data-axis={axis}
              style={{ pointerEvents: "auto", cursor: "grab" }}
              onPointerDown={(e) => startPress(e, last!, AXES[axis])}
            >
              <line x1={lastLocal[0]} y1={lastLocal[1]} x2={tip[0]} y2={tip[1]} />
              <circle cx={tip[0]} cy={tip[1]} r={TIP_RADIUS} />
            </g>
          ))
        : null}
      {inputs.points.map((point) => {
        const at = toLocal(positions.get(point.id)!);
        if (!at) return null;
        const cls = [
          "sketch3d-handle",
          free.has(point.id) && "free",
          store.selected.includes(point.id) && "selected",
          store.drag?.point === point.id && "active",
          chained.has(point.id) && "chained",
        ]
          .filter(Boolean)
          .join(" ");
        return (
          <g key={point.id} data-point={point.id}>
            <circle
              className={cls}
              cx={at[0]}
              cy={at[1]}
              r={HANDLE_RADIUS}
              style={{ pointerEvents: "auto", cursor: tool ? "crosshair" : "move" }}
              onPointerDown={(e) => startPress(e, point.id, null)}
            />
            <text className="sketch3d-label" x={at[0] + LABEL_OFFSET[0]} y={at[1] + LABEL_OFFSET[1]}>
              {handleLabel(point.id, store.selected)}
            </text>
          </g>
        );
      })}
    </svg>,
    region,
  );
}
