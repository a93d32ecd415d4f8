// What motion studies and storyboards show alike: the drivers with their keys,
// the playback with its time slider, the current values and the status line.
import { Pause, Play, Trash2 } from "lucide-react";
import { useMainStore } from "../store";
import { Button } from "../ui/Button";
import { cx } from "../ui/cx";
import { FIELD } from "../ui/plainFields";
import { pathLabel } from "./interferenceTexts";
import { degreeValue, jointDegrees, nearestFrame, valueNames, type Driver } from "./motionRecords";
import { Choice, NumberField } from "./panelFields";
import type { LiveState } from "./liveRequest";
import type { MotionAnswer } from "./motionRecords";

/** What the shared fields need of a study's or storyboard's model. */
export interface TimelineView {
  use<T>(
    selector: (state: {
      draft: { drivers: Driver[] };
      time: number;
      playing: boolean;
      live: LiveState<MotionAnswer>;
    }) => T,
  ): T;
  addDriver(): void;
  changeDriver(index: number, driver: Driver): void;
  removeDriver(index: number): void;
  addKey(index: number): void;
  removeKey(index: number, key: number): void;
  play(): void;
  pause(): void;
  showTime(time: number): unknown;
}

export const TIMELINE_TEXTS = {
  driver: "Driver",
  key: "Key",
  time: "Time",
  value: "Value",
  removeDriver: "Remove driver",
  removeKey: "Remove key",
  noJoints: "No movable joints to drive",
  play: "Play",
  pause: "Pause",
  timeSlider: "Time",
} as const;

function DriverRow({ model, driver, index }: { model: TimelineView; driver: Driver; index: number }) {
  const doc = useMainStore((s) => s.document);
  const degrees = jointDegrees(doc);
  const value = degreeValue(driver.joint_id, driver.dof);
  const options = degrees.some((d) => d.value === value)
    ? degrees.map((d) => ({ value: d.value, label: d.title }))
    : [{ value, label: driver.joint_id }, ...degrees.map((d) => ({ value: d.value, label: d.title }))];
  return (
    <div className="flex flex-col gap-1 rounded-control border border-rule p-1.5" data-driver={index}>
      <div className="flex items-end gap-1">
        <div className="min-w-0 flex-1">
          <Choice
            label={TIMELINE_TEXTS.driver + " " + (index + 1)}
            value={value}
            options={options}
            onChange={(choice) => {
              const [joint_id, dof] = choice.split("|");
              model.changeDriver(index, { ...driver, joint_id, dof });
            }}
          />
        </div>
        <button
          type="button"
          aria-label={TIMELINE_TEXTS.removeDriver + " " + (index + 1)}
          className="p-1 text-fg-subtle hover:text-danger"
          onClick={() => model.removeDriver(index)}
        >
          <Trash2 size={12} aria-hidden />
        </button>
      </div>
      {driver.keys.map((key, k) => (
        <div key={k} className="flex items-center gap-1" data-key={k}>
          <div className="w-16">
            <NumberField
              hidden
              label={TIMELINE_TEXTS.time + " " + (k + 1)}
              value={key.time}
              step={0.1}
              min={0}
              onChange={(time) => {
                if (time < 0) return;
                model.changeDriver(index, {
                  ...driver,
                  keys: driver.keys.map((x, i) => (i === k ? { ...x, time } : x)),
                });
              }}
            />
          </div>
          <input
            aria-label={TIMELINE_TEXTS.value + " " + (k + 1)}
            aria-invalid={key.value.trim() === ""}
            className={cx(FIELD, "min-w-0 flex-1", key.value.trim() === "" && "border-danger")}
            value={key.value}
            onChange={(event) =>
              model.changeDriver(index, {
                ...driver,
                keys: driver.keys.map((x, i) => (i === k ? { ...x, value: event.target.value } : x)),
              })
            }
          />
          <button
            type="button"
            aria-label={TIMELINE_TEXTS.removeKey + " " + (k + 1)}
            disabled={driver.keys.length <= 1}
            className="p-1 text-fg-subtle hover:text-danger disabled:opacity-40"
            onClick={() => model.removeKey(index, k)}
          >
            <Trash2 size={12} aria-hidden />
          </button>
        </div>
      ))}
      <Button size="xs" intent="ghost" onPress={() => model.addKey(index)}>
        {TIMELINE_TEXTS.key}
      </Button>
    </div>
  );
}

export function DriversEditor({ model }: { model: TimelineView }) {
  const drivers = model.use((s) => s.draft.drivers);
  const doc = useMainStore((s) => s.document);
  const movable = jointDegrees(doc).length > 0;
  return (
    <div className="flex flex-col gap-1">
      {drivers.map((driver, index) => (
        <DriverRow key={index} model={model} driver={driver} index={index} />
      ))}
      <Button size="sm" intent="secondary" isDisabled={!movable} onPress={() => model.addDriver()}>
        {TIMELINE_TEXTS.driver}
      </Button>
      {!movable ? <span className="zorvi-caption text-fg-muted">{TIMELINE_TEXTS.noJoints}</span> : null}
    </div>
  );
}

/** Play/Pause, the time slider, the values of the frame shown and the status. */
export function PlaybackBar({
  model,
  status,
}: {
  model: TimelineView;
  status: (label: (path: string) => string) => string;
}) {
  const time = model.use((s) => s.time);
  const playing = model.use((s) => s.playing);
  const live = model.use((s) => s.live);
  const doc = useMainStore((s) => s.document);
  const frames = live.result?.frames ?? [];
  const end = frames.at(-1)?.time ?? 0;
  const frame = nearestFrame(frames, time);
  const label = (path: string) => (doc ? pathLabel(doc, path) : path);
  return (
    <div className="flex flex-col gap-1">
      <div className="flex items-center gap-2">
        <Button
          size="sq-sm"
          intent="secondary"
          aria-label={playing ? TIMELINE_TEXTS.pause : TIMELINE_TEXTS.play}
          isDisabled={frames.length === 0}
          onPress={() => (playing ? model.pause() : model.play())}
        >
          {playing ? <Pause size={14} aria-hidden /> : <Play size={14} aria-hidden />}
        </Button>
        <input
          type="range"
          aria-label={TIMELINE_TEXTS.timeSlider}
          className="min-w-0 flex-1"
          min={0}
          max={end}
          step={0.01}
          value={Math.min(time, end)}
          disabled={frames.length === 0}
          onChange={(event) => {
            model.pause();
            model.showTime(Number(event.target.value));
          }}
        />
        <span className="zorvi-caption w-14 text-right text-fg-muted">{time.toFixed(2) + " s"}</span>
      </div>
      {frame ? <span className="zorvi-caption text-fg">{valueNames(doc, frame.values)}</span> : null}
      {live.result ? (
        <span className="zorvi-caption text-fg-muted" data-status>
          {status(label)}
        </span>
      ) : live.busy ? (
        <span className="zorvi-caption text-fg-muted">…</span>
      ) : null}
    </div>
  );
}
