// Storyboards: saved records of drivers, camera keys and an exploded view over
// a duration, previewed, played back with the camera, exported by the backend
// or recorded from the viewport.
import { Camera, Trash2 } from "lucide-react";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { NoteBanner } from "../ui/Feedback";
import { cameraKeyText, PICTURE_SIZES, STORYBOARD_FORMATS, takesSize, validFps } from "./motionRecords";
import { storyboardModel } from "./panelModels";
import { Choice, LiveNotes, NumberField, PanelBody, recordChoices, Switch } from "./panelFields";
import { RecordHeader } from "./RecordHeader";
import { DriversEditor, PlaybackBar } from "./TimelineFields";

export const STORYBOARD_TEXTS = {
  chooser: "Storyboard",
  name: "Name",
  duration: "Duration (s)",
  fps: "Frames per second",
  contact: "Stop at contact (enabled contact sets)",
  cameraKeyAt: (t: number) => "Camera key at " + t.toFixed(2) + " s",
  retake: "Take the current view",
  removeKey: "Remove camera key",
  camera: "Camera",
  explode: "Exploded view",
  noExplode: "none",
  from: "from",
  until: "until",
  format: "Export",
  size: "Size",
  export: "Export",
  record: "Record viewport (WebM)",
  recording: "Recording…",
} as const;

export function StoryboardPanel() {
  const state = storyboardModel.use();
  const { draft, live, time, format, size, exporting, note, cameraDrive, recording } = state;
  const doc = useMainStore((s) => s.document);
  const views = recordChoices(doc?.exploded_views ?? []);
  return (
    <PanelBody busy={live.busy}>
      <RecordHeader model={storyboardModel} label={STORYBOARD_TEXTS.chooser} />
      <div className="grid grid-cols-2 gap-2">
        <NumberField
          label={STORYBOARD_TEXTS.duration}
          value={draft.duration}
          step={0.5}
          min={0}
          onChange={(duration) => duration > 0 && storyboardModel.change({ duration })}
        />
        <NumberField
          label={STORYBOARD_TEXTS.fps}
          value={draft.fps}
          step={1}
          min={1}
          max={60}
          onChange={(fps) => validFps(fps) && storyboardModel.change({ fps })}
        />
      </div>
      <DriversEditor model={storyboardModel} />
      <Switch
        label={STORYBOARD_TEXTS.contact}
        on={draft.contact}
        onChange={(contact) => storyboardModel.change({ contact })}
      />
      <div className="flex flex-col gap-1">
        <Button size="sm" intent="secondary" onPress={() => storyboardModel.takeCameraKey()}>
          <Camera size={13} aria-hidden />
          {STORYBOARD_TEXTS.cameraKeyAt(time)}
        </Button>
        {draft.camera.map((key, index) => (
          <div key={key.time} className="zorvi-body-s flex items-center gap-1" data-camera-key={key.time}>
            <button
              type="button"
              className="min-w-0 flex-1 text-left"
              onClick={() => storyboardModel.viewCameraKey(index)}
            >
              {key.time.toFixed(2) + " s · " + cameraKeyText(key)}
            </button>
            <Button size="xs" intent="ghost" onPress={() => storyboardModel.takeCameraKey(key.time)}>
              {STORYBOARD_TEXTS.retake}
            </Button>
            <button
              type="button"
              aria-label={STORYBOARD_TEXTS.removeKey + " " + key.time.toFixed(2)}
              className="p-1 text-fg-subtle hover:text-danger"
              onClick={() => storyboardModel.removeCameraKey(index)}
            >
              <Trash2 size={12} aria-hidden />
            </button>
          </div>
        ))}
        <Switch
          label={STORYBOARD_TEXTS.camera}
          on={cameraDrive}
          onChange={(on) => storyboardModel.use.setState({ cameraDrive: on })}
        />
      </div>
      <div className="grid grid-cols-[1fr_4rem_4rem] items-end gap-1">
        <Choice
          label={STORYBOARD_TEXTS.explode}
          value={draft.explode?.view_id ?? ""}
          options={[
            { value: "", label: STORYBOARD_TEXTS.noExplode },
            ...views.map((v) => ({ value: v.id, label: v.name })),
          ]}
          onChange={(id) => storyboardModel.setExplode(id || null)}
        />
        <NumberField
          label={STORYBOARD_TEXTS.from}
          value={state.explodeFrom}
          step={0.1}
          onChange={(from) =>
            storyboardModel.setExplode(draft.explode?.view_id ?? null, from, state.explodeUntil)
          }
        />
        <NumberField
          label={STORYBOARD_TEXTS.until}
          value={state.explodeUntil}
          step={0.1}
          onChange={(until) =>
            storyboardModel.setExplode(draft.explode?.view_id ?? null, state.explodeFrom, until)
          }
        />
      </div>
      <PlaybackBar model={storyboardModel} status={(label) => storyboardModel.status(label)} />
      <LiveNotes live={live} warnings={live.result?.warnings} />
      <div className="flex items-end gap-1">
        <div className="min-w-0 flex-1">
          <Choice
            label={STORYBOARD_TEXTS.format}
            value={format}
            options={STORYBOARD_FORMATS}
            onChange={(value) => storyboardModel.use.setState({ format: value })}
          />
        </div>
        {takesSize(format) ? (
          <Choice
            label={STORYBOARD_TEXTS.size}
            value={size}
            options={PICTURE_SIZES.map((s) => ({ value: s, label: s }))}
            onChange={(value) => storyboardModel.use.setState({ size: value })}
          />
        ) : null}
        <Button
          size="sm"
          intent="secondary"
          isDisabled={exporting}
          onPress={() => void storyboardModel.exportStoryboard()}
        >
          {STORYBOARD_TEXTS.export}
        </Button>
      </div>
      <Button size="sm" intent="ghost" isDisabled={recording} onPress={() => storyboardModel.record()}>
        {recording ? STORYBOARD_TEXTS.recording : STORYBOARD_TEXTS.record}
      </Button>
      {note ? <NoteBanner intent="success">{note}</NoteBanner> : null}
    </PanelBody>
  );
}
