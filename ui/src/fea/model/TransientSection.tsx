// The Model tab's transient settings: the duration, the mode, Rayleigh damping and the
// study's amplitude typed as time and factor lines.

import { useState } from "react";
import { asList } from "../../base/json";
import { parseTable, TABLE_COLUMNS, tableText } from "../../materials/curves";
import { FocusTarget, Line, Section, useSettings } from "../settingFields";
import { draftValue, NOTHING } from "../studyDraft";
import { MODEL_TEXTS, spec } from "./modelFields";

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

export function TransientSection() {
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
