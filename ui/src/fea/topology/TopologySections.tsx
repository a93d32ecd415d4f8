// The topology study's sections of the study dialog's Model tab: the design
// space (body roles, preserved faces and sketch regions, load faces, obstacles,
// the region preview), the load cases, the objective with its constraints, and
// the manufacturing rules. Each edit rewrites the draft's topology record
// through the rules of ./record.

import { useMemo, useState, type ReactNode } from "react";
import { Plus, X } from "lucide-react";
import { asList, isRecord } from "../../base/json";
import { bodyRows } from "../../browser/bodyRows";
import { SelectionInputWidget } from "../../forms/SelectionField";
import type { ProfileRef, TopoRef } from "../../schema";
import { mergeProfiles, profileCodec } from "../../selection/codecs";
import { useSelectionInput } from "../../selection/useSelectionInput";
import { useMainStore } from "../../store/mainStore";
import { Button, IconButton } from "../../ui/Button";
import { Checkbox, ListItem, Select } from "../../ui/Choice";
import { TargetsField } from "../editFields";
import { LoadCaseEditor } from "../LoadCaseEditor";
import { previewRegions } from "../feaApi";
import { useFeaStore } from "../feaStore";
import { FocusTarget, Line, Section, Setting, useSettings, type SettingSpec } from "../settingFields";
import { useStudyInfo } from "../studyInfo";
import { CONSTRAINTS, OBJECTIVES, constraintEntry, objectiveEntry, type ConstraintKind } from "./catalogue";
import { DirectionInput, KeyProblem, NumberInput, VectorInputs } from "./fields";
import {
  addedConstraint,
  BODY_ROLES,
  bodyRole,
  caseName,
  constraintMax,
  constraintsOf,
  constraintStep,
  DEFAULT_MAX_TEMPERATURE,
  isPerCase,
  loadCasesOf,
  manufacturingOf,
  MAX_SYMMETRY_PLANES,
  NEW_EXTRUSION,
  newCaseId,
  newObstacle,
  nextCase,
  OBSTACLE_KINDS,
  obstacleBodies,
  obstacleRadius,
  objectiveOf,
  TOPOLOGY_TEXTS,
  withBodyRole,
  withConstraintKind,
  withDraw,
  withoutCase,
  withOverhang,
  withPlaneAdded,
  type BodyRole,
  type ObstacleKind,
} from "./record";

type Rec = Record<string, unknown>;

export const TOPOLOGY_DIALOG_TEXTS = {
  designSpace: "Design space",
  rolesUnknown: "every body of the study is design space (save the study to choose per body)",
  preserve: "Preserve",
  addFaces: "Add faces",
  faces: "Faces",
  meshSize: "the mesh size",
  preserveRegions: "Preserve regions",
  addRegion: "Add sketch region",
  noSketches: "draw a sketch of the regions to keep first",
  wholeSketch: "none picked: the whole sketch",
  throughAll: "through all",
  loadFaces: "keep material at the load and support faces",
  obstacles: "Obstacles",
  addObstacle: "Add obstacle",
  preview: "Preview",
  previewRegions: "Preview regions",
  timeIteration: "Time an iteration",
  saveFirst: "save the study to preview its regions",
  loadCases: "Load cases",
  remove: "Remove",
  objective: "Objective and constraints",
  addConstraint: "Add constraint",
  loadCase: "Load case",
  everyCase: "Every case",
  at: "At",
  pickedTargets: "Picked faces / vertex",
  pickHint: "a vertex or faces (their mean)",
  remoteForce: (name: string) => name + " (its reference point)",
  direction: "Direction",
  manufacturing: "Manufacturing",
  symmetry: "Symmetry",
  addPlane: "Add symmetry plane",
  extrusion: "Extrusion",
  extrusionSwitch: "constant cross-section",
  draw: "Draw",
  drawSwitch: "draw direction (no undercuts)",
  twoSided: "two-sided (parting surface in between)",
  overhang: "Overhang",
  overhangSwitch: "self-supporting (overhang limit)",
  enclosedVoids: "Enclosed voids",
  voidSwitch: "no enclosed void (powder removal)",
  drainFaces: "Drain faces",
} as const;

const T = TOPOLOGY_DIALOG_TEXTS;

/** The draft's topology record and a way to rewrite it. */
function useTopology(): [Rec, (change: (topology: Rec) => Rec) => void] {
  const topology = useSettings((s) => s.draft.topology);
  const update = useSettings((s) => s.update);
  return [topology, (change) => update((d) => ({ ...d, topology: change(d.topology) }))];
}

const spec = (key: string, label: string, extra: Partial<SettingSpec> = {}): SettingSpec => ({
  key,
  label,
  ...extra,
});

const loadName = (load: Rec) =>
  typeof load.name === "string" && load.name !== "" ? load.name : String(load.id);

function RemoveButton({ label, onPress }: { label: string; onPress: () => void }) {
  return <IconButton icon={<X size={12} />} label={label} size="sq-xs" intent="ghost" onPress={onPress} />;
}

function Entry({ children }: { children: ReactNode }) {
  return <div className="flex flex-col gap-1 rounded-control border border-hairline p-1.5">{children}</div>;
}

// ---- design space ------------------------------------------------------------------------------

function BodyRoles() {
  const [topology, setTopology] = useTopology();
  const studyId = useSettings((s) => s.studyId);
  const listed = useFeaStore((s) => (studyId ? s.status[studyId]?.bodies : undefined));
  const bodies = useMemo(
    () =>
      asList(listed)
        .filter(isRecord)
        .map((b) => ({ id: String(b.id), label: String(b.label ?? b.id) })),
    [listed],
  );
  return (
    <FocusTarget settingKey="topology.design_bodies">
      {bodies.length === 0 ? (
        <p className="zorvi-caption text-fg-subtle">{T.rolesUnknown}</p>
      ) : (
        <div className="flex flex-col gap-0.5">
          {bodies.map((b) => (
            <Line key={b.id} label={b.label}>
              <Select
                aria-label={"Role of " + b.label}
                size="sm"
                selectedKey={bodyRole(topology, b.id)}
                onSelectionChange={(role) =>
                  setTopology((t) =>
                    withBodyRole(
                      t,
                      bodies.map((x) => x.id),
                      b.id,
                      role as BodyRole,
                    ),
                  )
                }
              >
                {BODY_ROLES.map((r) => (
                  <ListItem key={r.role} id={r.role} textValue={r.label}>
                    {r.label}
                  </ListItem>
                ))}
              </Select>
            </Line>
          ))}
        </div>
      )}
      <KeyProblem settingKey="topology.design_bodies" />
    </FocusTarget>
  );
}

function PreserveFaces() {
  const [topology, setTopology] = useTopology();
  const sets = asList(topology.preserve).filter(isRecord);
  const [adding, setAdding] = useState(false);
  const write = (next: Rec[]) => setTopology((t) => ({ ...t, preserve: next }));
  return (
    <FocusTarget settingKey="topology.preserve">
      <div className="flex flex-col gap-1">
        <span className="zorvi-caption text-fg-muted">{T.preserve}</span>
        {sets.map((set, i) => (
          <Entry key={i}>
            <TargetsField
              id={"fea-topology-preserve-" + i}
              label={T.faces + " " + (i + 1)}
              what="faces"
              on="faces"
              value={set.faces}
              // A set with no face left goes: the record holds at least one.
              onChange={(faces) =>
                write(
                  faces.length === 0
                    ? sets.filter((_, k) => k !== i)
                    : sets.map((x, k) => (k === i ? { ...x, faces } : x)),
                )
              }
            />
            <div className="flex items-center gap-1">
              <NumberInput
                label={"Thickness of face set " + (i + 1) + " (mm)"}
                value={set.thickness}
                placeholder={T.meshSize}
                min={0}
                className="w-28"
                onChange={(v) =>
                  write(
                    sets.map((x, k) => (k === i ? { ...x, thickness: v !== null && v > 0 ? v : null } : x)),
                  )
                }
              />
              <span className="zorvi-caption text-fg-subtle">mm</span>
              <span className="flex-1" />
              <RemoveButton
                label={"Remove face set " + (i + 1)}
                onPress={() => write(sets.filter((_, k) => k !== i))}
              />
            </div>
          </Entry>
        ))}
        {adding ? (
          <TargetsField
            id="fea-topology-preserve-new"
            label={T.faces}
            what="faces"
            on="faces"
            value={[]}
            autoActivate
            onChange={(faces: TopoRef[]) => {
              if (faces.length === 0) return;
              write([...sets, { faces, thickness: null }]);
              setAdding(false);
            }}
          />
        ) : (
          <Button size="xs" intent="outline" onPress={() => setAdding(true)}>
            <Plus size={12} aria-hidden /> {T.addFaces}
          </Button>
        )}
      </div>
    </FocusTarget>
  );
}

function RegionPicks({
  index,
  profile,
  onChange,
}: {
  index: number;
  profile: ProfileRef;
  onChange: (p: ProfileRef) => void;
}) {
  const values = useMemo(() => [profile], [profile]);
  const input = useSelectionInput<ProfileRef>({
    id: "fea-topology-region-" + index,
    kinds: ["face"],
    values,
    codec: profileCodec,
    multiple: true,
    // Picks on another sketch are no part of this region.
    onChange: (next) => {
      const own = mergeProfiles(next.filter((v) => v.sketch_id === profile.sketch_id));
      onChange(own[0] ?? { ...profile, regions: [] });
    },
  });
  return (
    <SelectionInputWidget input={input} label={"Regions of entry " + (index + 1)} what="sketch regions" />
  );
}

function PreserveRegions() {
  const [topology, setTopology] = useTopology();
  const features = useMainStore((s) => s.document?.features);
  const sketches = useMemo(
    () =>
      (features ?? [])
        .filter((f) => f.inputs?.type === "sketch")
        .map((f) => ({ id: f.id, name: f.name || f.id })),
    [features],
  );
  const regions = asList(topology.preserve_regions).filter(isRecord);
  const write = (next: Rec[]) => setTopology((t) => ({ ...t, preserve_regions: next }));
  const sketchName = (id: unknown) => sketches.find((s) => s.id === id)?.name ?? String(id);
  return (
    <FocusTarget settingKey="topology.preserve_regions">
      <div className="flex flex-col gap-1">
        <span className="zorvi-caption text-fg-muted">{T.preserveRegions}</span>
        {regions.map((region, i) => {
          const profile = (isRecord(region.profile) ? region.profile : { sketch_id: "" }) as ProfileRef;
          return (
            <Entry key={i}>
              <div className="flex items-center gap-1">
                <span className="zorvi-caption flex-1 truncate">{sketchName(profile.sketch_id)}</span>
                <RemoveButton
                  label={"Remove region " + (i + 1)}
                  onPress={() => write(regions.filter((_, k) => k !== i))}
                />
              </div>
              <RegionPicks
                index={i}
                profile={profile}
                onChange={(p) => write(regions.map((x, k) => (k === i ? { ...x, profile: p } : x)))}
              />
              {(profile.regions ?? []).length === 0 ? (
                <span className="zorvi-caption text-fg-subtle">{T.wholeSketch}</span>
              ) : null}
              <div className="flex items-center gap-1">
                <NumberInput
                  label={"Depth of region " + (i + 1) + " (mm)"}
                  value={region.depth}
                  placeholder={T.throughAll}
                  className="w-28"
                  onChange={(depth) => write(regions.map((x, k) => (k === i ? { ...x, depth } : x)))}
                />
                <span className="zorvi-caption text-fg-subtle">mm</span>
              </div>
            </Entry>
          );
        })}
        {sketches.length === 0 ? (
          <span className="zorvi-caption text-fg-subtle">{T.noSketches}</span>
        ) : (
          <Select
            aria-label={T.addRegion}
            placeholder={T.addRegion}
            size="sm"
            selectedKey={null}
            onSelectionChange={(id) =>
              id !== null &&
              write([...regions, { profile: { sketch_id: String(id), regions: [] }, depth: null }])
            }
          >
            {sketches.map((s) => (
              <ListItem key={s.id} id={s.id} textValue={s.name}>
                {s.name}
              </ListItem>
            ))}
          </Select>
        )}
      </div>
    </FocusTarget>
  );
}

const VECTOR_FIELDS: Record<ObstacleKind, [string, string][]> = {
  body: [],
  box: [
    ["min", "Min"],
    ["max", "Max"],
  ],
  cylinder: [
    ["p0", "From"],
    ["p1", "To"],
  ],
  sphere: [["center", "Centre"]],
};

function Obstacles() {
  const [topology, setTopology] = useTopology();
  const document = useMainStore((s) => s.document);
  const qovr = useMainStore((s) => s.qovr);
  const studyId = useSettings((s) => s.studyId);
  const listed = useFeaStore((s) => (studyId ? s.status[studyId]?.bodies : undefined));
  const offered = useMemo(() => {
    const solids = bodyRows(
      (qovr?.bodies ?? [])
        .map((b) => b.meta)
        .filter((meta) => meta.hidden !== true && meta.body_kind !== "surface" && meta.consumed !== true),
      document,
    ).map((row) => ({ id: row.id, label: row.name }));
    const inStudy = asList(listed)
      .filter(isRecord)
      .map((b) => String(b.id));
    return obstacleBodies(solids, inStudy);
  }, [qovr, document, listed]);
  const obstacles = asList(topology.obstacles).filter(isRecord);
  const write = (next: Rec[]) => setTopology((t) => ({ ...t, obstacles: next }));
  const change = (i: number, patch: Rec) =>
    write(obstacles.map((x, k) => (k === i ? { ...x, ...patch } : x)));
  return (
    <FocusTarget settingKey="topology.obstacles">
      <div className="flex flex-col gap-1">
        <span className="zorvi-caption text-fg-muted">{T.obstacles}</span>
        {obstacles.map((obstacle, i) => {
          const kind = String(obstacle.kind) as ObstacleKind;
          return (
            <Entry key={i}>
              <div className="flex items-center gap-1">
                <Select
                  aria-label={"Obstacle " + (i + 1)}
                  size="sm"
                  className="flex-1"
                  selectedKey={kind}
                  onSelectionChange={(k) =>
                    write(
                      obstacles.map((x, n) =>
                        n === i ? newObstacle(k as ObstacleKind, offered[0]?.id ?? null) : x,
                      ),
                    )
                  }
                >
                  {OBSTACLE_KINDS.map((o) => (
                    <ListItem key={o.kind} id={o.kind} textValue={o.label}>
                      {o.label}
                    </ListItem>
                  ))}
                </Select>
                <RemoveButton
                  label={"Remove obstacle " + (i + 1)}
                  onPress={() => write(obstacles.filter((_, k) => k !== i))}
                />
              </div>
              {kind === "body" ? (
                <Select
                  aria-label={"Body of obstacle " + (i + 1)}
                  size="sm"
                  selectedKey={typeof obstacle.body === "string" ? obstacle.body : null}
                  onSelectionChange={(body) => change(i, { body: String(body) })}
                >
                  {offered.map((b) => (
                    <ListItem key={b.id} id={b.id} textValue={b.label}>
                      {b.label}
                    </ListItem>
                  ))}
                </Select>
              ) : null}
              {(VECTOR_FIELDS[kind] ?? []).map(([key, label]) => (
                <Line key={key} label={label + " (mm)"}>
                  <VectorInputs
                    label={label + " of obstacle " + (i + 1)}
                    value={obstacle[key]}
                    onChange={(v) => change(i, { [key]: v })}
                  />
                </Line>
              ))}
              {kind === "cylinder" || kind === "sphere" ? (
                <Line label="Radius (mm)">
                  <NumberInput
                    label={"Radius of obstacle " + (i + 1)}
                    value={obstacle.radius}
                    onChange={(v) => change(i, { radius: obstacleRadius(v ?? 0) })}
                  />
                </Line>
              ) : null}
            </Entry>
          );
        })}
        <Button size="xs" intent="outline" onPress={() => write([...obstacles, newObstacle("box", null)])}>
          <Plus size={12} aria-hidden /> {T.addObstacle}
        </Button>
      </div>
    </FocusTarget>
  );
}

function Preview() {
  const studyId = useSettings((s) => s.studyId);
  const unsaved = useSettings((s) => JSON.stringify(s.draft.topology) !== JSON.stringify(s.loaded.topology));
  const blocked = studyId === null || unsaved;
  return (
    <div className="flex flex-col gap-1">
      <span className="zorvi-caption text-fg-muted">{T.preview}</span>
      <div className="flex flex-wrap gap-1">
        <Button
          size="xs"
          intent="outline"
          isDisabled={blocked}
          onPress={() => studyId && void previewRegions(studyId)}
        >
          {T.previewRegions}
        </Button>
        <Button
          size="xs"
          intent="outline"
          isDisabled={blocked}
          onPress={() => studyId && void previewRegions(studyId, true)}
        >
          {T.timeIteration}
        </Button>
      </div>
      {blocked ? <span className="zorvi-caption text-fg-subtle">{T.saveFirst}</span> : null}
    </div>
  );
}

export function DesignSpaceSection() {
  return (
    <Section
      id="topology_design"
      title={T.designSpace}
      tail={[
        spec("topology.preserve_loads", "Load faces", { kind: "check", text: T.loadFaces }),
        spec("topology.preserve_thickness", "Thickness", { unit: "mm", placeholder: T.meshSize }),
      ]}
      footer={
        <>
          <Obstacles />
          <Preview />
        </>
      }
    >
      <BodyRoles />
      <PreserveFaces />
      <PreserveRegions />
    </Section>
  );
}

// ---- load cases ------------------------------------------------------------------------------------

export function TopologyLoadCasesSection({ newId = newCaseId }: { newId?: () => string }) {
  const { facts } = useStudyInfo();
  const [topology, setTopology] = useTopology();
  const cases = loadCasesOf(topology);
  const write = (next: Rec[]) => setTopology((t) => ({ ...t, load_cases: next }));
  return (
    <Section id="topology_load_cases" title={T.loadCases}>
      <FocusTarget settingKey="topology.load_cases">
        <LoadCaseEditor
          cases={cases}
          loads={facts.loads}
          onChange={write}
          onRemove={(i) => setTopology((t) => withoutCase(t, i))}
          onAdd={() => write([...cases, nextCase(cases, facts.loads, newId())])}
          weighted
          placeholder={(i) => caseName({}, i)}
        />
        <KeyProblem settingKey="topology.load_cases" />
      </FocusTarget>
    </Section>
  );
}

// ---- objective and constraints ---------------------------------------------------------------------

const PICKED = "";

// A choice of one record by id, or none (null) under its own label.
function IdOrNoneSelect({
  label,
  none,
  choices,
  value,
  onChange,
}: {
  label: string;
  none: string;
  choices: { id: string; name: string }[];
  value: unknown;
  onChange: (id: string | null) => void;
}) {
  return (
    <Select
      aria-label={label}
      size="sm"
      selectedKey={typeof value === "string" ? value : PICKED}
      onSelectionChange={(id) => onChange(id === PICKED ? null : String(id))}
    >
      {[{ id: PICKED, name: none }, ...choices].map((c) => (
        <ListItem key={c.id} id={c.id} textValue={c.name}>
          {c.name}
        </ListItem>
      ))}
    </Select>
  );
}

function ConstraintEntry({ index, constraint }: { index: number; constraint: Rec }) {
  const { facts } = useStudyInfo();
  const [topology, setTopology] = useTopology();
  const n = index + 1;
  const entry = constraintEntry(constraint.kind);
  const write = (next: Rec | null) =>
    setTopology((t) => {
      const list = constraintsOf(t);
      return {
        ...t,
        constraints:
          next === null ? list.filter((_, k) => k !== index) : list.map((c, k) => (k === index ? next : c)),
      };
    });
  const cases = loadCasesOf(topology);
  const remoteForces = facts.loads.filter(
    (l) =>
      l.kind === "remote_force" &&
      (l.coupling === undefined || l.coupling === null || l.coupling === "distributed"),
  );
  return (
    <Entry>
      <div className="flex items-center gap-1">
        <Select
          aria-label={"Constraint " + n}
          size="sm"
          className="flex-1"
          selectedKey={String(constraint.kind)}
          onSelectionChange={(kind) => write(withConstraintKind(constraint, kind as ConstraintKind))}
        >
          {CONSTRAINTS.map((c) => (
            <ListItem key={c.kind} id={c.kind} textValue={c.label}>
              {c.label}
            </ListItem>
          ))}
        </Select>
        <span className="zorvi-caption text-fg-muted">{entry ? entry.bound + " " + entry.unit : ""}</span>
        <NumberInput
          label={"Value of constraint " + n}
          value={constraint.value}
          step={constraintStep(constraint.kind)}
          min={0}
          max={constraintMax(constraint.kind)}
          onChange={(value) => write({ ...constraint, value: value ?? 0 })}
        />
        <Button size="xs" intent="ghost" onPress={() => write(null)}>
          {T.remove}
        </Button>
      </div>
      {entry ? <span className="zorvi-caption text-fg-subtle">{entry.hint}</span> : null}
      {isPerCase(constraint.kind) ? (
        <Line label={T.loadCase}>
          <IdOrNoneSelect
            label={T.loadCase + " of constraint " + n}
            none={T.everyCase}
            choices={cases.map((c, i) => ({ id: String(c.id), name: caseName(c, i) }))}
            value={constraint.load_case}
            onChange={(load_case) => write({ ...constraint, load_case })}
          />
        </Line>
      ) : null}
      {constraint.kind === "displacement" ? (
        <>
          <Line label={T.at}>
            <IdOrNoneSelect
              label={T.at + " of constraint " + n}
              none={T.pickedTargets}
              choices={remoteForces.map((l) => ({ id: String(l.id), name: T.remoteForce(loadName(l)) }))}
              value={constraint.load}
              onChange={(load) => write({ ...constraint, load })}
            />
          </Line>
          {typeof constraint.load === "string" ? null : (
            <TargetsField
              id={"fea-topology-displacement-" + index}
              label={T.pickedTargets}
              what={T.pickHint}
              on="geometry"
              value={constraint.targets}
              onChange={(targets) => write({ ...constraint, targets })}
            />
          )}
          <Line label={T.direction}>
            <DirectionInput
              label={T.direction + " of constraint " + n}
              value={constraint.direction ?? [0, 0, -1]}
              onChange={(direction) => write({ ...constraint, direction })}
            />
          </Line>
        </>
      ) : null}
    </Entry>
  );
}

function ObjectiveHint() {
  const kind = useSettings((s) => objectiveOf(s.draft.topology).kind);
  return <p className="zorvi-caption text-fg-subtle">{objectiveEntry(kind).hint}</p>;
}

export function ObjectiveSection() {
  const [topology, setTopology] = useTopology();
  const frequency = objectiveOf(topology).kind === "frequency";
  const constraints = constraintsOf(topology);
  return (
    <Section
      id="topology_objective"
      title={T.objective}
      settings={[
        spec("topology.objective.kind", "Objective", {
          kind: "select",
          options: OBJECTIVES.map((o) => [o.kind, o.label] as const),
        }),
        ...(frequency ? [spec("topology.objective.modes", "Modes (lowest)")] : []),
      ]}
    >
      <ObjectiveHint />
      <FocusTarget settingKey="topology.constraints">
        <div className="flex flex-col gap-1">
          {constraints.map((c, i) => (
            <ConstraintEntry key={i} index={i} constraint={c} />
          ))}
          <Button
            size="xs"
            intent="outline"
            onPress={() =>
              setTopology((t) => ({
                ...t,
                constraints: [...constraintsOf(t), addedConstraint(constraintsOf(t))],
              }))
            }
          >
            <Plus size={12} aria-hidden /> {T.addConstraint}
          </Button>
          <KeyProblem settingKey="topology.constraints" />
        </div>
      </FocusTarget>
    </Section>
  );
}

// ---- manufacturing -------------------------------------------------------------------------------

function Rule({
  label,
  text,
  on,
  onChange,
  children,
}: {
  label: string;
  text: string;
  on: boolean;
  onChange: (on: boolean) => void;
  children?: ReactNode;
}) {
  return (
    <div className="flex flex-col gap-1">
      <Line label={label}>
        <Checkbox aria-label={label} isSelected={on} onChange={onChange}>
          <span className="zorvi-caption text-fg-muted">{text}</span>
        </Checkbox>
      </Line>
      {on ? <div className="flex flex-col gap-1 pl-4">{children}</div> : null}
    </div>
  );
}

export function ManufacturingSection() {
  const [topology, setTopology] = useTopology();
  const m = manufacturingOf(topology);
  const write = (change: (m: Rec) => Rec) =>
    setTopology((t) => ({ ...t, manufacturing: change(manufacturingOf(t)) }));
  const planes = asList(m.symmetry).filter(isRecord);
  const setPlanes = (next: Rec[]) => write((x) => ({ ...x, symmetry: next }));
  const draw = isRecord(m.draw) ? m.draw : null;
  const overhang = isRecord(m.overhang) ? m.overhang : null;
  const noVoid = isRecord(m.no_enclosed_void) ? m.no_enclosed_void : null;
  return (
    <Section
      id="topology_manufacturing"
      title={T.manufacturing}
      settings={[
        spec("topology.manufacturing.min_member_size", "Min. member", {
          unit: "mm",
          placeholder: "2.5 element sizes",
        }),
      ]}
    >
      <FocusTarget settingKey="topology.manufacturing">
        <div className="flex flex-col gap-1">
          <span className="zorvi-caption text-fg-muted">{T.symmetry}</span>
          {planes.map((plane, i) => (
            <div key={i} className="flex flex-wrap items-center gap-1">
              <VectorInputs
                label={"Symmetry plane " + (i + 1) + " origin"}
                value={plane.origin ?? [0, 0, 0]}
                onChange={(origin) => setPlanes(planes.map((p, k) => (k === i ? { ...p, origin } : p)))}
              />
              <DirectionInput
                label={"Symmetry plane " + (i + 1) + " normal"}
                value={plane.normal}
                onChange={(normal) => setPlanes(planes.map((p, k) => (k === i ? { ...p, normal } : p)))}
              />
              <RemoveButton
                label={"Remove symmetry plane " + (i + 1)}
                onPress={() => setPlanes(planes.filter((_, k) => k !== i))}
              />
            </div>
          ))}
          <Button
            size="xs"
            intent="outline"
            isDisabled={planes.length >= MAX_SYMMETRY_PLANES}
            onPress={() => write(withPlaneAdded)}
          >
            <Plus size={12} aria-hidden /> {T.addPlane}
          </Button>
          <KeyProblem settingKey="topology.manufacturing" />
        </div>
      </FocusTarget>
      <Rule
        label={T.extrusion}
        text={T.extrusionSwitch}
        on={Array.isArray(m.extrusion)}
        onChange={(on) => write((x) => ({ ...x, extrusion: on ? [...NEW_EXTRUSION] : null }))}
      >
        <Line label={T.direction}>
          <DirectionInput
            label="Extrusion direction"
            value={m.extrusion}
            onChange={(extrusion) => write((x) => ({ ...x, extrusion }))}
          />
        </Line>
      </Rule>
      <Rule
        label={T.draw}
        text={T.drawSwitch}
        on={draw !== null}
        onChange={(on) => write((x) => withDraw(x, on))}
      >
        {draw ? (
          <>
            <Line label={T.direction}>
              <DirectionInput
                label="Draw direction"
                value={draw.direction}
                onChange={(direction) => write((x) => ({ ...x, draw: { ...draw, direction } }))}
              />
            </Line>
            <Checkbox
              isSelected={draw.two_sided === true}
              onChange={(two) => write((x) => ({ ...x, draw: { ...draw, two_sided: two } }))}
            >
              <span className="zorvi-caption text-fg-muted">{T.twoSided}</span>
            </Checkbox>
          </>
        ) : null}
      </Rule>
      <Rule
        label={T.overhang}
        text={T.overhangSwitch}
        on={overhang !== null}
        onChange={(on) => write((x) => withOverhang(x, on))}
      >
        {overhang ? (
          <>
            <Line label="Build direction">
              <DirectionInput
                label="Build direction"
                value={overhang.build_direction ?? [0, 0, 1]}
                onChange={(build_direction) =>
                  write((x) => ({ ...x, overhang: { ...overhang, build_direction } }))
                }
              />
            </Line>
            <Setting
              spec={spec("topology.manufacturing.overhang.angle", "angle (° from the plate)", { step: 5 })}
            />
          </>
        ) : null}
      </Rule>
      <p className="zorvi-caption text-fg-subtle">{TOPOLOGY_TEXTS.exclusive}</p>
      <Rule
        label={T.enclosedVoids}
        text={T.voidSwitch}
        on={noVoid !== null}
        onChange={(on) => write((x) => ({ ...x, no_enclosed_void: on ? {} : null }))}
      >
        {noVoid ? (
          <>
            <TargetsField
              id="fea-topology-drain-faces"
              label={T.drainFaces}
              what="faces"
              on="faces"
              value={noVoid.drain_faces}
              onChange={(drain_faces) =>
                write((x) => ({ ...x, no_enclosed_void: { ...noVoid, drain_faces } }))
              }
            />
            <Setting
              spec={spec("topology.manufacturing.no_enclosed_void.max_temperature", "max. temperature", {
                placeholder: String(DEFAULT_MAX_TEMPERATURE),
              })}
            />
          </>
        ) : null}
      </Rule>
    </Section>
  );
}

/** The Model tab's sections of a topology study, after the study's name and analysis. */
export function TopologyModelSections() {
  return (
    <>
      <DesignSpaceSection />
      <TopologyLoadCasesSection />
      <ObjectiveSection />
      <ManufacturingSection />
    </>
  );
}
