// Exploded views: saved records of steps that move components, the explode
// slider, trails and the backend's suggestion of one radial step per component.
import { Button } from "../ui/Button";
import { cx } from "../ui/cx";
import { explodeModel } from "./panelModels";
import {
  ComponentPicker,
  LiveNotes,
  NumberField,
  PanelBody,
  SliderField,
  Switch,
  VectorField,
} from "./panelFields";
import { RecordHeader } from "./RecordHeader";

export const EXPLODE_TEXTS = {
  chooser: "Exploded view",
  name: "Name",
  steps: "Steps",
  addStep: "Add step",
  autoExplode: "Auto explode",
  autoHint: "Suggest one radial step per component",
  components: "Components",
  move: "Move",
  axis: "Rot. axis",
  angle: "Rot. angle",
  removeStep: "Remove step ",
  trails: "Show trails",
  explode: "Explode",
  noSteps: "No steps yet",
} as const;

export function ExplodePanel() {
  const { draft, live, step, t } = explodeModel.use();
  const current = draft.steps[step];
  return (
    <PanelBody busy={live.busy}>
      <RecordHeader model={explodeModel} label={EXPLODE_TEXTS.chooser} />
      <div className="flex flex-wrap items-center gap-1" role="group" aria-label={EXPLODE_TEXTS.steps}>
        {draft.steps.length === 0 ? (
          <span className="zorvi-body-s text-fg-muted">{EXPLODE_TEXTS.noSteps}</span>
        ) : null}
        {draft.steps.map((_, index) => (
          <button
            key={index}
            type="button"
            aria-pressed={index === step}
            className={cx(
              "zorvi-body-s h-6 min-w-6 rounded-mark border border-control px-1",
              index === step && "border-focus bg-raised",
            )}
            onClick={() => explodeModel.use.setState({ step: index })}
          >
            {index + 1}
          </button>
        ))}
        <Button size="xs" intent="secondary" onPress={() => explodeModel.addStep()}>
          {EXPLODE_TEXTS.addStep}
        </Button>
        <Button
          size="xs"
          intent="ghost"
          aria-description={EXPLODE_TEXTS.autoHint}
          onPress={() => void explodeModel.autoExplode()}
        >
          <span title={EXPLODE_TEXTS.autoHint}>{EXPLODE_TEXTS.autoExplode}</span>
        </Button>
      </div>
      {current ? (
        <div className="flex flex-col gap-1.5 rounded-control border border-rule p-1.5" data-step={step + 1}>
          <ComponentPicker
            key={step}
            label={EXPLODE_TEXTS.components}
            paths={current.occurrences}
            topLevel
            onChange={(occurrences) => explodeModel.changeStep(step, { occurrences })}
          />
          <VectorField
            label={EXPLODE_TEXTS.move}
            value={current.translation}
            onChange={(translation) => explodeModel.changeStep(step, { translation })}
          />
          <VectorField
            label={EXPLODE_TEXTS.axis}
            value={current.rotation.axis}
            onChange={(axis) => explodeModel.changeStep(step, { rotation: { ...current.rotation, axis } })}
          />
          <NumberField
            label={EXPLODE_TEXTS.angle}
            value={current.rotation.angle}
            onChange={(angle) => explodeModel.changeStep(step, { rotation: { ...current.rotation, angle } })}
          />
          <Button size="xs" intent="ghost" onPress={() => explodeModel.removeStep(step)}>
            {EXPLODE_TEXTS.removeStep + (step + 1)}
          </Button>
        </div>
      ) : null}
      <Switch label={EXPLODE_TEXTS.trails} on={draft.trails} onChange={(on) => explodeModel.showTrails(on)} />
      <SliderField
        label={EXPLODE_TEXTS.explode}
        value={t}
        min={0}
        max={1}
        step={0.01}
        shown={Math.round(t * 100) + " %"}
        onChange={(value) => explodeModel.setT(value)}
      />
      <LiveNotes live={live} />
    </PanelBody>
  );
}
