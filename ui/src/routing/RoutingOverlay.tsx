// What the Routing workspace draws over the viewport: the handles of the
// selected route's free nodes ("path-edit-overlay"), dragged in the plane that
// faces the camera with a live preview; the Draw Path and Split Segment panels
// with their pick inputs; the route dialogs and the report panels.

import { useEffect, useRef } from "react";
import { add, dot, scale, sub, type Vec3 } from "../base/vec3";
import { registryState, useInputRegistry, type PickRef } from "../selection";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { FloatingPanel } from "../ui/FloatingPanel";
import { type InputRole, type ProjectionRole, useCurrentViewport, useFrameFollow } from "../viewport";
import { OutputPanels } from "./OutputPanels";
import { RouteDialogs } from "./RouteDialogs";
import { useRoutes } from "./routeData";
import { nodePosition, segmentOfEdge, type Route } from "./routeModel";
import { addDrawNode, drawNodeFor, NodeDrag, splitSegment } from "./routingActions";
import { routingState, useRoutingStore } from "./routingStore";
import { LAYOUT_KEYS, PICK_INPUTS, ROUTING_TEXTS } from "./routingTexts";
import { cameraDirection, drawPickOf, edgePointsOf, pickPoint, rayAt, vertexPoint } from "./viewportPicks";
import { watchFields } from "../base/watchFields";

/** Where the last press on the canvas was: empty-space clicks and splits are measured from it. */
function useLastPress(viewport: InputRole | null): React.RefObject<{ x: number; y: number } | null> {
  const last = useRef<{ x: number; y: number } | null>(null);
  useEffect(() => {
    if (!viewport) return;
    const canvas = viewport.canvas;
    const down = (event: PointerEvent) => {
      last.current = { x: event.clientX, y: event.clientY };
    };
    canvas.addEventListener("pointerdown", down, { capture: true });
    return () => canvas.removeEventListener("pointerdown", down, { capture: true });
  }, [viewport]);
  return last;
}

/** Registers a pick input while the panel is open, armed at once; disarming it (Escape) ends the tool. */
function usePickInput(
  id: string,
  kinds: string[],
  onPick: (pick: PickRef | null) => void,
  end: () => void,
): void {
  const latest = useRef({ onPick, end });
  useEffect(() => {
    latest.current = { onPick, end };
  });
  useEffect(() => {
    const registry = registryState();
    registry.register({ id, kinds, refs: [], onPick: (pick) => latest.current.onPick(pick) });
    registry.activate(id);
    const stop = watchFields(useInputRegistry, ["active"], (_, was) => {
      if (was.active === id) latest.current.end();
    });
    return () => {
      stop();
      registryState().unregister(id);
    };
    // The kinds are constants of each panel.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);
}

function DrawPanel({ route, viewport }: { route: Route; viewport: (ProjectionRole & InputRole) | null }) {
  const draw = useRoutingStore((s) => s.draw);
  const last = useLastPress(viewport);
  const end = () => routingState().set({ draw: null });
  usePickInput(
    PICK_INPUTS.draw,
    ["cpoint", "route_node", "vertex", "face"],
    (pick) => {
      const current = routingState().draw;
      if (!current) return;
      const from = route.nodes.find((n) => n.id === current.fromNode);
      const through = from ? nodePosition(route.id, from, vertexPoint) : null;
      const press = last.current;
      const empty =
        viewport && press && through
          ? { ray: rayAt(viewport, press.x, press.y), through, cameraDirection: cameraDirection(viewport) }
          : null;
      const node = drawNodeFor(pick ? drawPickOf(pick) : null, pickPoint, empty);
      if (node) void addDrawNode(node);
    },
    end,
  );
  if (!draw) return null;
  return (
    <FloatingPanel
      title={ROUTING_TEXTS.drawTitle(route.name)}
      layoutKey={LAYOUT_KEYS.draw}
      placement="top-left"
      onClose={end}
      testId="routing-draw"
      className="w-[320px]"
      footer={
        <Button size="sm" intent="primary" onPress={end}>
          {ROUTING_TEXTS.finish}
        </Button>
      }
    >
      <p className="zorvi-body-s text-fg-muted">
        {ROUTING_TEXTS.drawText(route.nodes.find((n) => n.id === draw.fromNode)?.name ?? draw.fromNode)}
      </p>
    </FloatingPanel>
  );
}

function SplitPanel({ route, viewport }: { route: Route; viewport: (ProjectionRole & InputRole) | null }) {
  const last = useLastPress(viewport);
  const end = () => routingState().set({ split: null });
  usePickInput(
    PICK_INPUTS.split,
    ["route_segment"],
    (pick) => {
      if (!pick || pick.kind !== "edge" || !viewport || !last.current) return;
      const segmentId = segmentOfEdge(pick.name);
      const routeId = drawPickOf(pick).routeId ?? route.id;
      if (!segmentId || routeId !== route.id) return;
      const ray = rayAt(viewport, last.current.x, last.current.y);
      void splitSegment(route.id, segmentId, edgePointsOf(pick.bodyId, pick.name), ray);
    },
    end,
  );
  return (
    <FloatingPanel
      title={ROUTING_TEXTS.splitTitle(route.name)}
      layoutKey={LAYOUT_KEYS.split}
      placement="top-left"
      onClose={end}
      testId="routing-split"
      className="w-[320px]"
      footer={
        <Button size="sm" intent="primary" onPress={end}>
          {ROUTING_TEXTS.finish}
        </Button>
      }
    >
      <p className="zorvi-body-s text-fg-muted">{ROUTING_TEXTS.splitText}</p>
    </FloatingPanel>
  );
}

/** The point where a ray meets the plane through `origin` with the given normal. */
function onPlane(ray: { origin: Vec3; direction: Vec3 }, origin: Vec3, normal: Vec3): Vec3 | null {
  const denom = dot(normal, ray.direction);
  if (Math.abs(denom) < 1e-12) return null;
  return add(ray.origin, scale(ray.direction, dot(normal, sub(origin, ray.origin)) / denom));
}

function PathEditOverlay({ route, viewport }: { route: Route; viewport: ProjectionRole }) {
  const dragNode = useRoutingStore((s) => s.dragNode);
  useFrameFollow(viewport);
  const projector = viewport.screenProjector();
  const positions = new Map(
    route.nodes.map((n) => [
      n.id,
      dragNode?.routeId === route.id && dragNode.nodeId === n.id
        ? dragNode.position
        : nodePosition(route.id, n, vertexPoint),
    ]),
  );
  const press = (nodeId: string, start: Vec3) => (event: React.PointerEvent) => {
    if (event.button !== 0) return;
    event.stopPropagation();
    event.preventDefault();
    const normal = cameraDirection(viewport);
    const drag = new NodeDrag(route.id, nodeId, start);
    const move = (e: PointerEvent) => {
      const at = onPlane(rayAt(viewport, e.clientX, e.clientY), start, normal);
      if (at) drag.move(at);
    };
    const key = (e: KeyboardEvent) => {
      if (e.key === "Escape") {
        drag.cancel();
        stop();
      }
    };
    const up = () => {
      stop();
      void drag.end();
    };
    const stop = () => {
      window.removeEventListener("pointermove", move);
      window.removeEventListener("pointerup", up);
      window.removeEventListener("keydown", key, true);
    };
    window.addEventListener("pointermove", move);
    window.addEventListener("pointerup", up);
    window.addEventListener("keydown", key, true);
  };
  const dragged = dragNode?.routeId === route.id ? dragNode : null;
  const neighbours = dragged
    ? route.segments.flatMap((s) => (s.a === dragged.nodeId ? [s.b] : s.b === dragged.nodeId ? [s.a] : []))
    : [];
  const screen = (p: Vec3 | null | undefined) => (p ? projector.project(p) : null);
  const from = dragged ? screen(dragged.position) : null;
  return (
    <svg
      data-testid="path-edit-overlay"
      className="path-edit-overlay pointer-events-none absolute inset-0 z-10 size-full"
      width={projector.width}
      height={projector.height}
    >
      {from
        ? neighbours.map((id) => {
            const to = screen(positions.get(id));
            return to && !to.behind ? (
              <line
                key={id}
                className="path-edit-rubber"
                x1={from.x}
                y1={from.y}
                x2={to.x}
                y2={to.y}
                stroke="currentColor"
                strokeDasharray="4 3"
              />
            ) : null;
          })
        : null}
      {route.nodes
        .filter((n) => n.anchor === null)
        .map((n) => {
          const p = positions.get(n.id);
          const at = screen(p);
          if (!p || !at || at.behind) return null;
          const active = dragged?.nodeId === n.id;
          return (
            <circle
              key={n.id}
              data-node={n.id}
              className={"path-edit-handle" + (active ? " active" : "")}
              cx={at.x}
              cy={at.y}
              r={6}
              fill={active ? "var(--color-action)" : "var(--color-surface)"}
              stroke="var(--color-action)"
              style={{ pointerEvents: "auto", cursor: "move" }}
              onPointerDown={press(n.id, p)}
            />
          );
        })}
    </svg>
  );
}

export function RoutingOverlay() {
  const workspace = useMainStore((s) => s.workspace);
  const viewport = useCurrentViewport();
  const routes = useRoutes();
  const routeId = useRoutingStore((s) => s.routeId);
  const draw = useRoutingStore((s) => s.draw);
  const split = useRoutingStore((s) => s.split);
  if (workspace !== "Routing") return null;
  const selected = routes.find((r) => r.id === routeId) ?? null;
  const drawing = draw ? routes.find((r) => r.id === draw.routeId) : undefined;
  const splitting = split ? routes.find((r) => r.id === split) : undefined;
  return (
    <>
      {selected && viewport && !draw && !split ? (
        <PathEditOverlay route={selected} viewport={viewport} />
      ) : null}
      {drawing ? <DrawPanel route={drawing} viewport={viewport} /> : null}
      {splitting ? <SplitPanel route={splitting} viewport={viewport} /> : null}
      <RouteDialogs />
      <OutputPanels />
    </>
  );
}
