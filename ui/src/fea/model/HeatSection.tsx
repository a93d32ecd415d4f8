// The Model tab's heat over time: transient heat conduction with its duration, steps,
// frames and initial temperature, and the times of its load steps.

import { asList } from "../../base/json";
import { ListItem, Select, Switch } from "../../ui/Choice";
import { FocusTarget, Line, Section, useSettings } from "../settingFields";
import { placeholderNumber } from "../settingMeta";
import { draftValue, effectiveValue, NOTHING, withSetting } from "../studyDraft";
import { MODEL_TEXTS, spec, PathField } from "./modelFields";

export function HeatSection() {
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
