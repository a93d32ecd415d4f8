// Mass properties, interference and section analysis: whole-model answers with
// their markers, emphasis and the section cut.

import { rpc } from "../backend";
import { useEffect, useMemo, useState } from "react";
import { asList, isRecord } from "../base/json";
import { isVec3, type Vec3 } from "../base/vec3";
import { openMaterialBrowser } from "../materials/install";
import { send } from "../session";
import { registryState } from "../selection";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";

import { sectionPlane, useSectionStore, useCurrentViewport } from "../viewport";
import { errorText } from "../base/errors";
import { inspectRequest } from "./inspectApi";
import { inspectState } from "./inspectStore";
import { idleLoad, type LoadState } from "./loader";
import { num, vector, withUnit } from "./numbers";
import type { Marker, Polyline } from "./overlayItems";
import { points } from "./overlayItems";
import { Check, Choice, Heading, LoadStatus, NumberInput, Pick, Range, Rows } from "./parts";
import {
  defaultOffset,
  offsetStep,
  SECTION_PLANES,
  sectionExtent,
  sectionRequest,
  type SectionPlaneName,
} from "./sectionPlan";
import { LOADING } from "./tools";
import { useToolLoad } from "./useToolLoad";

const EMPHASIS = "inspect";

function emphasise(bodies: readonly string[]): void {
  registryState().setExtra(
    EMPHASIS,
    bodies.length > 0
      ? [{ refs: bodies.map((b) => ({ bodyId: b, kind: "body", name: b })), style: "emphasis" }]
      : null,
  );
}

// -- Mass properties ---------------------------------------------------------------------

export const MASS_TEXTS = {
  browse: (name: string) => "Browse materials for " + name,
  totalMass: "Total mass",
  inertia: "Inertia about the centre of mass (g·mm²)",
  massOf: (name: string) => "Mass of " + name,
  bodies: (n: number) => n + " " + (n === 1 ? "body" : "bodies"),
} as const;

/** The material choices of an `inspect.materials` answer: a list of records or ids, or a record by id. */
export function materialChoices(answer: unknown): [string, string][] {
  const list = isRecord(answer) ? answer.materials : null;
  if (isRecord(list))
    return Object.entries(list).map(([id, m]) => [
      id,
      isRecord(m) && typeof m.name === "string" ? m.name : id,
    ]);
  return asList(list).flatMap((m): [string, string][] => {
    if (typeof m === "string") return [[m, m]];
    if (!isRecord(m) || typeof m.id !== "string") return [];
    return [[m.id, typeof m.name === "string" ? m.name : m.id]];
  });
}

/** The material a body shows: its own entry of the feature's body materials, else the feature's, else the default. */
export function bodyMaterial(
  inputs: Record<string, unknown> | undefined,
  bodyName: string,
  fallback: string,
): string {
  const own = isRecord(inputs?.body_materials) ? inputs.body_materials[bodyName] : undefined;
  if (typeof own === "string") return own;
  return typeof inputs?.material === "string" ? inputs.material : fallback;
}

export function MassPanel() {
  const features = useMainStore((s) => s.document?.features);
  const materialsKey = useMemo(
    () =>
      JSON.stringify(
        (features ?? []).map((f) => [f.id, f.inputs.material ?? null, f.inputs.body_materials ?? null]),
      ) + JSON.stringify(useMainStore.getState().document?.materials ?? null),
    [features],
  );
  const load = useToolLoad(rpc.inspect.mass, {}, 0, materialsKey);
  const materials = useToolLoad(rpc.inspect.materials, {});
  const [component, setComponent] = useState<string | null>(null);
  const data = isRecord(load.data) ? load.data : null;
  const choices = materialChoices(materials.data);
  const fallback =
    isRecord(materials.data) && typeof materials.data.default === "string" ? materials.data.default : "";
  const components = asList(data?.components).filter(isRecord);
  const chosen = components.find((c) => c.key === component) ?? null;
  const meshBodies = useMainStore((s) => s.qovr?.bodies);

  useEffect(() => {
    const markers: Marker[] = [];
    if (data && isVec3(data.center_of_mass))
      markers.push({ point: data.center_of_mass, kind: "com", label: "CoM" });
    if (chosen && isVec3(chosen.center_of_mass))
      markers.push({ point: chosen.center_of_mass, kind: "com", label: "CoM " + String(chosen.name ?? "") });
    inspectState().setOverlay({ markers });
    emphasise(chosen ? asList(chosen.bodies).filter((b): b is string => typeof b === "string") : []);
  }, [data, chosen]);
  useEffect(() => () => emphasise([]), []);

  const setMaterial = (bodyId: string, name: string, material: string) => {
    const featureId = meshBodies?.find((b) => b.meta.id === bodyId)?.meta.feature_id ?? bodyId.split("/")[0];
    void send({ op: "feature.set_material", feature_id: featureId, body: featureId + "/" + name, material });
  };

  return (
    <div className="flex flex-col gap-2">
      <LoadStatus state={load} label={LOADING.computing} />
      {data ? (
        <>
          <ul className="flex flex-col gap-1">
            {asList(data.bodies)
              .filter(isRecord)
              .map((body) => {
                const id = String(body.body ?? "");
                const name = String(body.name ?? id);
                const feature = (features ?? []).find(
                  (f) => f.id === meshBodies?.find((b) => b.meta.id === id)?.meta.feature_id,
                );
                return (
                  <li key={id} className="flex flex-col gap-1">
                    <div className="zorvi-body-s flex justify-between">
                      <span>{name}</span>
                      <span className="tabular-nums">{withUnit(body.mass, "g", 2)}</span>
                    </div>
                    {choices.length > 0 ? (
                      <Pick
                        label={"Material of " + name}
                        value={bodyMaterial(feature?.inputs, name, fallback)}
                        options={choices}
                        onChange={(m) => setMaterial(id, name, m)}
                      />
                    ) : null}
                    <Button
                      size="xs"
                      intent="ghost"
                      className="self-start"
                      onPress={() =>
                        openMaterialBrowser({
                          kind: "bodies",
                          bodies: [{ id, featureId: feature?.id ?? null, name }],
                        })
                      }
                    >
                      {MASS_TEXTS.browse(name)}
                    </Button>
                  </li>
                );
              })}
          </ul>
          <Rows
            rows={[
              [MASS_TEXTS.totalMass, withUnit(data.mass, "g")],
              ["Volume", withUnit(data.volume, "mm³")],
              ["Centre of mass", vector(data.center_of_mass)],
            ]}
          />
          {components.length > 0 ? (
            <>
              <Heading>Components</Heading>
              <ul className="flex flex-col">
                {components.map((c) => {
                  const key = String(c.key ?? "");
                  const depth = Math.min(4, key.split("/").length - 1);
                  const n = asList(c.bodies).length;
                  return (
                    <li key={key}>
                      <Button
                        size="xs"
                        intent={component === key ? "secondary" : "ghost"}
                        style={{ marginLeft: depth * 12 }}
                        onPress={() => setComponent(component === key ? null : key)}
                      >
                        {String(c.name ?? key)}: {num(c.mass)} g · {num(c.volume)} mm³ ·{" "}
                        {MASS_TEXTS.bodies(n)}
                      </Button>
                    </li>
                  );
                })}
              </ul>
              {chosen ? (
                <Rows
                  rows={[
                    [MASS_TEXTS.massOf(String(chosen.name ?? "")), withUnit(chosen.mass, "g")],
                    ["Centre of mass", vector(chosen.center_of_mass)],
                  ]}
                />
              ) : null}
            </>
          ) : null}
          {Array.isArray(data.inertia) ? (
            <>
              <Heading>{MASS_TEXTS.inertia}</Heading>
              <table className="zorvi-body-s tabular-nums">
                <tbody>
                  {asList(data.inertia).map((row, i) => (
                    <tr key={i}>
                      {asList(row).map((v, j) => (
                        <td key={j} className="px-1 text-right">
                          {num(v, 1)}
                        </td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            </>
          ) : null}
        </>
      ) : null}
    </div>
  );
}

// -- Interference --------------------------------------------------------------------------

export const INTERFERENCE_TEXTS = {
  check: "Check interference",
  checking: "Checking…",
  pairs: "Interfering pairs",
  summary: (pairs: number, volume: string) => pairs + " interfering pair(s), " + volume + " mm³ in total",
  none: (bodies: number) => "No interference (" + bodies + " bodies)",
} as const;

export function InterferencePanel() {
  const revision = useMainStore((s) => s.meshRevision);
  const [state, setState] = useState<LoadState<Record<string, unknown>> & { revision: number }>({
    ...idleLoad(),
    revision,
  });
  const [selected, setSelected] = useState<number | null>(null);
  // A model change makes the answer stale.
  const data = state.revision === revision && isRecord(state.data) ? state.data : null;
  const pairs = asList(data?.pairs).filter(isRecord);
  const run = async () => {
    const at = revision;
    setSelected(null);
    setState({ loading: true, data: null, error: null, revision: at });
    try {
      const answer = await inspectRequest(rpc.inspect.interference, {});
      setState({ loading: false, data: isRecord(answer) ? answer : null, error: null, revision: at });
    } catch (error) {
      setState({ loading: false, data: null, error: errorText(error), revision: at });
    }
  };
  useEffect(() => {
    const shown = selected === null ? pairs : pairs.filter((_, i) => i === selected);
    emphasise(shown.flatMap((p) => [p.a, p.b]).filter((b): b is string => typeof b === "string"));
    inspectState().setOverlay({
      markers: shown.flatMap((p): Marker[] =>
        isVec3(p.centroid) ? [{ point: p.centroid, kind: "centroid", label: num(p.volume) + " mm³" }] : [],
      ),
    });
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [data, selected]);
  useEffect(() => () => emphasise([]), []);
  return (
    <div className="flex flex-col gap-2">
      <Button size="sm" isDisabled={state.loading} onPress={() => void run()}>
        {state.loading ? INTERFERENCE_TEXTS.checking : INTERFERENCE_TEXTS.check}
      </Button>
      <LoadStatus state={{ ...state, loading: false }} label={LOADING.checking} />
      {data ? (
        <p className="zorvi-body-s">
          {pairs.length > 0
            ? INTERFERENCE_TEXTS.summary(pairs.length, num(data.total_volume))
            : INTERFERENCE_TEXTS.none(
                typeof data.bodies === "number" ? data.bodies : asList(data.bodies).length,
              )}
        </p>
      ) : null}
      {pairs.length > 0 ? (
        <>
          <Heading>{INTERFERENCE_TEXTS.pairs}</Heading>
          <ul className="flex flex-col">
            {pairs.map((p, i) => (
              <li key={i}>
                <Button
                  size="xs"
                  intent={selected === i ? "secondary" : "ghost"}
                  onPress={() => setSelected(selected === i ? null : i)}
                >
                  {String(p.name_a ?? p.a)} ↔ {String(p.name_b ?? p.b)} {num(p.volume)} mm³
                </Button>
              </li>
            ))}
          </ul>
        </>
      ) : null}
    </div>
  );
}

// -- Section analysis ----------------------------------------------------------------------

export const SECTION_DELAY_MS = 120;

export function SectionPanel() {
  const viewport = useCurrentViewport();
  const [plane, setPlane] = useState<SectionPlaneName>("XY");
  const extent = useMemo(() => sectionExtent(viewport?.sectionBounds() ?? null, plane), [viewport, plane]);
  const [offset, setOffset] = useState<number | null>(null);
  const [flip, setFlip] = useState(false);
  const at = offset ?? defaultOffset(extent);
  const request = sectionRequest(plane, at, flip);
  const key = JSON.stringify(request);

  // The cut shows at once; closing brings back the document's own view section.
  useEffect(() => {
    if (!viewport) return;
    const r = JSON.parse(key) as { origin: Vec3; normal: Vec3 };
    viewport.setSectionPlane(r);
  }, [viewport, key]);
  useEffect(() => {
    if (!viewport) return;
    return () => {
      const docId = useMainStore.getState().docId;
      const cut = docId ? (useSectionStore.getState().sections[docId] ?? null) : null;
      viewport.setSectionPlane(cut ? sectionPlane(cut) : null);
    };
  }, [viewport]);

  const load = useToolLoad(rpc.inspect.section, request, SECTION_DELAY_MS);
  const data = isRecord(load.data) ? load.data : null;
  useEffect(() => {
    const outline: Polyline[] = asList(data?.outline)
      .map(points)
      .filter((p) => p.length > 1);
    inspectState().setOverlay({
      polylines: outline,
      markers:
        data && isVec3(data.centroid)
          ? [{ point: data.centroid, kind: "centroid", label: num(data.area) + " mm²" }]
          : [],
    });
  }, [data]);

  return (
    <div className="flex flex-col gap-2">
      <Choice
        label="Plane"
        value={plane}
        options={SECTION_PLANES.map((p) => [p, p] as const)}
        onChange={(p) => {
          setPlane(p);
          setOffset(null);
        }}
      />
      <NumberInput
        label="Offset"
        value={at}
        step={offsetStep(extent)}
        onChange={(v) => v !== null && setOffset(v)}
      />
      <Range
        label="Offset slider"
        value={at}
        min={extent[0]}
        max={extent[1]}
        step={offsetStep(extent)}
        onChange={setOffset}
      />
      <Check label="Flip side" value={flip} onChange={setFlip} />
      <LoadStatus state={load} label={LOADING.cutting} />
      {data ? (
        <>
          <Rows
            rows={[
              ["Section area", withUnit(data.area, "mm²")],
              ["Centroid", vector(data.centroid)],
            ]}
          />
          <Rows
            rows={asList(data.bodies)
              .filter(isRecord)
              .map((b): [string, string] => [
                String(b.name ?? b.body),
                withUnit(b.area, "mm²") + " · " + withUnit(b.perimeter, "mm"),
              ])}
          />
        </>
      ) : null}
    </div>
  );
}
