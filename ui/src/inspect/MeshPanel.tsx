// The mesh tools on a mesh reference: its statistics, a section through it,
// repair, reduce and remesh, and the conversion to a B-rep body.

import { rpc } from "../backend";
import { useEffect, useState } from "react";
import { errorText } from "../base/errors";
import { asList, isRecord } from "../base/json";
import type { Vec3 } from "../base/vec3";
import type { Feature } from "../schema";
import { mainState, useMainStore } from "../store";
import { Button } from "../ui/Button";
import { inspectRequest } from "./inspectApi";
import { inspectState, useInspectStore } from "./inspectStore";
import { num, withUnit } from "./numbers";
import { points } from "./overlayItems";
import { Choice, Heading, Hint, LoadStatus, NumberInput, Pick, Range, Rows } from "./parts";
import { LOADING } from "./tools";
import { useToolLoad } from "./useToolLoad";

export const MESH_TEXTS = {
  none: "No mesh in the document: File, Import Mesh adds a mesh reference (STL, OBJ, 3MF).",
  toBrep: "Convert to B-rep…",
  running: { repair: "Repairing…", reduce: "Reducing…", remesh: "Remeshing…" },
  done: { repair: "Repair", reduce: "Reduce", remesh: "Remesh" },
} as const;

const MESH_TYPES = new Set(["import_mesh", "mesh_to_brep"]);

export const meshFeatures = (features: readonly Feature[] | undefined): Feature[] =>
  (features ?? []).filter((f) => MESH_TYPES.has(f.inputs.type));

/** The feature dialog creating a B-rep body from a mesh reference's file. */
export function openToBrep(feature: Feature): void {
  const inputs = feature.inputs;
  mainState().openDialog({
    kind: "feature",
    mode: "create",
    featureType: "mesh_to_brep",
    inputs: {
      file: inputs.file ?? null,
      format: inputs.format ?? null,
      unit: typeof inputs.unit === "string" ? inputs.unit : "mm",
    },
  });
}

type Action = "repair" | "reduce" | "remesh";

/** The toast after an action: its name, the triangle count and whether the mesh is watertight. */
export function actionText(action: Action, answer: unknown): string {
  const analysis = isRecord(answer) && isRecord(answer.analysis) ? answer.analysis : {};
  return (
    MESH_TEXTS.done[action] +
    ": " +
    num(analysis.triangles, 0) +
    (analysis.watertight === true ? ", watertight" : "")
  );
}

const AXIS_INDEX = { X: 0, Y: 1, Z: 2 } as const;

export function MeshPanel() {
  const features = useMainStore((s) => s.document?.features);
  const meshes = meshFeatures(features);
  const preferred = useInspectStore((s) => s.meshFeature);
  const feature = meshes.find((f) => f.id === preferred) ?? meshes[0] ?? null;
  const analysis = useToolLoad(rpc.mesh_tools.analyze, feature ? { feature_id: feature.id } : null);
  const data = isRecord(analysis.data) ? analysis.data : null;
  const [axis, setAxis] = useState<"X" | "Y" | "Z">("Z");
  const [at, setAt] = useState(50);
  const bbox = isRecord(data?.bbox) ? data.bbox : null;
  const lo = asList(bbox?.min);
  const hi = asList(bbox?.max);
  const i = AXIS_INDEX[axis];
  const sectionParams =
    feature && typeof lo[i] === "number" && typeof hi[i] === "number"
      ? (() => {
          const origin: Vec3 = [0, 0, 0];
          const normal: Vec3 = [0, 0, 0];
          for (let k = 0; k < 3; k++)
            origin[k] =
              typeof lo[k] === "number" && typeof hi[k] === "number"
                ? ((lo[k] as number) + (hi[k] as number)) / 2
                : 0;
          origin[i] = (lo[i] as number) + ((hi[i] as number) - (lo[i] as number)) * (at / 100);
          normal[i] = 1;
          return { feature_id: feature.id, origin, normal };
        })()
      : null;
  const section = useToolLoad(rpc.mesh_tools.section, sectionParams);
  const cut = isRecord(section.data) ? section.data : null;
  useEffect(() => {
    const lines = asList(cut?.polylines).flatMap((p) => {
      if (!isRecord(p)) return [];
      const pts = points(p.points);
      return pts.length > 1 ? [p.closed === true ? [...pts, pts[0]] : pts] : [];
    });
    inspectState().setOverlay({ polylines: lines });
  }, [cut]);
  const [running, setRunning] = useState<Action | null>(null);
  const [triangles, setTriangles] = useState(5000);
  const [edge, setEdge] = useState(2);
  const run = async (action: Action) => {
    if (!feature || running) return;
    setRunning(action);
    const extra =
      action === "reduce"
        ? { target_triangles: triangles }
        : action === "remesh"
          ? { edge_length: edge }
          : {};
    try {
      const answer = await inspectRequest(rpc.mesh_tools[action], {
        feature_id: feature.id,
        apply: true,
        ...extra,
      });
      mainState().toast("info", actionText(action, answer));
    } catch (error) {
      mainState().toast("error", errorText(error));
    } finally {
      setRunning(null);
    }
  };

  if (!feature) return <Hint>{MESH_TEXTS.none}</Hint>;
  const edges = isRecord(data?.edge_length) ? data.edge_length : {};
  return (
    <div className="flex flex-col gap-2">
      <Pick
        label="Mesh"
        value={feature.id}
        options={meshes.map((f) => [f.id, f.name] as const)}
        onChange={(id) => inspectState().setMeshFeature(id)}
      />
      <LoadStatus state={analysis} label={LOADING.analysing} />
      {data ? (
        <Rows
          rows={[
            ["Triangles", num(data.triangles, 0)],
            ["Watertight", data.watertight === true ? "yes" : "no"],
            ["Holes", num(data.holes, 0)],
            [
              "Open / non-manifold edges",
              num(data.boundary_edges, 0) + " / " + num(data.non_manifold_edges, 0),
            ],
            ["Flipped edges", num(data.inconsistent_edges, 0)],
            [
              "Degenerate / duplicate",
              num(data.degenerate_triangles, 0) + " / " + num(data.duplicate_triangles, 0),
            ],
            ["Volume", withUnit(data.volume, "mm³", 1)],
            ["Edge length", num(edges.min) + " … " + num(edges.max) + " mm"],
          ]}
        />
      ) : null}
      <Heading>Section</Heading>
      <Choice
        label="Section axis"
        value={axis}
        options={(["X", "Y", "Z"] as const).map((a) => [a, a] as const)}
        onChange={setAxis}
      />
      <Range label="Section position (%)" value={at} min={0} max={100} step={1} onChange={setAt} />
      <LoadStatus state={section} label={LOADING.cutting} />
      {cut ? (
        <Rows
          rows={[
            ["Loops", num(cut.loops, 0)],
            ["Open chains", num(cut.open_chains, 0)],
            ["Length", withUnit(cut.length, "mm")],
            ["Area", withUnit(cut.area, "mm²")],
          ]}
        />
      ) : null}
      <Heading>Repair</Heading>
      <div className="flex flex-wrap items-end gap-2">
        <Button size="sm" isDisabled={running !== null} onPress={() => void run("repair")}>
          {running === "repair" ? MESH_TEXTS.running.repair : "Repair"}
        </Button>
      </div>
      <div className="flex items-end gap-2">
        <NumberInput
          label="Triangles"
          value={triangles}
          min={4}
          step={500}
          onChange={(v) => v !== null && setTriangles(v)}
        />
        <Button size="sm" isDisabled={running !== null} onPress={() => void run("reduce")}>
          {running === "reduce" ? MESH_TEXTS.running.reduce : "Reduce"}
        </Button>
      </div>
      <div className="flex items-end gap-2">
        <NumberInput
          label="Edge (mm)"
          value={edge}
          min={0.01}
          step={0.5}
          onChange={(v) => v !== null && setEdge(v)}
        />
        <Button size="sm" isDisabled={running !== null} onPress={() => void run("remesh")}>
          {running === "remesh" ? MESH_TEXTS.running.remesh : "Remesh"}
        </Button>
      </div>
      {feature.inputs.type === "import_mesh" ? (
        <Button size="sm" intent="secondary" onPress={() => openToBrep(feature)}>
          {MESH_TEXTS.toBrep}
        </Button>
      ) : null}
    </div>
  );
}
