// The Model tab's study section: name and analysis, nonlinear geometry, plasticity and
// prestress, and the load and temperature paths of a stepped study.

import { asList } from "../../base/json";
import { ListItem, Select } from "../../ui/Choice";
import { TextField } from "../../ui/Field";
import { ANALYSES, analysisHint, type Analysis } from "../catalogue";
import { Line, Section, useSettings, type SettingSpec } from "../settingFields";
import { draftValue, effectiveValue, NOTHING, withSetting } from "../studyDraft";
import { MODEL_TEXTS, spec, PathField } from "./modelFields";

export function StudySection() {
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
