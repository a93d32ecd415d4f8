// Level set on faces: switched on, faces are picked on the result surface; the
// field on them (optionally smoothed) is cut at a level; "Create region"
// splits the faces in the model, and a region hands over to a Thicken or Face
// Extrude feature in the Solid workspace.

import { useMemo, useState } from "react";
import { asList, asRecord, isRecord } from "../../base/json";
import { featureTypes } from "../../schema";
import { mainState, useMainStore } from "../../store";
import { Button } from "../../ui/Button";
import { Slider, Switch } from "../../ui/Choice";
import { NullableNumberField } from "../../ui/Field";
import { NoteBanner } from "../../ui/Feedback";
import { Choose } from "../editFields";
import { feaState, useFeaStore } from "../feaStore";
import type { FeaResult } from "../resultFile";
import { fieldContour, type ContourAnswer } from "./derivedCalls";
import {
  buildPatch,
  clampSmoothing,
  LEVEL_SET_TEXTS,
  levelOf,
  levelSetLine,
  nodeScalar,
  resolveFaces,
  SMOOTHING_MAX,
  type DisplayedBody,
} from "./levelSet";
import { levelSetOf, switchLevelSet } from "./levelSetRules";

export const LEVEL_SET_PANEL_TEXTS = {
  toggle: "level set on faces",
  create: "Create region",
  thicken: "Thicken / Push normal…",
  thickenTip: "the region's faces thickened along their normal (outside: a pad, inside: a pocket)",
  extrude: "Extrude along…",
  extrudeTip: "the region's faces extruded along a direction (an axis or a vector)",
  noFaceExtrude: "this server has no Face Extrude feature",
} as const;

/** Hands a region's faces to a new feature of the Solid workspace. */
function openRegionFeature(featureType: "thicken" | "face_extrude", faces: unknown[]) {
  const main = mainState();
  main.setWorkspace("Solid");
  main.openDialog({
    kind: "feature",
    mode: "create",
    featureType,
    inputs: { type: featureType, faces, operation: "join" },
  });
}

export function LevelSetPanel({
  studyId,
  jobId,
  result,
  field,
  component,
  unit,
}: {
  studyId: string;
  jobId: string;
  result: FeaResult;
  field: string;
  component: string;
  unit: string;
}) {
  const state = useFeaStore((s) => levelSetOf(s));
  const qovr = useMainStore((s) => s.qovr);
  const document = useMainStore((s) => s.document);
  const schema = useMainStore((s) => s.schema);
  const [busy, setBusy] = useState(false);
  const [answer, setAnswer] = useState<ContourAnswer | null>(null);
  const [region, setRegion] = useState<"above" | "below">("above");

  const scalar = useMemo(() => nodeScalar(result, field, component), [result, field, component]);
  const patch = useMemo(
    () =>
      state && scalar
        ? buildPatch(
            { nodes: result.nodes, tris: result.tris, triFace: result.triFace },
            state.faces,
            scalar,
            state.smoothing,
          )
        : null,
    [state, scalar, result],
  );
  const bodies: DisplayedBody[] = useMemo(
    () =>
      (qovr?.bodies ?? []).map((b) => ({
        id: String(b.meta.id),
        feature_id: (b.meta.feature_id as string | null | undefined) ?? null,
        occurrence_id: b.meta.occurrence_id as string | undefined,
        faces: asList((b.meta as { faces?: unknown }).faces).filter(isRecord) as { name: string }[],
      })),
    [qovr],
  );
  const set = (part: Partial<NonNullable<typeof state>>) =>
    state && feaState().set({ levelSet: { ...state, ...part } });

  if (!state)
    return (
      <Switch isSelected={false} onChange={() => feaState().set(switchLevelSet(true))}>
        {LEVEL_SET_PANEL_TEXTS.toggle}
      </Switch>
    );

  const faces = resolveFaces(result.header, state.faces, bodies);
  const featureName = (id: string) => {
    const feature = asList(asRecord(document).features).find((f) => isRecord(f) && f.id === id);
    return isRecord(feature) && typeof feature.name === "string" && feature.name !== "" ? feature.name : id;
  };
  const range = patch?.range ?? null;
  const level = levelOf(state, range);
  const hasFaceExtrude = schema !== null && featureTypes(schema).includes("face_extrude");
  const canCreate =
    !busy && patch !== null && range !== null && faces.refs.length > 0 && !faces.severalBodies;

  const create = async () => {
    if (level === null) return;
    setBusy(true);
    const out = await fieldContour({
      studyId,
      jobId,
      field,
      component,
      level,
      faces: faces.refs,
      smoothing: state.smoothing,
    });
    setBusy(false);
    feaState().set({ levelSet: { ...state, picking: false } });
    if (out) setAnswer(out);
  };
  const regionFaces = answer ? (region === "above" ? answer.above : answer.below) : [];

  return (
    <section className="flex flex-col gap-1" aria-label="Level set on faces" data-section="level-set">
      <Switch isSelected onChange={() => feaState().set(switchLevelSet(false))}>
        {LEVEL_SET_PANEL_TEXTS.toggle}
      </Switch>
      <div className="flex items-center gap-1">
        <Button
          size="sm"
          intent={state.picking ? "primary" : "secondary"}
          onPress={() => set({ picking: !state.picking })}
        >
          {state.picking ? LEVEL_SET_TEXTS.picking : LEVEL_SET_TEXTS.pick}
        </Button>
        <span className="zorvi-caption text-fg-subtle">{LEVEL_SET_TEXTS.pickHint}</span>
      </div>
      {faces.resolved.length > 0 ? (
        <ul className="flex flex-col gap-0.5 zorvi-caption">
          {faces.resolved.map((r) => (
            <li key={r.face} className="flex items-center justify-between gap-1">
              <span>
                {r.ref
                  ? featureName(r.ref.feature_id) + " / " + r.ref.role
                  : "face " + r.face + " (not in the model)"}
              </span>
              <Button
                size="sm"
                intent="ghost"
                aria-label={"Remove face " + r.face}
                onPress={() => set({ faces: state.faces.filter((f) => f !== r.face) })}
              >
                ×
              </Button>
            </li>
          ))}
        </ul>
      ) : null}
      {state.faces.length > 0 ? (
        <Button size="sm" intent="ghost" onPress={() => set({ faces: [] })}>
          Clear
        </Button>
      ) : null}
      {faces.warnings.map((w) => (
        <NoteBanner key={w} intent="warning">
          {w}
        </NoteBanner>
      ))}
      {range && level !== null ? (
        <>
          <Slider
            label={"level (" + unit + ")"}
            minValue={range[0]}
            maxValue={range[1]}
            step={range[1] > range[0] ? (range[1] - range[0]) / 200 : 1}
            value={level}
            onChange={(v) => set({ level: v as number })}
          />
          <NullableNumberField
            label={"level (" + unit + ")"}
            value={Number(level.toPrecision(6))}
            onChange={(v) => set({ level: v })}
          />
          <span className="zorvi-caption">{patch ? levelSetLine(patch, level, unit) : ""}</span>
        </>
      ) : null}
      <NullableNumberField
        label="smoothing"
        value={state.smoothing}
        min={0}
        max={SMOOTHING_MAX}
        onChange={(v) => set({ smoothing: clampSmoothing(v ?? 0) })}
      />
      <Button size="sm" isDisabled={!canCreate} onPress={() => void create()}>
        {LEVEL_SET_PANEL_TEXTS.create}
      </Button>
      {answer ? (
        <>
          {answer.warnings.map((w) => (
            <NoteBanner key={w.code + w.message} intent="warning">
              {w.message}
            </NoteBanner>
          ))}
          <span className="zorvi-caption">
            {LEVEL_SET_TEXTS.made(answer.featureId, answer.above.length, answer.below.length)}
          </span>
          <Choose
            label="Region"
            value={region}
            options={[
              { id: "above", label: "Above (" + answer.above.length + ")" },
              { id: "below", label: "Below (" + answer.below.length + ")" },
            ]}
            onChange={setRegion}
          />
          {regionFaces.length === 0 ? (
            <span className="zorvi-caption text-fg-subtle">{LEVEL_SET_TEXTS.emptyRegion(region)}</span>
          ) : (
            <div className="flex gap-1">
              <span title={LEVEL_SET_PANEL_TEXTS.thickenTip}>
                <Button
                  size="sm"
                  intent="secondary"
                  onPress={() => openRegionFeature("thicken", regionFaces)}
                >
                  {LEVEL_SET_PANEL_TEXTS.thicken}
                </Button>
              </span>
              <span
                title={
                  hasFaceExtrude ? LEVEL_SET_PANEL_TEXTS.extrudeTip : LEVEL_SET_PANEL_TEXTS.noFaceExtrude
                }
              >
                <Button
                  size="sm"
                  intent="secondary"
                  isDisabled={!hasFaceExtrude}
                  onPress={() => openRegionFeature("face_extrude", regionFaces)}
                >
                  {LEVEL_SET_PANEL_TEXTS.extrude}
                </Button>
              </span>
            </div>
          )}
        </>
      ) : null}
    </section>
  );
}
