// The measure and minimum distance tools: picks (snapped points included),
// their request, the values listed and the dimension line drawn.

import { rpc } from "../backend";
import { useEffect, useMemo, useState } from "react";
import { isRecord } from "../base/json";
import { isVec3, type Vec3 } from "../base/vec3";
import { useSelectionStore, type PickRef } from "../selection";
import { currentViewport, useCurrentViewport } from "../viewport";
import { entitySpec, type ToolPick } from "./entitySpecs";
import { inspectState } from "./inspectStore";
import { projector } from "./InspectOverlay";
import { num, vector, withUnit } from "./numbers";
import type { DimensionLine, Marker } from "./overlayItems";
import { Check, Heading, Hint, LoadStatus, PickList, Rows } from "./parts";
import { edgeSnaps, nearestSnap, vertexSnap, type Snap } from "./snaps";
import { LOADING } from "./tools";
import { useToolLoad } from "./useToolLoad";
import { useToolPicks } from "./useToolPicks";
import { watchFields } from "../base/watchFields";

export const MEASURE_TEXTS = {
  hint: "Click one element for its properties, two for distance and angle. Snap markers: vertex ▪, midpoint ▴, centre ●.",
  setA: "Set A",
  setB: "Set B",
} as const;

const near = (ref: PickRef): Vec3 | null => currentViewport()?.labelPoint(ref) ?? null;
const specs = (picks: readonly ToolPick[]) => picks.map((p) => entitySpec(p, near));

/** A distance answer's line and rows, or a properties answer's rows and markers. */
export function measureResult(answer: unknown): {
  rows: [string, string][];
  line: DimensionLine | null;
  markers: Marker[];
} {
  if (!isRecord(answer)) return { rows: [], line: null, markers: [] };
  const rows: [string, string][] = [];
  const markers: Marker[] = [];
  if (answer.measure === "distance") {
    rows.push(["Distance", withUnit(answer.distance, "mm")], ["ΔX ΔY ΔZ", vector(answer.delta)]);
    if (answer.plane_distance !== undefined)
      rows.push(["Plane distance", withUnit(answer.plane_distance, "mm")]);
    if (answer.axis_distance !== undefined)
      rows.push(["Axis distance", withUnit(answer.axis_distance, "mm")]);
    if (answer.angle_deg !== undefined) rows.push(["Angle", withUnit(answer.angle_deg, "deg")]);
    rows.push(["Point A", vector(answer.point_a)], ["Point B", vector(answer.point_b)]);
    const line =
      isVec3(answer.point_a) && isVec3(answer.point_b)
        ? { a: answer.point_a, b: answer.point_b, label: num(answer.distance) + " mm" }
        : null;
    return { rows, line, markers };
  }
  if (answer.volume !== undefined) rows.push(["Volume", withUnit(answer.volume, "mm³")]);
  if (answer.area !== undefined) rows.push(["Area", withUnit(answer.area, "mm²")]);
  if (answer.length !== undefined) rows.push(["Length", withUnit(answer.length, "mm")]);
  if (isRecord(answer.radius)) {
    const r = answer.radius;
    rows.push(["Radius", withUnit(r.radius, "mm")], ["Diameter", withUnit(r.diameter, "mm")]);
    rows.push(["Centre", vector(r.center)]);
    if (isVec3(r.center)) markers.push({ point: r.center, kind: "centroid", label: "R " + num(r.radius) });
  }
  if (answer.position !== undefined) {
    rows.push(["Position", vector(answer.position)]);
    if (isVec3(answer.position)) markers.push({ point: answer.position, kind: "pick" });
  }
  if (answer.centroid !== undefined) rows.push(["Centroid", vector(answer.centroid)]);
  if (answer.surface !== undefined) rows.push(["Surface", String(answer.surface)]);
  if (answer.curve !== undefined) rows.push(["Curve", String(answer.curve)]);
  if (typeof answer.count === "number" && answer.count > 1) rows.push(["Matches", String(answer.count)]);
  return { rows, line: null, markers };
}

const KINDS = ["face", "edge", "vertex", "body"] as const;

/** Follows the pointer over the canvas and the hovered edge or vertex: the snaps offered and the active one. */
function useSnaps(): Snap | null {
  const viewport = useCurrentViewport();
  const [pointer, setPointer] = useState<{ x: number; y: number } | null>(null);
  const [snaps, setSnaps] = useState<Snap[]>([]);
  // Layers over the canvas may take the events first: the window sees every move.
  useEffect(() => {
    const canvas = viewport?.canvas;
    if (!canvas) return;
    const move = (e: PointerEvent) => {
      const box = canvas.getBoundingClientRect();
      setPointer({ x: e.clientX - box.left, y: e.clientY - box.top });
    };
    addEventListener("pointermove", move, true);
    return () => removeEventListener("pointermove", move, true);
  }, [viewport]);
  // The snaps of the last hovered edge or vertex stay while the pointer goes on to reach them.
  useEffect(() => {
    if (!viewport) return;
    return watchFields(useSelectionStore, ["hover"], (state) => {
      const hover = state.hover;
      if (!hover || (hover.kind !== "edge" && hover.kind !== "vertex")) return;
      const points = (viewport.entityPoints(hover) ?? []) as Vec3[];
      if (points.length === 0) return;
      setSnaps(hover.kind === "vertex" ? [vertexSnap(hover.name, points[0])] : edgeSnaps(hover.name, points));
    });
  }, [viewport]);
  const active = useMemo(
    () => (viewport && pointer ? nearestSnap(snaps, projector(viewport), pointer) : null),
    [viewport, pointer, snaps],
  );
  useEffect(() => inspectState().setOverlay({ snaps, activeSnap: active }), [snaps, active]);
  return active;
}

export function MeasurePanel() {
  const [kinds, setKinds] = useState<string[]>(["face", "edge", "vertex"]);
  const active = useSnaps();
  const picks = useToolPicks({
    kinds: kinds.includes("body") ? ["body"] : kinds,
    max: 2,
    resolve: () => (active ? { point: active.point, label: active.label } : null),
  });
  const params =
    picks.picks.length === 0
      ? null
      : { a: specs(picks.picks)[0], ...(picks.picks[1] ? { b: specs(picks.picks)[1] } : {}) };
  const load = useToolLoad(rpc.inspect.measure, params);
  const result = useMemo(() => measureResult(load.data), [load.data]);
  useEffect(() => {
    const pickMarkers: Marker[] = picks.picks.flatMap((p) =>
      "point" in p ? [{ point: p.point, kind: "pick" as const }] : [],
    );
    inspectState().setOverlay({
      lines: result.line ? [result.line] : [],
      markers: [...pickMarkers, ...result.markers],
    });
  }, [result, picks.picks]);
  const toggle = (kind: string, on: boolean) =>
    setKinds((k) => (on ? [...k.filter((x) => x !== kind), kind] : k.filter((x) => x !== kind)));
  return (
    <div className="flex flex-col gap-2">
      <Hint>{MEASURE_TEXTS.hint}</Hint>
      <div className="flex flex-wrap gap-3">
        {KINDS.map((kind) => (
          <Check key={kind} label={kind} value={kinds.includes(kind)} onChange={(on) => toggle(kind, on)} />
        ))}
      </div>
      <PickList picks={picks} />
      <LoadStatus state={load} label={LOADING.measuring} />
      <Rows rows={result.rows} />
    </div>
  );
}

const ANY = ["body", "face", "edge", "vertex"];

export function DistancePanel() {
  const a = useToolPicks({ id: "inspect:distance:a", kinds: ANY, max: 1000 });
  const b = useToolPicks({ id: "inspect:distance:b", kinds: ANY, max: 1000, armed: false });
  const armB = b.activate;
  useEffect(() => {
    if (a.picks.length === 1 && b.picks.length === 0) armB();
  }, [a.picks.length, b.picks.length, armB]);
  const params = a.picks.length > 0 && b.picks.length > 0 ? { a: specs(a.picks), b: specs(b.picks) } : null;
  const load = useToolLoad(rpc.inspect.min_distance, params);
  const data = isRecord(load.data) ? load.data : null;
  useEffect(() => {
    const line =
      data && isVec3(data.point_a) && isVec3(data.point_b)
        ? [{ a: data.point_a, b: data.point_b, label: num(data.distance) + " mm" }]
        : [];
    inspectState().setOverlay({ lines: line });
  }, [data]);
  return (
    <div className="flex flex-col gap-2">
      <PickList picks={a} title={MEASURE_TEXTS.setA} />
      <PickList picks={b} title={MEASURE_TEXTS.setB} />
      <LoadStatus state={load} label={LOADING.computing} />
      {data ? (
        <>
          <Heading>Result</Heading>
          <Rows
            rows={[
              ["Minimum distance", withUnit(data.distance, "mm")],
              ["ΔX ΔY ΔZ", vector(data.delta)],
              ["Nearest in A", vector(data.nearest_a ?? data.point_a)],
              ["Nearest in B", vector(data.nearest_b ?? data.point_b)],
            ]}
          />
        </>
      ) : null}
    </div>
  );
}
