// The study dialog's Model tab: name and analysis, the analysis's physics
// (prestress, plasticity, large deformation, load, temperature and time paths,
// heat over time, transient dynamics), load cases, wear, scope, simplification,
// symmetry, joints and fasteners.

import { useState } from "react";
import { Plus, X } from "lucide-react";
import { asList } from "../base/json";
import { parseTable, TABLE_COLUMNS, tableText } from "../materials/curves";
import { Button, IconButton } from "../ui/Button";
import { Checkbox, ListItem, Select, Switch } from "../ui/Choice";
import { TextField } from "../ui/Field";
import { ANALYSES, analysisHint, type Analysis } from "./catalogue";
import { FocusTarget, Line, Section, typedNumber, useSettings, type SettingSpec } from "./settingFields";
import { placeholderNumber } from "./settingMeta";
import { draftValue, effectiveValue, NOTHING, withSetting, type StudyDraft } from "./studyDraft";
import { useStudyInfo } from "./studyInfo";
import { wearTooltip } from "./wear";
import { LoadCaseEditor } from "./LoadCaseEditor";
import { useWearCoefficients } from "./editFields";
import { TopologyModelSections } from "./topology/TopologySections";

type Rec = Record<string, unknown>;

export const MODEL_TEXTS = {
  study: "Study",
  name: "Name",
  analysis: "Analysis",
  prestress: "prestressed (loads, bolt preloads, contact)",
  plasticity: "plastic materials (stress-strain curves)",
  nlgeom: "geometric nonlinearity",
  loadPath: "Load path",
  loadPathProblem: "1 to 100 load factors separated by commas",
  temperaturePath: "Temperature path",
  temperaturePathProblem: (n: number) =>
    n + " temperature factors separated by commas (one per load step), or none",
  timePath: "Time path",
  timePathProblem: (n: number, duration: number) =>
    n + " times in [0, " + duration + "] s separated by commas (one per load step), or none",
  heat: "Heat over time",
  heatSwitch: "transient heat conduction",
  transient: "Transient",
  amplitude: "Amplitude",
  amplitudeLabel: "t (s), factor",
  amplitudeHint: (quasi: boolean) =>
    quasi ? "empty: a ramp from 0 to 1 over the duration" : "empty: 1 from t = 0",
  loadCases: "Load cases",
  remove: "Remove",
  wear: "Wear",
  wearSwitch: "wear of the contact faces",
  wearNote:
    "Not modelled: the zero wear limit N₀ and the wear degression (Aᵢ/A)ʲ (absorbed into k and K at high cycle counts).",
  wearImpactNote:
    " Impacts with penalty contact need small time steps: keep the largest step small or error control on.",
  recommended: "Recommended:",
  scope: "Scope",
  wholeDocument: "the document / assembly",
  bodies: "Bodies",
  leaveOut: "Leave out",
  standardParts: "standard parts",
  belowVolume: "bodies below a volume (mm³)",
  belowSize: "bodies below a size (mm)",
  keepMass: "keep their mass",
  simplify: "Simplify",
  threads: "modelled threads as plain cylinders",
  symmetry: "Symmetry",
  addPlane: "Add symmetry plane",
  joints: "Joints and fasteners",
} as const;

const spec = (key: string, label: string, extra: Partial<SettingSpec> = {}): SettingSpec => ({
  key,
  label,
  ...extra,
});

const numbers = (text: string): number[] | null => {
  const cells = text
    .split(",")
    .map((c) => c.trim())
    .filter((c) => c !== "");
  const values = cells.map(Number);
  return values.every(Number.isFinite) ? values : null;
};

const listText = (value: unknown) => asList(value).map(String).join(", ");

/** A comma-separated list of numbers, kept as text while it does not read. */
function PathField({
  settingKey,
  label,
  check,
  onValue,
}: {
  settingKey: string;
  label: string;
  /** The problem of a list, or null. */
  check: (values: number[]) => string | null;
  onValue: (values: number[]) => void;
}) {
  const stored = useSettings((s) => listText(draftValue(s.draft, settingKey)));
  const [text, setText] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  return (
    <FocusTarget settingKey={settingKey}>
      <Line label={label}>
        <input
          aria-label={label}
          className="zorvi-field h-7 w-full px-2 text-xs tabular-nums"
          value={text ?? stored}
          onChange={(event) => setText(event.target.value)}
          onBlur={() => {
            if (text === null) return;
            const values = numbers(text);
            const found = values === null ? check([NaN]) : check(values);
            setProblem(found);
            if (found === null && values !== null) {
              onValue(values);
              setText(null);
            }
          }}
          onKeyDown={(event) => event.key === "Enter" && (event.target as HTMLInputElement).blur()}
        />
        {problem ? <div className="zorvi-caption text-danger">{label + ": " + problem}</div> : null}
      </Line>
    </FocusTarget>
  );
}

function StudySection() {
  const name = useSettings((s) => s.draft.name);
  const analysis = useSettings((s) => s.draft.analysis);
  const prestress = useSettings((s) => draftValue(s.draft, "solver.prestress") === true);
  const heat = useSettings((s) => draftValue(s.draft, "solver.heat_transient") != null);
  const steps = useSettings((s) => asList(effectiveValue(s.root, s.draft, "solver.load_path")).length || 1);
  const update = useSettings((s) => s.update);
  const settings: SettingSpec[] = [];
  if (analysis === "modal")
    settings.push(spec("solver.prestress", "Prestress", { kind: "check", text: MODEL_TEXTS.prestress }));
  if (analysis === "thermal_stress")
    settings.push(spec("solver.reference_temperature", "Stress-free", { unit: "°C" }));
  if (
    analysis === "static" ||
    analysis === "thermal_stress" ||
    analysis === "buckling" ||
    (analysis === "modal" && prestress)
  )
    settings.push(spec("solver.plasticity", "Plasticity", { kind: "check", text: MODEL_TEXTS.plasticity }));
  const mechanical = analysis === "static" || analysis === "thermal_stress";
  if (mechanical)
    settings.push(spec("solver.nlgeom", "Large deformation", { kind: "check", text: MODEL_TEXTS.nlgeom }));
  return (
    <Section
      id="study"
      title={MODEL_TEXTS.study}
      tail={settings}
      footer={
        <>
          {mechanical ? <LoadPathField /> : null}
          {mechanical && !heat ? <TemperaturePathField steps={steps} /> : null}
        </>
      }
    >
      <Line label={MODEL_TEXTS.name}>
        <TextField
          aria-label={MODEL_TEXTS.name}
          size="sm"
          value={name}
          onChange={(next) => update((d) => ({ ...d, name: next }))}
        />
      </Line>
      <Line label={MODEL_TEXTS.analysis} hint={analysisHint(analysis)}>
        <Select
          aria-label={MODEL_TEXTS.analysis}
          size="sm"
          selectedKey={analysis}
          onSelectionChange={(choice) => update((d) => ({ ...d, analysis: choice as Analysis }))}
        >
          {ANALYSES.map((a) => (
            <ListItem key={a.id} id={a.id} textValue={a.label}>
              {a.label}
            </ListItem>
          ))}
        </Select>
      </Line>
      <p className="zorvi-caption text-fg-subtle">{analysisHint(analysis)}</p>
    </Section>
  );
}

function LoadPathField() {
  const update = useSettings((s) => s.update);
  return (
    <PathField
      settingKey="solver.load_path"
      label={MODEL_TEXTS.loadPath}
      check={(v) =>
        v.length >= 1 && v.length <= 100 && v.every(Number.isFinite) ? null : MODEL_TEXTS.loadPathProblem
      }
      onValue={(values) =>
        update((d) => {
          let next = withSetting(d, "solver.load_path", values);
          // A path of another length no longer matches the load steps.
          for (const key of ["solver.temperature_path", "solver.time_path"]) {
            const path = draftValue(next, key);
            if (Array.isArray(path) && path.length !== values.length) next = withSetting(next, key, NOTHING);
          }
          return next;
        })
      }
    />
  );
}

function TemperaturePathField({ steps }: { steps: number }) {
  const update = useSettings((s) => s.update);
  return (
    <PathField
      settingKey="solver.temperature_path"
      label={MODEL_TEXTS.temperaturePath}
      check={(v) =>
        v.length === 0 || (v.length === steps && v.every(Number.isFinite))
          ? null
          : MODEL_TEXTS.temperaturePathProblem(steps)
      }
      onValue={(values) =>
        update((d) => withSetting(d, "solver.temperature_path", values.length === 0 ? NOTHING : values))
      }
    />
  );
}

function HeatSection() {
  const analysis = useSettings((s) => s.draft.analysis);
  const on = useSettings((s) => draftValue(s.draft, "solver.heat_transient") != null);
  const theta = useSettings((s) => effectiveValue(s.root, s.draft, "solver.heat_transient.theta"));
  const reference = useSettings((s) => effectiveValue(s.root, s.draft, "solver.reference_temperature"));
  const duration = useSettings(
    (s) => Number(effectiveValue(s.root, s.draft, "solver.heat_transient.duration")) || 1,
  );
  const steps = useSettings((s) => asList(effectiveValue(s.root, s.draft, "solver.load_path")).length || 1);
  const update = useSettings((s) => s.update);
  const patch = useSettings((s) => s.patch);
  return (
    <Section
      id="heat"
      title={MODEL_TEXTS.heat}
      settings={
        on
          ? [
              spec("solver.heat_transient.duration", "Duration", { unit: "s" }),
              spec("solver.heat_transient.steps", "Time steps"),
              spec("solver.heat_transient.growth", "Growth"),
              spec("solver.heat_transient.initial_temperature", "Initial", {
                unit: "°C",
                placeholder: "auto · " + placeholderNumber(reference),
              }),
              ...(analysis === "thermal" ? [spec("solver.heat_transient.frames", "Frames")] : []),
            ]
          : []
      }
    >
      <FocusTarget settingKey="solver.heat_transient">
        <Switch
          isSelected={on}
          onChange={(value) =>
            update((d) =>
              value
                ? withSetting(d, "solver.heat_transient", { duration: 10 })
                : withSetting(withSetting(d, "solver.heat_transient", NOTHING), "solver.time_path", NOTHING),
            )
          }
        >
          <span className="zorvi-caption">{MODEL_TEXTS.heatSwitch}</span>
        </Switch>
      </FocusTarget>
      {on ? (
        <FocusTarget settingKey="solver.heat_transient.theta">
          <Line label="Integration">
            <Select
              aria-label="Integration"
              size="sm"
              selectedKey={theta === 0.5 ? "0.5" : "1"}
              onSelectionChange={(choice) =>
                patch("solver.heat_transient.theta", choice === "1" ? NOTHING : 0.5)
              }
            >
              <ListItem id="1" textValue="Backward Euler">
                Backward Euler
              </ListItem>
              <ListItem id="0.5" textValue="Crank-Nicolson">
                Crank-Nicolson
              </ListItem>
            </Select>
          </Line>
        </FocusTarget>
      ) : null}
      {on && analysis === "thermal_stress" ? (
        <PathField
          settingKey="solver.time_path"
          label={MODEL_TEXTS.timePath}
          check={(v) =>
            v.length === 0 ||
            (v.length === steps && v.every((t) => Number.isFinite(t) && t >= 0 && t <= duration))
              ? null
              : MODEL_TEXTS.timePathProblem(steps, duration)
          }
          onValue={(values) =>
            update((d) => withSetting(d, "solver.time_path", values.length === 0 ? NOTHING : values))
          }
        />
      ) : null}
    </Section>
  );
}

function AmplitudeField() {
  const stored = useSettings((s) =>
    tableText(asList(draftValue(s.draft, "solver.transient.amplitude")) as number[][]),
  );
  const quasi = useSettings((s) => draftValue(s.draft, "solver.transient.mode") === "quasi_static");
  const patch = useSettings((s) => s.patch);
  const [text, setText] = useState<string | null>(null);
  const [problem, setProblem] = useState<string | null>(null);
  return (
    <FocusTarget settingKey="solver.transient.amplitude">
      <Line label={MODEL_TEXTS.amplitude} hint={MODEL_TEXTS.amplitudeHint(quasi)}>
        <textarea
          aria-label={MODEL_TEXTS.amplitudeLabel}
          rows={3}
          placeholder={MODEL_TEXTS.amplitudeLabel}
          className="zorvi-field min-h-14 w-full px-2 py-1 font-mono text-xs"
          value={text ?? stored}
          onChange={(event) => setText(event.target.value)}
          onBlur={() => {
            if (text === null) return;
            const { points, error } = parseTable(text, { columns: TABLE_COLUMNS.amplitude });
            setProblem(error);
            if (points === null) return;
            patch("solver.transient.amplitude", points.length === 0 ? NOTHING : points);
            setText(null);
          }}
        />
        <div className="zorvi-caption text-fg-subtle">{MODEL_TEXTS.amplitudeHint(quasi)}</div>
        {problem ? (
          <div className="zorvi-caption text-danger">{MODEL_TEXTS.amplitude + ": " + problem}</div>
        ) : null}
      </Line>
    </FocusTarget>
  );
}

function TransientSection() {
  return (
    <Section
      id="transient"
      title={MODEL_TEXTS.transient}
      settings={[
        spec("solver.transient.mode", "Mode", {
          kind: "select",
          options: [
            ["dynamic", "Dynamic"],
            ["quasi_static", "Quasi-static"],
          ],
        }),
        spec("solver.transient.duration", "Duration", { unit: "s" }),
        spec("solver.transient.rayleigh_alpha", "Damping α", { unit: "1/s" }),
        spec("solver.transient.rayleigh_beta", "Damping β", { unit: "s" }),
      ]}
    >
      <AmplitudeField />
    </Section>
  );
}

function LoadCasesSection() {
  const { facts } = useStudyInfo();
  const cases = useSettings((s) => s.draft.loadCases);
  const update = useSettings((s) => s.update);
  return (
    <Section id="load_cases" title={MODEL_TEXTS.loadCases}>
      <LoadCaseEditor
        cases={cases}
        loads={facts.loads}
        onChange={(next) => update((d) => ({ ...d, loadCases: next }))}
      />
    </Section>
  );
}

const positiveOr = (fallback: number | typeof NOTHING) => (v: number) => (v > 0 ? v : fallback);

function WearSection() {
  const on = useSettings((s) => draftValue(s.draft, "solver.wear") != null);
  const transient = useSettings((s) => s.draft.analysis === "transient");
  const geometry = useSettings((s) => draftValue(s.draft, "solver.wear.geometry_update") === true);
  const update = useSettings((s) => s.update);
  const coefficients = useWearCoefficients();
  const recommended = (key: string) => coefficients?.coefficients.find((c) => c.key === key);
  const rec = (key: string, material = false) => {
    const c = recommended(key);
    if (material) return "material";
    return c && c.default !== null && c.default !== undefined ? "rec. " + c.default : undefined;
  };
  const tip = (key: string) => {
    const c = recommended(key);
    return c && coefficients ? wearTooltip(c, coefficients.sources) : undefined;
  };
  const settings: SettingSpec[] = on
    ? [
        spec("solver.wear.cycles", "Cycles", { unit: "N", clean: (v) => (v > 0 ? Math.max(v, 1e-12) : 1) }),
        spec("solver.wear.passes", "Passes", { clean: (v) => Math.min(50, Math.max(1, Math.round(v))) }),
        spec("solver.wear.geometry_update", "Geometry update", {
          kind: "check",
          text: "move the worn faces after each pass",
        }),
        ...(geometry
          ? [
              spec("solver.wear.mesh_motion.method", "Mesh motion", {
                kind: "select",
                options: [
                  ["laplacian", "Laplacian"],
                  ["elastic", "Elastic"],
                  ["none", "Surface only"],
                ],
              }),
              spec("solver.wear.mesh_motion.layers", "Layers"),
              spec("solver.wear.mesh_motion.depth_smoothing", "Depth smoothing"),
            ]
          : []),
        ...(transient
          ? [
              spec("solver.wear.impact_distribution", "Impacts", {
                kind: "select",
                options: [
                  ["duration", "Over the run"],
                  ["event", "Per impact"],
                ],
              }),
              spec("solver.wear.basis", "Basis", {
                kind: "select",
                options: [
                  ["energy", "Energy"],
                  ["velocity", "Velocity"],
                  ["momentum", "Momentum"],
                ],
              }),
            ]
          : []),
        spec("solver.wear.k", "k", {
          placeholder: rec("k"),
          hint: tip("k"),
          clean: (v) => (v < 0 ? NOTHING : v),
        }),
        spec("solver.wear.hardness", "H", {
          unit: "MPa",
          placeholder: rec("hardness", true),
          hint: tip("hardness"),
          clean: positiveOr(NOTHING),
        }),
        ...(transient
          ? [
              spec("solver.wear.K", "K", {
                unit: "mm³/J^q",
                placeholder: rec("K"),
                hint: tip("K"),
                clean: (v) => (v < 0 ? NOTHING : v),
              }),
              spec("solver.wear.q", "q", {
                placeholder: rec("q"),
                hint: tip("q"),
                clean: positiveOr(NOTHING),
              }),
            ]
          : []),
        spec("solver.wear.m", "m", { placeholder: "1", clean: positiveOr(NOTHING) }),
        spec("solver.wear.n", "n", { placeholder: "1", clean: positiveOr(NOTHING) }),
      ]
    : [];
  return (
    <Section
      id="wear"
      title={MODEL_TEXTS.wear}
      tail={settings}
      footer={
        on ? (
          <>
            {coefficients && coefficients.coefficients.length > 0 ? (
              <div className="zorvi-caption text-fg-subtle">
                {MODEL_TEXTS.recommended}
                <ul className="list-disc pl-4">
                  {coefficients.coefficients.map((c) => (
                    <li key={c.key}>{c.label + ": " + wearTooltip(c, coefficients.sources)}</li>
                  ))}
                </ul>
              </div>
            ) : null}
            <p className="zorvi-caption text-fg-subtle">
              {MODEL_TEXTS.wearNote + (transient ? MODEL_TEXTS.wearImpactNote : "")}
            </p>
          </>
        ) : null
      }
    >
      <FocusTarget settingKey="solver.wear">
        <Switch
          isSelected={on}
          onChange={(value) =>
            update((d) => withSetting(d, "solver.wear", value ? { cycles: 1_000_000, passes: 3 } : NOTHING))
          }
        >
          <span className="zorvi-caption">{MODEL_TEXTS.wearSwitch}</span>
        </Switch>
      </FocusTarget>
    </Section>
  );
}

/** A number behind a check box: on takes the start value, off removes it. */
function RuleField({
  label,
  value,
  start,
  step,
  onChange,
}: {
  label: string;
  value: unknown;
  start: number;
  step: number;
  onChange: (value: number | null) => void;
}) {
  const on = typeof value === "number";
  return (
    <div className="flex items-center gap-2">
      <Checkbox isSelected={on} onChange={(v) => onChange(v ? start : null)} className="flex-1">
        <span className="zorvi-caption">{label}</span>
      </Checkbox>
      {on ? (
        <input
          aria-label={label}
          className="zorvi-field h-7 w-20 px-2 text-xs tabular-nums"
          defaultValue={String(value)}
          key={String(value)}
          data-step={step}
          onBlur={(event) => {
            const v = typedNumber(event.target.value);
            onChange(v === NOTHING || !Number.isFinite(v) ? start : Math.max(0.01, v));
          }}
        />
      ) : null}
    </div>
  );
}

function ScopeSection() {
  const { bodies, components } = useStudyInfo();
  const component = useSettings((s) => s.draft.component);
  const excluded = useSettings((s) => s.draft.excluded);
  const exclusion = useSettings((s) => s.draft.exclusion);
  const update = useSettings((s) => s.update);
  const setExclusion = (change: Rec) =>
    update((d) => {
      const next: Rec = { ...d.exclusion, ...change };
      for (const [k, v] of Object.entries(next)) if (v === null || v === undefined) delete next[k];
      return { ...d, exclusion: next };
    });
  return (
    <Section id="scope" title={MODEL_TEXTS.scope}>
      {components.length > 0 ? (
        <Line label={MODEL_TEXTS.scope}>
          <Select
            aria-label={MODEL_TEXTS.scope}
            size="sm"
            selectedKey={component ?? ""}
            onSelectionChange={(choice) =>
              update((d) => ({ ...d, component: choice === "" ? null : String(choice) }))
            }
          >
            {[{ id: "", name: MODEL_TEXTS.wholeDocument }, ...components].map((c) => (
              <ListItem key={c.id} id={c.id} textValue={c.name}>
                {c.name}
              </ListItem>
            ))}
          </Select>
        </Line>
      ) : null}
      {bodies.length > 1 ? (
        <Line label={MODEL_TEXTS.bodies}>
          <div className="flex flex-col gap-0.5">
            {bodies.map((b) => (
              <Checkbox
                key={b.id}
                isSelected={!excluded.includes(b.id)}
                onChange={(on) =>
                  update((d) => ({
                    ...d,
                    excluded: on ? d.excluded.filter((x) => x !== b.id) : [...d.excluded, b.id],
                  }))
                }
              >
                <span className="zorvi-caption">{b.label}</span>
              </Checkbox>
            ))}
          </div>
        </Line>
      ) : null}
      <Line label={MODEL_TEXTS.leaveOut}>
        <div className="flex flex-col gap-1">
          <Checkbox
            isSelected={exclusion.standard_parts === true}
            onChange={(on) => setExclusion({ standard_parts: on ? true : null })}
          >
            <span className="zorvi-caption">{MODEL_TEXTS.standardParts}</span>
          </Checkbox>
          <RuleField
            label={MODEL_TEXTS.belowVolume}
            value={exclusion.max_volume}
            start={100}
            step={10}
            onChange={(v) => setExclusion({ max_volume: v })}
          />
          <RuleField
            label={MODEL_TEXTS.belowSize}
            value={exclusion.max_size}
            start={10}
            step={1}
            onChange={(v) => setExclusion({ max_size: v })}
          />
          <Checkbox
            isSelected={exclusion.keep_mass !== false}
            onChange={(on) => setExclusion({ keep_mass: on })}
          >
            <span className="zorvi-caption">{MODEL_TEXTS.keepMass}</span>
          </Checkbox>
        </div>
      </Line>
    </Section>
  );
}

const DEFEATURE_RULES: [string, string, number, number][] = [
  ["fillet_radius", "fillets up to a radius (mm)", 1, 0.5],
  ["chamfer_size", "chamfers up to a width (mm)", 1, 0.5],
  ["hole_diameter", "holes up to a diameter (mm)", 3, 0.5],
  ["face_width", "narrow faces up to a width (mm)", 0.5, 0.1],
];

function SimplifySection() {
  const defeature = useSettings((s) => s.draft.defeature);
  const update = useSettings((s) => s.update);
  const set = (change: Rec) =>
    update((d) => {
      const next: Rec = { ...d.defeature, ...change };
      for (const [k, v] of Object.entries(next))
        if (v === null || v === undefined || v === false) delete next[k];
      return { ...d, defeature: next };
    });
  return (
    <Section id="simplify" title={MODEL_TEXTS.simplify}>
      {DEFEATURE_RULES.map(([key, label, start, step]) => (
        <RuleField
          key={key}
          label={label}
          value={defeature[key]}
          start={start}
          step={step}
          onChange={(v) => set({ [key]: v })}
        />
      ))}
      <Checkbox isSelected={defeature.threads === true} onChange={(on) => set({ threads: on })}>
        <span className="zorvi-caption">{MODEL_TEXTS.threads}</span>
      </Checkbox>
    </Section>
  );
}

const AXIS_NORMALS: [string, number[]][] = [
  ["+X", [1, 0, 0]],
  ["-X", [-1, 0, 0]],
  ["+Y", [0, 1, 0]],
  ["-Y", [0, -1, 0]],
  ["+Z", [0, 0, 1]],
  ["-Z", [0, 0, -1]],
];

/** The axis a normal is, or +Y when it is none. */
export function normalName(normal: unknown): string {
  const v = asList(normal).map(Number);
  return AXIS_NORMALS.find(([, n]) => n.every((c, i) => c === v[i]))?.[0] ?? "+Y";
}

function SymmetrySection() {
  const planes = useSettings((s) => s.draft.symmetry);
  const update = useSettings((s) => s.update);
  const set = (next: Rec[]) => update((d: StudyDraft) => ({ ...d, symmetry: next }));
  return (
    <Section id="symmetry" title={MODEL_TEXTS.symmetry}>
      {planes.map((plane, i) => (
        <div key={i} className="flex flex-wrap items-center gap-1">
          {[0, 1, 2].map((axis) => (
            <input
              key={axis}
              aria-label={"Plane " + (i + 1) + " origin " + "xyz"[axis] + " (mm)"}
              className="zorvi-field h-7 w-16 px-1 text-xs tabular-nums"
              defaultValue={placeholderNumber(Number(asList(plane.origin)[axis] ?? 0))}
              onBlur={(event) => {
                const v = typedNumber(event.target.value);
                const origin = [0, 1, 2].map((a) => Number(asList(plane.origin)[a] ?? 0));
                origin[axis] = v === NOTHING || !Number.isFinite(v) ? 0 : v;
                set(planes.map((p, k) => (k === i ? { ...p, origin } : p)));
              }}
            />
          ))}
          <Select
            aria-label={"Plane " + (i + 1) + " normal"}
            size="sm"
            selectedKey={normalName(plane.normal)}
            onSelectionChange={(choice) =>
              set(
                planes.map((p, k) =>
                  k === i ? { ...p, normal: AXIS_NORMALS.find(([n]) => n === choice)?.[1] ?? [0, 1, 0] } : p,
                ),
              )
            }
          >
            {AXIS_NORMALS.map(([name]) => (
              <ListItem key={name} id={name} textValue={name}>
                {name}
              </ListItem>
            ))}
          </Select>
          <IconButton
            icon={<X size={12} />}
            label={"Remove plane " + (i + 1)}
            size="sq-xs"
            intent="ghost"
            onPress={() => set(planes.filter((_, k) => k !== i))}
          />
        </div>
      ))}
      <Button
        size="xs"
        intent="outline"
        onPress={() => set([...planes, { origin: [0, 0, 0], normal: [0, 1, 0] }])}
      >
        <Plus size={12} aria-hidden /> {MODEL_TEXTS.addPlane}
      </Button>
    </Section>
  );
}

function JointsSection() {
  const { hasJoints } = useStudyInfo();
  const joints = useSettings((s) => s.draft.joints);
  const fasteners = useSettings((s) => s.draft.fastenerBolts);
  const update = useSettings((s) => s.update);
  return (
    <Section id="joints" title={MODEL_TEXTS.joints}>
      {hasJoints ? (
        <Line label="Joints">
          <Select
            aria-label="Joints"
            size="sm"
            selectedKey={joints}
            onSelectionChange={(choice) => update((d) => ({ ...d, joints: String(choice) }))}
          >
            <ListItem id="ignore" textValue="Ignore">
              Ignore
            </ListItem>
            <ListItem id="connect" textValue="As connectors">
              As connectors
            </ListItem>
          </Select>
        </Line>
      ) : null}
      <Line label="Fastener inserts">
        <Select
          aria-label="Fastener inserts"
          size="sm"
          selectedKey={fasteners}
          onSelectionChange={(choice) => update((d) => ({ ...d, fastenerBolts: String(choice) }))}
        >
          {[
            ["connector", "Connector"],
            ["beam", "Beam"],
            ["solid", "Solid"],
          ].map(([id, label]) => (
            <ListItem key={id} id={id} textValue={label}>
              {label}
            </ListItem>
          ))}
        </Select>
      </Line>
    </Section>
  );
}

export function ModelTab() {
  const analysis = useSettings((s) => s.draft.analysis);
  const thermal = analysis === "thermal" || analysis === "thermal_stress";
  return (
    <div className="flex flex-col gap-3">
      <StudySection />
      {analysis === "topology" ? <TopologyModelSections /> : null}
      {thermal ? <HeatSection /> : null}
      {analysis === "transient" ? <TransientSection /> : null}
      {analysis === "static" ? <LoadCasesSection /> : null}
      {analysis === "static" || analysis === "transient" ? <WearSection /> : null}
      <ScopeSection />
      {analysis !== "cfd" ? <SimplifySection /> : null}
      {analysis !== "thermal" && analysis !== "cfd" ? <SymmetrySection /> : null}
      {analysis !== "thermal" && analysis !== "cfd" ? <JointsSection /> : null}
    </div>
  );
}
