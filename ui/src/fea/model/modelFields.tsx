// What the sections of the study dialog's Model tab share: their texts, the setting records
// they list, a list of numbers typed as text, and a number behind a check box.

import { useState } from "react";
import { asList } from "../../base/json";
import { Checkbox } from "../../ui/Choice";
import { FocusTarget, Line, typedNumber, useSettings, type SettingSpec } from "../settingFields";
import { draftValue, NOTHING } from "../studyDraft";

export type Rec = Record<string, unknown>;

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

export const spec = (key: string, label: string, extra: Partial<SettingSpec> = {}): SettingSpec => ({
  key,
  label,
  ...extra,
});

export const numbers = (text: string): number[] | null => {
  const cells = text
    .split(",")
    .map((c) => c.trim())
    .filter((c) => c !== "");
  const values = cells.map(Number);
  return values.every(Number.isFinite) ? values : null;
};

export const listText = (value: unknown) => asList(value).map(String).join(", ");

/** A comma-separated list of numbers, kept as text while it does not read. */
export function PathField({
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

/** A number behind a check box: on takes the start value, off removes it. */
export function RuleField({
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
