// Motion studies: saved records of drivers over a duration with the dynamics,
// run live, played back, and exported.
import { Button } from "../ui/Button";
import { NoteBanner } from "../ui/Feedback";
import { CUSTOM_GRAVITY, GRAVITY_CHOICES, gravityChoice, STUDY_FORMATS } from "./motionRecords";
import { studyModel } from "./panelModels";
import { Choice, LiveNotes, NumberField, PanelBody, Switch } from "./panelFields";
import { RecordHeader } from "./RecordHeader";
import { DriversEditor, PlaybackBar } from "./TimelineFields";

export const STUDY_TEXTS = {
  chooser: "Motion study",
  name: "Name",
  duration: "Duration (s)",
  frames: "Frames",
  contact: "Stop at contact (enabled contact sets)",
  dynamics: "Dynamics",
  dynamicsHint: "for joint reactions (export, FEA loads from motion)",
  gravity: "Gravity",
  inertia: "Inertia",
  format: "Export",
  reactions: "Reactions",
  export: "Export",
} as const;

export function StudyPanel() {
  const state = studyModel.use();
  const { draft, live, format, reactions, exporting, note } = state;
  const gravity = gravityChoice(draft.gravity);
  const gravityOptions =
    gravity === CUSTOM_GRAVITY.value ? [...GRAVITY_CHOICES, CUSTOM_GRAVITY] : GRAVITY_CHOICES;
  return (
    <PanelBody busy={live.busy}>
      <RecordHeader model={studyModel} label={STUDY_TEXTS.chooser} />
      <div className="grid grid-cols-2 gap-2">
        <NumberField
          label={STUDY_TEXTS.duration}
          value={draft.duration}
          step={0.5}
          min={0}
          onChange={(duration) => duration > 0 && studyModel.change({ duration })}
        />
        <NumberField
          label={STUDY_TEXTS.frames}
          value={draft.frames}
          step={1}
          min={2}
          onChange={(frames) => Number.isInteger(frames) && frames >= 2 && studyModel.change({ frames })}
        />
      </div>
      <DriversEditor model={studyModel} />
      <Switch
        label={STUDY_TEXTS.contact}
        on={draft.contact}
        onChange={(contact) => studyModel.change({ contact })}
      />
      <fieldset className="flex flex-col gap-1 rounded-control border border-rule p-1.5">
        <legend className="zorvi-caption px-1 text-fg-subtle" title={STUDY_TEXTS.dynamicsHint}>
          {STUDY_TEXTS.dynamics}
        </legend>
        <span className="zorvi-caption text-fg-muted">{STUDY_TEXTS.dynamicsHint}</span>
        <Choice
          label={STUDY_TEXTS.gravity}
          value={gravity}
          options={gravityOptions}
          onChange={(choice) => {
            const picked = GRAVITY_CHOICES.find((c) => c.value === choice);
            // Choosing the custom entry keeps the stored vector.
            if (picked) studyModel.change({ gravity: picked.vector });
          }}
        />
        <Switch
          label={STUDY_TEXTS.inertia}
          on={draft.inertia}
          onChange={(inertia) => studyModel.change({ inertia })}
        />
      </fieldset>
      <PlaybackBar model={studyModel} status={(label) => studyModel.status(label)} />
      <LiveNotes live={live} warnings={live.result?.warnings} />
      <div className="flex items-end gap-1">
        <div className="min-w-0 flex-1">
          <Choice
            label={STUDY_TEXTS.format}
            value={format}
            options={STUDY_FORMATS}
            onChange={(value) => studyModel.use.setState({ format: value })}
          />
        </div>
        <Button
          size="sm"
          intent="secondary"
          isDisabled={exporting}
          onPress={() => void studyModel.exportStudy()}
        >
          {STUDY_TEXTS.export}
        </Button>
      </div>
      {format !== "png" ? (
        <Switch
          label={STUDY_TEXTS.reactions}
          on={reactions}
          onChange={(on) => studyModel.use.setState({ reactions: on })}
        />
      ) : null}
      {note ? <NoteBanner intent="success">{note}</NoteBanner> : null}
    </PanelBody>
  );
}
