// The iso body offered while an iso-surface is shown: the surface at the
// shown level as a surface body, or the solid above it (optionally up to a
// second level) as a smooth or faceted body.

import { useState } from "react";
import { Button } from "../../ui/Button";
import { Checkbox } from "../../ui/Choice";
import { NullableNumberField } from "../../ui/Field";
import { NoteBanner } from "../../ui/Feedback";
import { Choose } from "../editFields";
import { createIsoBody } from "./derivedCalls";
import type { Warning } from "./derivedCalls";
import { ISO_BODY_TEXTS, isoBodyText, secondLevelStart, secondLevelValid } from "./isoBody";

export interface IsoBodyProps {
  studyId: string;
  jobId: string;
  field: string;
  component: string;
  label: string;
  unit: string;
  level: number;
  /** The top of the shown range. */
  top: number;
}

export function IsoBodyPanel(props: IsoBodyProps) {
  const [output, setOutput] = useState<"smooth" | "faceted">("smooth");
  const [upTo, setUpTo] = useState(false);
  const [level2, setLevel2] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<{ featureId: string; warnings: Warning[] } | null>(null);
  const second = upTo ? (level2 ?? secondLevelStart(props.level, props.top)) : null;
  const secondOk = second === null || secondLevelValid(props.level, second);

  const make = async (kind: "surface" | "volume") => {
    setBusy(true);
    const answer = await createIsoBody({
      studyId: props.studyId,
      jobId: props.jobId,
      field: props.field,
      component: props.component,
      level: props.level,
      kind,
      ...(kind === "volume" ? { output, level2: second } : {}),
    });
    setBusy(false);
    if (answer) setOutcome(answer);
  };

  return (
    <section className="flex flex-col gap-1" aria-label="Iso body" data-section="iso-body">
      <Button size="sm" intent="secondary" isDisabled={busy} onPress={() => void make("surface")}>
        {ISO_BODY_TEXTS.surface}
      </Button>
      <Choose
        label="Volume output"
        value={output}
        options={[
          { id: "smooth", label: "Smooth" },
          { id: "faceted", label: "Faceted" },
        ]}
        onChange={setOutput}
      />
      <Checkbox isSelected={upTo} onChange={setUpTo}>
        {ISO_BODY_TEXTS.upTo}
      </Checkbox>
      {upTo ? (
        <NullableNumberField
          label={"Second level (" + props.unit + ")"}
          value={second}
          onChange={setLevel2}
        />
      ) : null}
      <span className="zorvi-caption text-fg-subtle">
        {isoBodyText(props.label, props.unit, props.level, second)}
      </span>
      <Button size="sm" intent="secondary" isDisabled={busy || !secondOk} onPress={() => void make("volume")}>
        {ISO_BODY_TEXTS.volume}
      </Button>
      {outcome?.warnings.map((w) => (
        <NoteBanner key={w.code + w.message} intent="warning">
          {w.message}
        </NoteBanner>
      ))}
      {outcome ? <span className="zorvi-caption">{ISO_BODY_TEXTS.made(outcome.featureId)}</span> : null}
    </section>
  );
}
