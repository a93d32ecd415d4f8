// The Solution tab's step control: increments, cutbacks and growth, and the point a run
// may monitor to stop after a displacement.

import { asList, asRecord, isRecord } from "../../base/json";
import { Checkbox, ListItem, Select } from "../../ui/Choice";
import { FocusTarget, Section, typedNumber, useSettings } from "../settingFields";
import { placeholderNumber } from "../settingMeta";
import { hasContact, incrementSizes } from "../studyChecks";
import { draftValue, NOTHING } from "../studyDraft";
import { SOLUTION_TEXTS, spec, select, FAILURE, type Rec } from "./solutionFields";

function MonitorFields() {
  const monitor = useSettings((s) => draftValue(s.draft, "solver.steps.monitor"));
  const component = useSettings((s) => s.draft.component);
  const arc = useSettings((s) => draftValue(s.draft, "solver.steps.control") === "arc_length");
  const patch = useSettings((s) => s.patch);
  const on = isRecord(monitor);
  const point = on ? asList(monitor.point).map(Number) : [0, 0, 0];
  const set = (change: Rec) => patch("solver.steps.monitor", { ...asRecord(monitor), ...change });
  return (
    <FocusTarget settingKey="solver.steps.monitor">
      <div className="flex flex-col gap-1">
        <Checkbox
          isSelected={on}
          onChange={(value) => patch("solver.steps.monitor", value ? { point: [0, 0, 0] } : NOTHING)}
        >
          <span className="zorvi-caption text-fg-muted">
            {SOLUTION_TEXTS.monitor + (component ? " (" + SOLUTION_TEXTS.componentCoordinates + ")" : "")}
          </span>
        </Checkbox>
        {on ? (
          <div className="flex flex-wrap items-center gap-1">
            {["x", "y", "z"].map((axis, i) => (
              <input
                key={axis}
                aria-label={axis + " (mm)"}
                className="zorvi-field h-7 w-20 px-2 text-xs tabular-nums"
                defaultValue={placeholderNumber(point[i] ?? 0)}
                onBlur={(event) => {
                  const v = typedNumber(event.target.value);
                  const next = [...point];
                  next[i] = v === NOTHING || !Number.isFinite(v) ? 0 : Number(v.toPrecision(6));
                  set({ point: next });
                }}
              />
            ))}
            <Select
              aria-label="Monitored component"
              size="sm"
              selectedKey={String(asRecord(monitor).component ?? "magnitude")}
              onSelectionChange={(choice) =>
                set({ component: choice === "magnitude" ? undefined : String(choice) })
              }
            >
              {[
                ["magnitude", "|u|"],
                ["x", "x"],
                ["y", "y"],
                ["z", "z"],
              ].map(([id, label]) => (
                <ListItem key={id} id={id} textValue={label}>
                  {label}
                </ListItem>
              ))}
            </Select>
            {arc ? (
              <input
                aria-label={SOLUTION_TEXTS.stopAfter}
                placeholder={SOLUTION_TEXTS.noLimit}
                className="zorvi-field h-7 w-24 px-2 text-xs tabular-nums"
                defaultValue={
                  typeof asRecord(monitor).max_displacement === "number"
                    ? String(asRecord(monitor).max_displacement)
                    : ""
                }
                onBlur={(event) => {
                  const v = typedNumber(event.target.value);
                  set({ max_displacement: v === NOTHING ? undefined : v });
                }}
              />
            ) : null}
          </div>
        ) : null}
      </div>
    </FocusTarget>
  );
}

export function StepsSection() {
  const arc = useSettings((s) => draftValue(s.draft, "solver.steps.control") === "arc_length");
  const contact = useSettings((s) => hasContact(s.draft));
  const firstText = useSettings((s) => String(Number(incrementSizes(s.root, s.draft).first.toPrecision(4))));
  const largestText = useSettings((s) => placeholderNumber(incrementSizes(s.root, s.draft).largest));
  const settings = [
    select("solver.steps.control", "Control", [
      ["load", "Load"],
      ["arc_length", "Arc length"],
    ]),
    spec("solver.steps.initial", "First", { unit: "share", placeholder: "auto · " + firstText }),
    spec("solver.steps.max", "Largest", { unit: "share", placeholder: "auto · " + largestText }),
    spec("solver.steps.max_cutbacks", "Cutbacks", { unit: "in a row" }),
    select("solver.nonlinear.on_nonconvergence", "On failure", FAILURE),
    ...(arc
      ? [
          spec("solver.steps.max_load_factor", "Load factor"),
          spec("solver.steps.max_increments", "Increments"),
        ]
      : []),
    ...(contact ? [spec("solver.contact.slip_tol", "Slip accuracy")] : []),
  ];
  const advanced = [
    spec("solver.steps.count", "Count"),
    spec("solver.steps.min", "Smallest"),
    spec("solver.steps.cutback", "Cutback ×"),
    spec("solver.steps.growth", "Growth ×"),
    spec("solver.steps.grow_after", "Grow after"),
    spec("solver.steps.easy_iterations", "Easy iterations"),
    spec("solver.load_steps", "Load steps"),
  ];
  return (
    <Section id="steps" title={SOLUTION_TEXTS.steps} settings={settings} advanced={advanced}>
      <MonitorFields />
    </Section>
  );
}
