// Draft analysis, zebra stripes and curvature combs: the viewport's shading
// follows at once, the backend's answers list the faces and draw the combs.

import { rpc } from "../backend";
import { useEffect, useMemo, useState } from "react";
import { asList, isRecord } from "../base/json";
import { unit, type Vec3 } from "../base/vec3";
import { Button } from "../ui/Button";
import { useSceneLayerStore, useCurrentViewport } from "../viewport";
import { inspectState } from "./inspectStore";
import { num } from "./numbers";
import { scaledCombs } from "./overlayItems";
import { Check, Choice, Heading, Hint, LoadStatus, PickList, Range, Rows } from "./parts";
import { entitySpec } from "./entitySpecs";
import { LOADING } from "./tools";
import { ChosenFaceList, useChosenFace } from "./chosenFaces";
import { useToolLoad } from "./useToolLoad";
import { useToolPicks } from "./useToolPicks";

const AXES: Record<string, Vec3> = {
  "+Z": [0, 0, 1],
  "-Z": [0, 0, -1],
  "+X": [1, 0, 0],
  "-X": [-1, 0, 0],
  "+Y": [0, 1, 0],
  "-Y": [0, -1, 0],
};
const AXIS_NAMES = Object.keys(AXES);

function useAnalysis(analysis: Parameters<ReturnType<typeof useSceneLayerStore.getState>["setAnalysis"]>[0]) {
  const key = JSON.stringify(analysis);
  useEffect(() => {
    useSceneLayerStore.getState().setAnalysis(JSON.parse(key));
  }, [key]);
  useEffect(() => () => useSceneLayerStore.getState().setAnalysis(null), []);
}

// -- Draft ---------------------------------------------------------------------------------

export const DRAFT_DELAY_MS = 150;
export const DRAFT_CLASSES = [
  ["positive", "Draft OK"],
  ["vertical", "Needs draft"],
  ["negative", "Undercut"],
  ["mixed", "Mixed"],
] as const;

export function DraftPanel() {
  const viewport = useCurrentViewport();
  const [axis, setAxis] = useState("+Z");
  const [reverse, setReverse] = useState(false);
  const [angle, setAngle] = useState(1);
  const face = useToolPicks({ kinds: ["face"], max: 1, armed: false });
  const picked = face.picks[0];
  const faceNormal =
    picked && "ref" in picked && viewport ? (viewport.faceNormalSum(picked.ref) as Vec3 | null) : null;
  const base = (faceNormal ? unit(faceNormal) : null) ?? AXES[axis] ?? AXES["+Z"];
  const direction: Vec3 = reverse ? [-base[0], -base[1], -base[2]] : base;
  useAnalysis({ mode: "draft", direction, draftAngle: angle });
  const load = useToolLoad(rpc.inspect.draft, { direction, angle }, DRAFT_DELAY_MS);
  const data = isRecord(load.data) ? load.data : null;
  const summary = isRecord(data?.summary) ? data.summary : {};
  const faces = asList(data?.faces).filter((f) => isRecord(f) && f.class !== "positive") as Record<
    string,
    unknown
  >[];
  const [chosen, setChosen] = useChosenFace(faces);
  return (
    <div className="flex flex-col gap-2">
      <Heading>Pull direction</Heading>
      {picked ? (
        <div className="zorvi-body-s flex items-center gap-2">
          <span className="flex-1">Normal of {picked.label}</span>
          <Button size="xs" intent="ghost" onPress={face.clear}>
            Use axis
          </Button>
        </div>
      ) : (
        <>
          <Choice
            label="Pull direction"
            value={axis}
            options={AXIS_NAMES.map((a) => [a, a] as const)}
            onChange={setAxis}
          />
          <Button size="xs" intent="ghost" className="self-start" onPress={face.activate}>
            Pick a face
          </Button>
        </>
      )}
      <Check label="Reverse pull direction" value={reverse} onChange={setReverse} />
      <Range label="Required draft angle" value={angle} min={0} max={15} step={0.5} onChange={setAngle} />
      <LoadStatus state={load} label={LOADING.analysing} />
      <ul className="zorvi-body-s flex flex-col" aria-label="Legend">
        {DRAFT_CLASSES.map(([cls, label]) => {
          const entry = isRecord(summary[cls]) ? summary[cls] : {};
          return (
            <li key={cls} className={"draft-" + cls + " flex justify-between"}>
              <span>{label}</span>
              <span className="tabular-nums">
                {num(entry.faces, 0)} · {num(entry.area)} mm²
              </span>
            </li>
          );
        })}
      </ul>
      {faces.length > 0 ? (
        <ChosenFaceList
          title="Faces without enough draft"
          faces={faces}
          chosen={chosen}
          onChoose={setChosen}
          text={(f) => (
            <>
              {String(f.face)}: {String(f.class)} {num(f.min_deg, 1)}° … {num(f.max_deg, 1)}°
            </>
          )}
        />
      ) : null}
    </div>
  );
}

// -- Zebra ---------------------------------------------------------------------------------

export const ZEBRA_HINT =
  "Orbit the view: stripes that run on across an edge show a smooth transition, kinks a tangent break, jumps a gap.";

export function ZebraPanel() {
  const [axis, setAxis] = useState("Z");
  const [density, setDensity] = useState(20);
  useAnalysis({ mode: "zebra", direction: AXES["+" + axis], frequency: density });
  return (
    <div className="flex flex-col gap-2">
      <Choice
        label="Stripe direction"
        value={axis}
        options={["Z", "X", "Y"].map((a) => [a, a] as const)}
        onChange={setAxis}
      />
      <Range label="Density" value={density} min={4} max={40} step={1} onChange={setDensity} />
      <Hint>{ZEBRA_HINT}</Hint>
    </div>
  );
}

// -- Curvature comb ------------------------------------------------------------------------

export const CURVATURE_TEXTS = {
  edgesHint: "Pick edges, or a face for its curved edges.",
  seamHint:
    "Pick the edge where two faces meet; for a seam between two bodies or an open edge also pick the two faces.",
  continuity: {
    G2: "G2 (curvature continuous)",
    G1: "G1 (tangent)",
    G0: "G0 (position only)",
    none: "Gap (not connected)",
  } as Record<string, string>,
} as const;

function EdgesComb() {
  const viewport = useCurrentViewport();
  const picks = useToolPicks({ kinds: ["edge", "face"], max: 24 });
  const [samples, setSamples] = useState(64);
  const [scale, setScale] = useState(1);
  const entities = picks.picks.map((p) => entitySpec(p, (r) => viewport?.labelPoint(r) ?? null));
  const load = useToolLoad(rpc.inspect.curvature, entities.length > 0 ? { entities, samples } : null);
  const data = isRecord(load.data) ? load.data : null;
  const combs = useMemo(() => scaledCombs(data?.combs, scale), [data, scale]);
  useEffect(() => inspectState().setOverlay({ combs }), [combs]);
  return (
    <>
      <Hint>{CURVATURE_TEXTS.edgesHint}</Hint>
      <PickList picks={picks} />
      <Range label="Samples per edge" value={samples} min={8} max={256} step={8} onChange={setSamples} />
      <Range label="Comb scale" value={scale} min={0.1} max={4} step={0.1} onChange={setScale} />
      <LoadStatus state={load} label={LOADING.sampling} />
      {data ? (
        <Rows
          rows={[
            ["Max. curvature", num(data.max_curvature, 4) + " 1/mm"],
            ...asList(data.combs)
              .filter(isRecord)
              .map((c, i): [string, string] => [
                "Edge " + (i + 1),
                typeof c.min_radius === "number" ? "R min " + num(c.min_radius) + " mm" : "straight",
              ]),
          ]}
        />
      ) : null}
    </>
  );
}

function SeamComb() {
  const viewport = useCurrentViewport();
  const picks = useToolPicks({ kinds: ["edge", "face"], max: 3 });
  const [scale, setScale] = useState(1);
  const near = (r: Parameters<NonNullable<typeof viewport>["labelPoint"]>[0]) =>
    viewport?.labelPoint(r) ?? null;
  const edge = picks.picks.find((p) => "ref" in p && p.ref.kind === "edge");
  const faces = picks.picks.filter((p) => "ref" in p && p.ref.kind === "face");
  const params = edge
    ? {
        edge: entitySpec(edge, near),
        ...(faces.length === 2 ? { faces: faces.map((f) => entitySpec(f, near)) } : {}),
      }
    : null;
  const load = useToolLoad(rpc.inspect.continuity, params);
  const data = isRecord(load.data) ? load.data : null;
  const combs = useMemo(() => {
    const stations = isRecord(data?.combs) ? asList(data.combs.stations) : [];
    return stations.flatMap((s) => (isRecord(s) ? scaledCombs(s.combs, scale) : []));
  }, [data, scale]);
  useEffect(() => inspectState().setOverlay({ combs }), [combs]);
  return (
    <>
      <Hint>{CURVATURE_TEXTS.seamHint}</Hint>
      <PickList picks={picks} />
      <Range label="Seam comb scale" value={scale} min={0.1} max={4} step={0.1} onChange={setScale} />
      <LoadStatus state={load} label={LOADING.analysing} />
      {data ? (
        <Rows
          rows={[
            [
              "Continuity",
              CURVATURE_TEXTS.continuity[String(data.continuity)] ?? String(data.continuity ?? "-"),
            ],
            ["Max. gap", num(data.max_gap, 5) + " mm"],
            ["Max. angle", num(data.max_angle_deg) + " deg"],
            ["Max. curvature jump", num(data.max_curvature_delta) + " 1/mm"],
          ]}
        />
      ) : null}
    </>
  );
}

export function CurvaturePanel() {
  const [mode, setMode] = useState<"edges" | "seam">("edges");
  return (
    <div className="flex flex-col gap-2">
      <Choice
        label="Comb mode"
        value={mode}
        options={[
          ["edges", "Edges"],
          ["seam", "Seam"],
        ]}
        onChange={(m) => {
          setMode(m);
          inspectState().setOverlay({ combs: [] });
        }}
      />
      {mode === "edges" ? <EdgesComb key="edges" /> : <SeamComb key="seam" />}
    </div>
  );
}
