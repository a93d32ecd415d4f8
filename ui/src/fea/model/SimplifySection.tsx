// The Model tab's simplification: small features left out of the mesh, each behind its
// check box, and modelled threads as plain cylinders.

import { Checkbox } from "../../ui/Choice";
import { Section, useSettings } from "../settingFields";
import { MODEL_TEXTS, RuleField, type Rec } from "./modelFields";

const DEFEATURE_RULES: [string, string, number, number][] = [
  ["fillet_radius", "fillets up to a radius (mm)", 1, 0.5],
  ["chamfer_size", "chamfers up to a width (mm)", 1, 0.5],
  ["hole_diameter", "holes up to a diameter (mm)", 3, 0.5],
  ["face_width", "narrow faces up to a width (mm)", 0.5, 0.1],
];

export function SimplifySection() {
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
