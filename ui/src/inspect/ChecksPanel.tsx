// The manufacturability checks (wall thickness, overhang, undercut,
// clearance) in one panel: the bodies and limits asked about, the answer's map
// as the viewport's colour map with its legend, the limits used, the faces to
// fix and the suggested fixes.

import { type InspectMethod } from "./inspectApi";
import { rpc } from "../backend";
import { useEffect, useState } from "react";
import { asList, isRecord } from "../base/json";
import { mainState } from "../store";
import { Button } from "../ui/Button";
import { Badge, NoteBanner } from "../ui/Feedback";
import { type ColorMap, useSceneLayerStore } from "../viewport";
import { entitySpec } from "./entitySpecs";
import { mapLegend } from "./legend";
import { num } from "./numbers";
import { Check, Heading, LoadStatus, NumberInput, Pick, PickList, Range } from "./parts";
import { LOADING, type CheckToolId } from "./tools";
import { ChosenFaceList, useChosenFace } from "./chosenFaces";
import { useToolLoad } from "./useToolLoad";
import { useToolPicks } from "./useToolPicks";

export const CHECK_DELAY_MS = 200;

const METHOD: Record<CheckToolId, InspectMethod> = {
  wall: rpc.inspect.wall_thickness,
  overhang: rpc.inspect.overhang,
  undercut: rpc.inspect.undercut,
  clearance: rpc.inspect.clearance,
};

export const CHECK_TEXTS = {
  bodies: "Bodies (empty = all solids)",
  ruleMm: "mm (empty: rule)",
  ruleDeg: "deg (empty: rule)",
  clearanceMm: "mm (empty: 0.5 EST)",
  touching: "Report touching bodies",
  facesToFix: "Faces to fix",
  suggestions: "Suggestions",
  fix: "Fix…",
  use: "Use",
} as const;

/** The limits the answer used, in this order, with their labels. */
const LIMITS: [string, string, string][] = [
  ["min_wall", "Min wall", "mm"],
  ["max_wall", "Max wall", "mm"],
  ["max_overhang", "Max overhang", "deg"],
  ["support_area", "Support area", "mm²"],
  ["pull", "Pull", ""],
  ["min_draft", "Min draft", "deg"],
  ["min_clearance", "Min clearance", "mm"],
];

const DIRECTIONS = ["+Z", "-Z", "+X", "-X", "+Y", "-Y"] as const;

export interface CheckParams {
  minWall: number | null;
  maxWall: number | null;
  direction: string;
  maxAngle: number | null;
  minDraft: number | null;
  minClearance: number | null;
  touching: boolean;
}

const initialParams = (tool: CheckToolId): CheckParams => ({
  minWall: null,
  maxWall: null,
  direction: tool === "undercut" ? "Rule" : "+Z",
  maxAngle: null,
  minDraft: null,
  minClearance: null,
  touching: false,
});

/** What a check asks: always a map, the picked bodies when any, and the check's own limits. */
export function checkRequest(
  tool: CheckToolId,
  p: CheckParams,
  bodies: readonly unknown[],
): Record<string, unknown> {
  const out: Record<string, unknown> = { map: true };
  if (bodies.length > 0) out.bodies = bodies;
  const set = (key: string, value: unknown) => {
    if (value !== null && value !== undefined) out[key] = value;
  };
  if (tool === "wall") {
    set("min_wall", p.minWall);
    set("max_wall", p.maxWall);
  } else if (tool === "overhang") {
    out.direction = p.direction;
    set("max_angle", p.maxAngle);
  } else if (tool === "undercut") {
    if (p.direction !== "Rule") out.direction = p.direction;
    set("min_draft", p.minDraft);
  } else {
    set("min_clearance", p.minClearance);
    if (p.touching) out.touching = "report";
  }
  return out;
}

function limitRows(data: Record<string, unknown>): { label: string; value: string; tag: string | null }[] {
  const thresholds = isRecord(data.thresholds) ? data.thresholds : {};
  const rules = isRecord(data.rules) ? data.rules : {};
  const rows: { label: string; value: string; tag: string | null }[] = [];
  const title = rules.material_title ?? rules.title ?? rules.material;
  if (typeof title === "string") rows.push({ label: "Plastic rule", value: title, tag: null });
  for (const [key, label, unitText] of LIMITS) {
    const entry = thresholds[key] ?? rules[key];
    if (entry === undefined || entry === null) continue;
    const value = isRecord(entry) ? entry.value : entry;
    const tag = isRecord(entry) && typeof entry.tag === "string" ? entry.tag : null;
    const text = typeof value === "number" ? num(value, 2) + (unitText ? " " + unitText : "") : String(value);
    rows.push({ label, value: text, tag });
  }
  return rows;
}

function faceText(face: Record<string, unknown>): string {
  let text = String(face.face ?? "") + ": " + String(face.problem ?? "");
  if (typeof face.min === "number" || typeof face.max === "number")
    text += " · " + num(face.min) + " … " + num(face.max) + " mm";
  if (typeof face.draft === "number") text += " · " + num(face.draft, 1) + "°";
  if (typeof face.support_area === "number") text += " · " + num(face.support_area) + " mm²";
  return text;
}

export function ChecksPanel({ tool }: { tool: CheckToolId }) {
  const bodies = useToolPicks({ id: "inspect:check:" + tool, kinds: ["body"], max: 1000 });
  const [params, setParams] = useState<CheckParams>(() => initialParams(tool));
  const set = (change: Partial<CheckParams>) => setParams((p) => ({ ...p, ...change }));
  const specs = bodies.picks.map((p) => entitySpec(p, () => null));
  const load = useToolLoad(METHOD[tool], checkRequest(tool, params, specs), CHECK_DELAY_MS);
  const data = isRecord(load.data) ? load.data : null;
  const map = data && isRecord(data.map) ? (data.map as unknown as ColorMap) : null;
  useEffect(() => useSceneLayerStore.getState().setColorMap(map), [map]);
  useEffect(() => () => useSceneLayerStore.getState().setColorMap(null), []);
  const faces = asList(data?.faces).filter(isRecord);
  const [chosen, setChosen] = useChosenFace(faces);

  const fix = (s: Record<string, unknown>) => {
    const type = s.feature_type ?? s.type ?? s.op;
    if (typeof type !== "string") return;
    mainState().openDialog({
      kind: "feature",
      mode: "create",
      featureType: type,
      inputs: isRecord(s.inputs) ? s.inputs : {},
    });
  };
  const use = (s: Record<string, unknown>) => {
    const axis = s.axis ?? s.direction;
    if (typeof axis === "string") set({ direction: axis });
  };

  return (
    <div className="flex flex-col gap-2">
      <PickList picks={bodies} title={CHECK_TEXTS.bodies} />
      {tool === "wall" ? (
        <>
          <NumberInput
            label="Min wall"
            placeholder={CHECK_TEXTS.ruleMm}
            value={params.minWall}
            min={0}
            onChange={(v) => set({ minWall: v })}
          />
          <NumberInput
            label="Max wall"
            placeholder={CHECK_TEXTS.ruleMm}
            value={params.maxWall}
            min={0}
            onChange={(v) => set({ maxWall: v })}
          />
        </>
      ) : null}
      {tool === "overhang" ? (
        <>
          <Pick
            label="Build direction"
            value={params.direction}
            options={DIRECTIONS.map((d) => [d, d] as const)}
            onChange={(d) => set({ direction: d })}
          />
          <Range
            label="Max overhang angle"
            value={params.maxAngle ?? 45}
            min={10}
            max={80}
            step={5}
            onChange={(v) => set({ maxAngle: v })}
          />
        </>
      ) : null}
      {tool === "undercut" ? (
        <>
          <Pick
            label="Pull direction"
            value={params.direction}
            options={[["Rule", "Rule"], ...DIRECTIONS.map((d) => [d, d] as const)]}
            onChange={(d) => set({ direction: d })}
          />
          <NumberInput
            label="Min draft"
            placeholder={CHECK_TEXTS.ruleDeg}
            value={params.minDraft}
            min={0}
            onChange={(v) => set({ minDraft: v })}
          />
        </>
      ) : null}
      {tool === "clearance" ? (
        <>
          <NumberInput
            label="Min clearance"
            placeholder={CHECK_TEXTS.clearanceMm}
            value={params.minClearance}
            min={0}
            onChange={(v) => set({ minClearance: v })}
          />
          <Check
            label={CHECK_TEXTS.touching}
            value={params.touching}
            onChange={(v) => set({ touching: v })}
          />
        </>
      ) : null}
      <LoadStatus state={load} label={LOADING.checking} />
      {data ? (
        <>
          <ul className="zorvi-body-s flex flex-col" aria-label="Legend" data-testid="check-legend">
            {mapLegend(data.map).map((entry, i) => (
              <li key={i} className={"map-" + entry.role}>
                {entry.label}
              </li>
            ))}
          </ul>
          {data.summary !== undefined ? (
            <NoteBanner intent={data.ok === true ? "success" : "warning"}>{String(data.summary)}</NoteBanner>
          ) : null}
          <ul className="zorvi-body-s flex flex-col gap-0.5">
            {limitRows(data).map((row) => (
              <li key={row.label} className="flex items-center justify-between gap-2">
                <span className="text-fg-subtle">{row.label}</span>
                <span className="flex items-center gap-1 tabular-nums">
                  {row.value}
                  {row.tag ? (
                    <Badge intent={row.tag === "USER" ? "neutral" : "warning"}>{row.tag}</Badge>
                  ) : null}
                </span>
              </li>
            ))}
          </ul>
          {faces.length > 0 ? (
            <ChosenFaceList
              title={CHECK_TEXTS.facesToFix}
              faces={faces}
              chosen={chosen}
              onChoose={setChosen}
              text={faceText}
            />
          ) : null}
          {asList(data.suggestions).length > 0 ? (
            <>
              <Heading>{CHECK_TEXTS.suggestions}</Heading>
              <ul className="flex flex-col gap-1">
                {asList(data.suggestions)
                  .filter(isRecord)
                  .map((s, i) => (
                    <li key={i} className="zorvi-body-s flex items-center gap-2">
                      <span className="flex-1">{String(s.text ?? s.label ?? s.title ?? "")}</span>
                      {typeof (s.feature_type ?? s.type ?? s.op) === "string" ? (
                        <Button size="xs" onPress={() => fix(s)}>
                          {CHECK_TEXTS.fix}
                        </Button>
                      ) : typeof (s.axis ?? s.direction) === "string" ? (
                        <Button size="xs" onPress={() => use(s)}>
                          {CHECK_TEXTS.use}
                        </Button>
                      ) : null}
                    </li>
                  ))}
              </ul>
            </>
          ) : null}
        </>
      ) : null}
    </div>
  );
}
