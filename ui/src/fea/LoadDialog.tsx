// The load dialog: creates or edits one support, load or thermal condition of
// a study. Its record is the draft marker while it is open; OK saves it and
// closes, a refused save keeps it open with the draft.

import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { asList, asRecord, isRecord, isFiniteNumber } from "../base/json";
import { mainState, useMainStore } from "../store";
import { Checkbox, ListItem, Select, Switch } from "../ui/Choice";
import { Paragraph } from "../ui/Display";
import { FloatingPanel } from "../ui/FloatingPanel";
import { TextField } from "../ui/Field";
import { analysisOf, conditionKind, newCondition, offeredKinds, withConditionKind } from "./catalogue";
import {
  cavityDraft,
  amplitudeUse,
  cavityProblem,
  conditionValid,
  preloadMode,
  preloadStep,
  loadToSave,
  type CavityDraft,
} from "./editRules";
import {
  AmplitudeField,
  BodiesField,
  CancelOkButtons,
  Choose,
  NameField,
  NumField,
  PreloadFields,
  Suppressed,
  TargetsField,
  VecField,
} from "./editFields";
import { refreshStatus, saveLoad } from "./feaApi";
import { feaState, useFeaStore, type FeaDialog, type JobRecord } from "./feaStore";
import { storedStudies, storedStudy } from "./study";

type Rec = Record<string, unknown>;
type LoadRequest = Extract<FeaDialog, { kind: "load" }>;

export const LOAD_DIALOG_TEST_ID = "fea-load-dialog";
export const LOAD_DIALOG_KEY = "fea.load";

export const LOAD_TEXTS = {
  newTitle: (label: string) => "New " + label,
  editTitle: (name: string) => "Edit " + name,
  boltNote: "Pick the cylindrical shank face of each bolt.",
  chooseCfd: "Choose a CFD study",
  noCfdResult:
    "This CFD study has no result yet: solve it before this study (else the load is left out with a warning).",
  noCfdStudy:
    "No CFD study yet: create one (Study, CFD: external flow) and solve it; its pressures then load these bodies.",
  newestRun: "Newest successful run",
  runText: (job: JobRecord, newest: boolean) =>
    "run " +
    job.job_id.slice(0, 8) +
    " (revision " +
    String(job.revision ?? "?") +
    ")" +
    (newest ? ", newest" : ""),
  gUnit: "mm/s² (standard gravity: 9810)",
  travelPlaceholder: "auto · a tenth of the model's size",
  stepHint: "tightening sequence: bolts of step 1 first, then step 2, ...",
  amplitudeHint:
    "the load's own factor over time, one time and factor per line; empty: the study's amplitude",
  heatAmplitudeHint:
    "the load's own factor over time, one time and factor per line, joined linearly: a temperature or a convection's ambient rises from the initial temperature by the factor, a heat flux or source is its value times the factor; empty: on from t = 0",
} as const;

/** The record the dialog starts from: the stored condition, else the kind's new one. */
function startingLoad(request: LoadRequest): Rec {
  const study = storedStudy(mainState().document, request.studyId);
  const stored = request.loadId
    ? asList(study?.loads).find((l) => isRecord(l) && l.id === request.loadId)
    : undefined;
  return isRecord(stored) ? structuredClone(stored) : newCondition(request.loadKind);
}

const FREE_FIXED = [
  { id: "free", label: "free" },
  { id: "fixed", label: "fixed" },
] as const;

/** A prescribed component: "fixed" at a value (0 when first fixed), or free (unset). */
function Component({
  label,
  value,
  onChange,
  unit,
}: {
  label: string;
  value: unknown;
  onChange: (v: number | null) => void;
  unit: string;
}) {
  const fixed = isFiniteNumber(value);
  return (
    <div className="flex items-end gap-1">
      <Choose
        label={label}
        value={fixed ? "fixed" : "free"}
        options={FREE_FIXED}
        onChange={(state) => onChange(state === "fixed" ? 0 : null)}
      />
      {fixed ? (
        <NumField label={label + " value"} value={value} suffix={unit} onChange={(v) => onChange(v ?? 0)} />
      ) : null}
    </div>
  );
}

function CavityFields({ cavity, onChange }: { cavity: CavityDraft; onChange: (next: CavityDraft) => void }) {
  const problem = cavityProblem(cavity);
  return (
    <div className="flex flex-col gap-1">
      <Switch isSelected={cavity.on} onChange={(on) => onChange({ ...cavity, on })}>
        Fluid cavity
      </Switch>
      {cavity.on ? (
        <>
          <Choose
            label="Control"
            value={cavity.volumeControl ? "volume" : "pressure"}
            options={[
              { id: "pressure", label: "Pressure control" },
              { id: "volume", label: "Volume control" },
            ]}
            onChange={(c) => onChange({ ...cavity, volumeControl: c === "volume" })}
          />
          {cavity.volumeControl ? (
            <NumField
              label="Injected volume"
              suffix="mm³"
              value={cavity.volume}
              onChange={(volume) => onChange({ ...cavity, volume })}
            />
          ) : null}
          <NumField
            label="Bulk modulus"
            suffix="MPa"
            placeholder="incompressible"
            value={cavity.bulkModulus}
            onChange={(bulkModulus) => onChange({ ...cavity, bulkModulus })}
          />
          {problem ? <span className="zorvi-caption text-danger">{problem}</span> : null}
        </>
      ) : null}
    </div>
  );
}

function AerodynamicFields({ load, set }: { load: Rec; set: (next: Rec) => void }) {
  const document = useMainStore((s) => s.document);
  const cfdStudies = useMemo(() => storedStudies(document).filter((s) => s.analysis === "cfd"), [document]);
  const jobs = useFeaStore((s) => s.jobs);
  const source = typeof load.source_study === "string" ? load.source_study : null;
  // The first CFD study is taken while none is chosen.
  useEffect(() => {
    const first = cfdStudies[0]?.id;
    if (source === null && typeof first === "string") set({ ...load, source_study: first });
  }, [source, cfdStudies, load, set]);
  useEffect(() => {
    if (source !== null) void refreshStatus(source);
  }, [source]);
  const runs = Object.values(jobs)
    .filter((j) => j.study_id === source && j.kind !== "mesh" && j.status === "ok")
    .sort((a, b) => (b.started_at ?? 0) - (a.started_at ?? 0));
  if (cfdStudies.length === 0) return <Paragraph>{LOAD_TEXTS.noCfdStudy}</Paragraph>;
  return (
    <>
      <Select
        label="CFD study"
        size="sm"
        placeholder={LOAD_TEXTS.chooseCfd}
        selectedKey={source}
        onSelectionChange={(key) => set({ ...load, source_study: String(key), source_job: null })}
      >
        {cfdStudies.map((s) => (
          <ListItem key={String(s.id)} id={String(s.id)} textValue={String(s.name ?? s.id)}>
            {String(s.name ?? s.id)}
          </ListItem>
        ))}
      </Select>
      <Select
        label="Run"
        size="sm"
        selectedKey={typeof load.source_job === "string" ? load.source_job : "newest"}
        onSelectionChange={(key) => set({ ...load, source_job: key === "newest" ? null : String(key) })}
      >
        {[
          <ListItem key="newest" id="newest" textValue={LOAD_TEXTS.newestRun}>
            {LOAD_TEXTS.newestRun}
          </ListItem>,
          ...runs.map((job, i) => (
            <ListItem key={job.job_id} id={job.job_id} textValue={LOAD_TEXTS.runText(job, i === 0)}>
              {LOAD_TEXTS.runText(job, i === 0)}
            </ListItem>
          )),
        ]}
      </Select>
      {source !== null && runs.length === 0 ? <Paragraph>{LOAD_TEXTS.noCfdResult}</Paragraph> : null}
      <NumField
        label="Factor"
        placeholder="auto · 1"
        value={load.magnitude}
        onChange={(magnitude) => set({ ...load, magnitude })}
      />
    </>
  );
}

const PRELOAD_MODES = [
  { id: "nominal", label: "Nominal" },
  { id: "force", label: "Force" },
  { id: "torque", label: "Torque" },
  { id: "shortening", label: "Shortening" },
] as const;

function BoltPreloadFields({
  load,
  set,
  request,
}: {
  load: Rec;
  set: (next: Rec) => void;
  request: LoadRequest;
}) {
  const mode = preloadMode(load);
  return (
    <>
      <Paragraph>{LOAD_TEXTS.boltNote}</Paragraph>
      <PreloadFields record={load} set={set} mode={mode} options={PRELOAD_MODES} />
      {mode === "shortening" ? (
        <NumField
          label="Shortening"
          suffix="mm"
          value={load.adjustment}
          onChange={(adjustment) => set({ ...load, adjustment })}
        />
      ) : null}
      <TextField
        label="Thread size"
        size="sm"
        value={typeof load.thread_size === "string" ? load.thread_size : ""}
        onChange={(v) => set({ ...load, thread_size: v === "" ? null : v })}
      />
      <NumField
        label="d_w"
        suffix="mm"
        value={load.head_diameter}
        onChange={(v) => set({ ...load, head_diameter: v })}
      />
      <NumField
        label="Scatter αA"
        min={1}
        value={load.tightening_factor}
        onChange={(v) => set({ ...load, tightening_factor: v })}
      />
      <Choose
        label="Acting preload"
        value={(load.scatter as "min" | "mean" | "max" | undefined) ?? "mean"}
        options={[
          { id: "min", label: "Min" },
          { id: "mean", label: "Mean" },
          { id: "max", label: "Max" },
        ]}
        onChange={(scatter) => set({ ...load, scatter })}
      />
      <TargetsField
        id={"fea-load:" + request.studyId + ":thread"}
        label="Thread faces"
        what="faces"
        on="faces"
        value={load.thread}
        onChange={(thread) => set({ ...load, thread })}
      />
      <NumField
        label="Engaged"
        suffix="mm"
        value={load.engagement}
        onChange={(v) => set({ ...load, engagement: v })}
      />
      <NumField
        label="Step"
        description={LOAD_TEXTS.stepHint}
        min={1}
        max={100}
        value={load.sequence ?? 1}
        onChange={(v) => set({ ...load, sequence: preloadStep(v) })}
      />
    </>
  );
}

interface KindProps {
  load: Rec;
  set: (next: Rec) => void;
  request: LoadRequest;
  cavity: CavityDraft;
  setCavity: (next: CavityDraft) => void;
}

function KindFields({ load, set, request, cavity, setCavity }: KindProps) {
  const kind = String(load.kind);
  const field = (key: string, label: string, unit?: string, extra?: { placeholder?: string }) => (
    <Keyed name={key} focus={request.focus}>
      <NumField
        label={label}
        suffix={unit}
        value={load[key]}
        onChange={(v) => set({ ...load, [key]: v })}
        {...extra}
      />
    </Keyed>
  );
  const vector = (label: string, unit?: string) => (
    <Keyed name="vector" focus={request.focus}>
      <VecField
        label={label}
        suffix={unit}
        value={load.vector}
        onChange={(vector) => set({ ...load, vector })}
      />
    </Keyed>
  );
  switch (kind) {
    case "displacement":
      return (
        <>
          {(["x", "y", "z"] as const).map((c) => (
            <Component
              key={c}
              label={c.toUpperCase()}
              unit="mm"
              value={load[c]}
              onChange={(v) => set({ ...load, [c]: v })}
            />
          ))}
        </>
      );
    case "force": {
      const normal = load.direction === "normal";
      const displacement = load.control === "displacement";
      return (
        <>
          <Choose
            label="Direction"
            value={normal ? "normal" : "vector"}
            options={[
              { id: "vector", label: "Vector" },
              { id: "normal", label: "Normal" },
            ]}
            onChange={(d) =>
              set(
                d === "normal"
                  ? {
                      ...load,
                      direction: "normal",
                      magnitude: 100,
                      vector: null,
                      control: "force",
                      max_displacement: null,
                    }
                  : { ...load, direction: "vector", vector: [0, 0, -100], magnitude: null },
              )
            }
          />
          <Checkbox isSelected={load.per_area === true} onChange={(per_area) => set({ ...load, per_area })}>
            Per area <span className="text-fg-subtle">traction (MPa) instead of a total (N)</span>
          </Checkbox>
          {normal ? null : (
            <Choose
              label="Control"
              value={displacement ? "displacement" : "force"}
              options={[
                { id: "force", label: "Force" },
                { id: "displacement", label: "Displacement" },
              ]}
              onChange={(c) =>
                set(
                  c === "force"
                    ? { ...load, control: "force", max_displacement: null }
                    : { ...load, control: "displacement" },
                )
              }
            />
          )}
          {!normal && displacement
            ? field("max_displacement", "Travel", "mm", { placeholder: LOAD_TEXTS.travelPlaceholder })
            : null}
          {normal
            ? field("magnitude", "Magnitude", load.per_area === true ? "MPa" : "N")
            : vector("Force", load.per_area === true ? "MPa" : "N")}
        </>
      );
    }
    case "pressure":
      return (
        <>
          {field("magnitude", "Pressure", "MPa")}
          <CavityFields cavity={cavity} onChange={setCavity} />
        </>
      );
    case "moment":
      return vector("Moment", "N mm");
    case "remote_force":
      return (
        <>
          {vector("Force", "N")}
          <VecField
            label="At point"
            suffix="mm"
            value={load.point}
            onChange={(point) => set({ ...load, point })}
          />
          <VecField
            label="Moment at the point"
            suffix="N mm"
            value={load.moment}
            onChange={(moment) => set({ ...load, moment })}
          />
          <Choose
            label="Carried by"
            value={(load.coupling as "distributed" | "rigid" | "distributing" | null) ?? "distributed"}
            options={[
              { id: "distributed", label: "Traction" },
              { id: "rigid", label: "Rigid" },
              { id: "distributing", label: "Distributing" },
            ]}
            onChange={(coupling) => set({ ...load, coupling })}
          />
        </>
      );
    case "remote_displacement":
      return (
        <>
          {(["x", "y", "z"] as const).map((c) => (
            <Component
              key={c}
              label={c.toUpperCase()}
              unit="mm"
              value={load[c]}
              onChange={(v) => set({ ...load, [c]: v })}
            />
          ))}
          {(["rx", "ry", "rz"] as const).map((c) => (
            <Component
              key={c}
              label={c.toUpperCase()}
              unit="°"
              value={load[c]}
              onChange={(v) => set({ ...load, [c]: v })}
            />
          ))}
          <VecField
            label="Point"
            suffix="mm"
            value={load.point}
            onChange={(point) => set({ ...load, point })}
          />
          <Choose
            label="Coupling"
            value={load.coupling === "distributing" ? "distributing" : "rigid"}
            options={[
              { id: "rigid", label: "Rigid" },
              { id: "distributing", label: "Distributing" },
            ]}
            onChange={(coupling) => set({ ...load, coupling })}
          />
        </>
      );
    case "bearing_load":
      return vector("Force", "N");
    case "gravity":
      return vector("g", LOAD_TEXTS.gUnit);
    case "acceleration":
      return vector("a", LOAD_TEXTS.gUnit);
    case "initial_velocity":
      return vector("v₀", "mm/s");
    case "aerodynamic":
      return <AerodynamicFields load={load} set={set} />;
    case "temperature":
    case "body_temperature":
      return field("magnitude", "Temperature", "°C");
    case "heat_flux":
      return field("magnitude", "Heat flux", "W/m²");
    case "convection":
      return (
        <>
          {field("magnitude", "h", "W/(m² K)")}
          {field("ambient", "Ambient", "°C")}
        </>
      );
    case "heat_source":
      return (
        <>
          {field("magnitude", "Power", load.per_volume === true ? "W/m³" : "W")}
          <Checkbox
            isSelected={load.per_volume === true}
            onChange={(per_volume) => set({ ...load, per_volume })}
          >
            Per volume
          </Checkbox>
        </>
      );
    case "bolt_preload":
      return <BoltPreloadFields load={load} set={set} request={request} />;
    default:
      return null;
  }
}

/** A field a study link can point at: marked by its key, highlighted while it is the link's. */
function Keyed({ name, focus, children }: { name: string; focus: string | undefined; children: ReactNode }) {
  return (
    <div data-key={name} className={focus === name ? "rounded-mark outline-2 outline-focus" : undefined}>
      {children}
    </div>
  );
}

function Row({ children }: { children: ReactNode }) {
  return <div className="flex flex-col gap-2">{children}</div>;
}

export function LoadDialog({ request }: { request: LoadRequest }) {
  const draft = useFeaStore((s) => s.draftLoad);
  const document = useMainStore((s) => s.document);
  const [busy, setBusy] = useState(false);
  const [cavity, setCavity] = useState<CavityDraft>(() => cavityDraft(startingLoad(request)));
  const [amplitudeProblem, setAmplitudeProblem] = useState<string | null>(null);
  const focusRef = useRef<HTMLDivElement>(null);
  const editing = request.loadId !== undefined;
  useEffect(() => {
    feaState().set({ draftLoad: startingLoad(request) });
    // The dialog is keyed by its request: it starts once.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  // A study link's focus: the field of the key, focused once the fields are drawn.
  const started = draft !== null;
  useEffect(() => {
    if (!request.focus || !focusRef.current) return;
    const key = `[data-key="${CSS.escape(request.focus)}"]`;
    const element = focusRef.current.querySelector<HTMLElement>(`${key} input, ${key} textarea`);
    element?.focus();
  }, [request.focus, request.nonce, started]);
  if (draft === null) return null;
  const load = draft;
  const set = (next: Rec) => feaState().set({ draftLoad: next });
  const study = storedStudy(document, request.studyId);
  const analysis = analysisOf(study?.analysis);
  const prestressed = asRecord(study?.solver).prestress === true;
  const kinds = offeredKinds(analysis, prestressed);
  const kind = conditionKind(String(load.kind));
  const label = kind?.label ?? String(load.kind);
  const name = typeof load.name === "string" && load.name !== "" ? load.name : label;
  const record = loadToSave(load, cavity);
  const amplitude = amplitudeUse(load, study);
  const valid =
    conditionValid(record) &&
    (load.kind !== "pressure" || cavityProblem(cavity) === null) &&
    (amplitude === null || amplitudeProblem === null);
  const close = () => feaState().openDialog(null);
  const ok = async () => {
    setBusy(true);
    const saved = await saveLoad(request.studyId, record, editing);
    setBusy(false);
    if (saved) close();
  };
  return (
    <FloatingPanel
      title={editing ? LOAD_TEXTS.editTitle(name) : LOAD_TEXTS.newTitle(label)}
      layoutKey={LOAD_DIALOG_KEY}
      testId={LOAD_DIALOG_TEST_ID}
      mode={editing ? "edit" : "create"}
      className="w-[360px]"
      onClose={close}
      closeLabel="Close"
      footer={<CancelOkButtons onCancel={close} okDisabled={!valid || busy} onOk={() => void ok()} />}
    >
      <div ref={focusRef}>
        <Row>
          <Select
            label="Type"
            size="sm"
            selectedKey={String(load.kind)}
            onSelectionChange={(key) => {
              setAmplitudeProblem(null);
              set(withConditionKind(load, String(key)));
            }}
          >
            {(kinds.some((k) => k.kind === load.kind) ? kinds : [...(kind ? [kind] : []), ...kinds]).map(
              (k) => (
                <ListItem key={k.kind} id={k.kind} textValue={k.label}>
                  {k.label}
                </ListItem>
              ),
            )}
          </Select>
          {kind ? <span className="zorvi-caption text-fg-subtle">{kind.hint}</span> : null}
          <NameField record={load} set={set} placeholder={label} />
          {kind?.on === "bodies" ? (
            <BodiesField
              studyId={request.studyId}
              value={load.bodies}
              onChange={(bodies) => set({ ...load, bodies })}
            />
          ) : (
            <TargetsField
              id={"fea-load:" + request.studyId}
              label="Targets"
              what={kind?.on === "faces" ? "faces" : "faces, edges or vertices"}
              on={kind?.on === "faces" ? "faces" : "geometry"}
              value={load.targets}
              autoActivate={!editing}
              onChange={(targets) => set({ ...load, targets })}
            />
          )}
          <KindFields load={load} set={set} request={request} cavity={cavity} setCavity={setCavity} />
          {amplitude !== null ? (
            <Keyed name="amplitude" focus={request.focus}>
              <AmplitudeField
                key={String(load.kind)}
                value={load.amplitude}
                hint={amplitude === "heat" ? LOAD_TEXTS.heatAmplitudeHint : LOAD_TEXTS.amplitudeHint}
                onChange={(points) => set({ ...load, amplitude: points })}
                onProblem={setAmplitudeProblem}
              />
            </Keyed>
          ) : null}
          <Suppressed record={load} set={set} />
        </Row>
      </div>
    </FloatingPanel>
  );
}
