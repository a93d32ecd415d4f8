// The "Edit Freeform" panel: cage picks, the gizmo's mode and falloff, move,
// crease at a sharpness, refine, display and the deviation map, the refit
// with its progress, and the body's status.

import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import { Button } from "../ui/Button";
import { NoteBanner } from "../ui/Feedback";
import { ProgressBar } from "react-aria-components";
import { Checkbox, OptionChoice } from "../ui/Choice";
import type { Feature } from "../schema";
import { CAGE_TEXTS, pickName, useCagePicks } from "./cagePicks";
import { formSession } from "./formSession";
import { formState, useFormStore } from "./formStore";
import { CreaseButtons, MoveSection } from "./FormPanel";
import { ActionButton, Field, Section } from "./panelParts";
import { freeformBodyLine, freeformCageLine, STATUS_TEXTS } from "./statusText";
import type { Progress } from "./progress";

export const FREEFORM_TEXTS = {
  title: (name: string) => "Edit Freeform: " + name,
  finish: "Finish",
  starting: "Starting",
} as const;

export function ProgressLine({ label, progress }: { label: string; progress: Progress | null }) {
  const fraction = progress?.fraction ?? null;
  return (
    <ProgressBar
      aria-label={label}
      isIndeterminate={fraction === null}
      value={fraction === null ? undefined : fraction * 100}
      className="flex flex-col gap-1"
    >
      <span className="zorvi-body-s text-fg-muted">{progress?.message ?? FREEFORM_TEXTS.starting}</span>
      <span className="h-1 w-full overflow-hidden rounded-full bg-pressed">
        <span
          className="block h-full bg-action"
          style={{ width: fraction === null ? "30%" : fraction * 100 + "%" }}
        />
      </span>
    </ProgressBar>
  );
}

function useRefit() {
  return useSyncExternalStore(
    (listener) => formSession.onRefit(listener),
    () => formSession.refit,
  );
}

export function FreeformPanelBody({ feature }: { feature: Feature }) {
  const featureId = feature.id;
  const state = useFormStore();
  useCagePicks(featureId, () => {});
  const selection = useMemo(() => formSession.selection(), [state.selection, feature]); // eslint-disable-line react-hooks/exhaustive-deps
  const [sharpness, setSharpness] = useState<number | null>(10);
  const [tolerance, setTolerance] = useState<number | null>(null);
  const [patch, setPatch] = useState<number | null>(null);
  const refit = useRefit();
  const source = formSession.hasSourceFile();
  // Leaving the panel removes the deviation map.
  useEffect(() => () => void (formState().deviation && formSession.setDeviation(false)), []);
  const cageLine = freeformCageLine(state.freeformStatus);
  const bodyLine = freeformBodyLine(state.freeformStatus);
  return (
    <div className="flex flex-col gap-2">
      <Section title="Cage">
        <p className="zorvi-body-s text-fg-muted">{CAGE_TEXTS.cage + ": " + CAGE_TEXTS.cageAsk}</p>
        {state.selection.length > 0 ? (
          <p className="zorvi-body-s">{state.selection.map(pickName).join(", ")}</p>
        ) : null}
      </Section>
      <Section title="Gizmo" hint="what dragging a gizmo handle does">
        <OptionChoice
          label="Gizmo"
          value={state.gizmo}
          options={[
            ["move", "Move"],
            ["rotate", "Rotate"],
            ["scale", "Scale"],
          ]}
          onChange={(gizmo) => formState().set({ gizmo })}
        />
      </Section>
      <Section title="Falloff" hint="cage points within this distance (mm) follow softly; 0: the picks only">
        <Field
          label="Falloff radius"
          value={state.falloff}
          min={0}
          onChange={(v) => formState().set({ falloff: Math.max(0, v ?? 0) })}
        />
      </Section>
      <MoveSection featureId={featureId} freeform />
      <Section
        title="Crease"
        hint="sharpness 10: a sharp (C0) edge; below: semi-sharp, rounded after that many subdivisions"
      >
        <Field label="Sharpness" value={sharpness} min={0.1} max={10} step={0.1} onChange={setSharpness} />
        <CreaseButtons featureId={featureId} feature={feature} sharpness={sharpness ?? 10} />
      </Section>
      <Section title="Refine" hint="split the picked faces into four (finer control there)">
        <ActionButton
          label="Refine faces"
          op={
            selection && selection.faces.length > 0
              ? { op: "freeform.refine", feature_id: featureId, faces: selection.faces }
              : null
          }
        />
      </Section>
      <Section title="Display">
        <OptionChoice
          label="Display"
          value={state.display}
          options={[
            ["smooth", "Smooth"],
            ["box", "Cage"],
          ]}
          onChange={(display) => formState().set({ display })}
        />
        <Checkbox
          isSelected={state.deviation}
          isDisabled={!source}
          onChange={(on) => void formSession.setDeviation(on)}
        >
          Deviation
        </Checkbox>
      </Section>
      <Section title="Refit" hint="fit the cage again to the source mesh (replaces the cage edits)">
        <div className="grid grid-cols-2 gap-1">
          <Field
            label="Refit tolerance"
            placeholder="tolerance"
            step={0.01}
            min={0}
            value={tolerance}
            onChange={setTolerance}
          />
          <Field
            label="Refit patch size"
            placeholder="patch size"
            step={0.5}
            min={0}
            value={patch}
            onChange={setPatch}
          />
        </div>
        <Button
          size="xs"
          intent="secondary"
          isDisabled={!source || refit.running}
          onPress={() => void formSession.runRefit(tolerance, patch)}
        >
          Refit
        </Button>
        {refit.running ? <ProgressLine label="Refit" progress={refit.progress} /> : null}
      </Section>
      <Section title="Status">
        <p className="zorvi-body-s">{STATUS_TEXTS.selection(selection?.summary ?? "nothing")}</p>
        {state.freeformStatus === null ? (
          <p className="zorvi-body-s text-fg-muted">{STATUS_TEXTS.checking}</p>
        ) : (
          <>
            {cageLine ? <p className="zorvi-body-s">{cageLine}</p> : null}
            {bodyLine ? <p className="zorvi-body-s">{bodyLine}</p> : null}
          </>
        )}
        {state.error ? (
          <NoteBanner intent="danger">
            <span data-testid="form-error">{state.error}</span>
          </NoteBanner>
        ) : null}
      </Section>
    </div>
  );
}
