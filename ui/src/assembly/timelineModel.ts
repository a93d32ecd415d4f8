// Motion studies and storyboards: records driven by joint keys over a
// duration, run by the backend into frames that play back at real time, and
// exported on demand.
import { type Method, type PanelParams, type JsonRecord } from "../backend";
import { fromBase64 } from "../files/bytes";
import { errorText } from "../base/errors";
import type { LiveState } from "./liveRequest";
import {
  driversReady,
  exportFileName,
  motionStatus,
  nearestFrame,
  newDriver,
  readMotionAnswer,
  withKey,
  withoutKey,
  type Driver,
  type MotionAnswer,
  type MotionFrame,
} from "./motionRecords";
import { Playback, type Clock } from "./playback";
import { ask, matricesOf, RecordPanelModel, type PanelDeps, type SavedKind } from "./recordPanel";

export const TIMELINE_DELAY_MS = 250;

export interface TimelineExtra {
  /** The time shown, in seconds. */
  time: number;
  playing: boolean;
  format: string;
  exporting: boolean;
  /** The last export's note. */
  note: string | null;
}

export interface TimelineDraft {
  id: string;
  duration: number;
  drivers: Driver[];
}

/** Saves an export under its suggested name through the page's file save. */
export type SaveBytes = (name: string, bytes: Uint8Array, mime: string) => Promise<unknown>;

export interface ExportAnswer {
  filename?: unknown;
  mime?: unknown;
  data?: unknown;
  frames?: unknown;
  size?: unknown;
}

export abstract class TimelineModel<
  D extends TimelineDraft,
  X extends object = object,
> extends RecordPanelModel<D, MotionAnswer, TimelineExtra & X> {
  protected readonly playback: Playback;

  constructor(
    deps: PanelDeps,
    kind: SavedKind<D>,
    extra: TimelineExtra & X,
    clock: Clock,
    protected readonly saveBytes: SaveBytes,
  ) {
    super(deps, kind, TIMELINE_DELAY_MS, extra);
    this.playback = new Playback(
      clock,
      (time) => this.showTime(time),
      () => this.playbackEnded(),
    );
  }

  protected abstract run(draft: D): Promise<unknown>;

  /** Whether the draft is run: by default only with drivers whose keys all have a value. */
  protected runnable(draft: D): boolean {
    return driversReady(draft.drivers);
  }

  protected request(draft: D) {
    if (!this.runnable(draft)) return null;
    return async () => readMotionAnswer(await this.run(draft));
  }

  canSave(): boolean {
    return super.canSave() && this.runnable(this.state().draft);
  }

  protected published(live: LiveState<MotionAnswer>): void {
    if (live.result === null) {
      if (live.error === null) {
        this.pause();
        this.deps.showMatrices(null);
      }
      return;
    }
    this.showTime(this.state().time);
  }

  /** The frame nearest the time is shown. */
  showTime(time: number): MotionFrame | null {
    this.set({ time } as Partial<ReturnType<typeof this.state>>);
    const frame = nearestFrame(this.state().live.result?.frames ?? [], time);
    if (frame) this.deps.showMatrices(matricesOf(frame.matrices));
    return frame;
  }

  get lastTime(): number {
    const frames = this.state().live.result?.frames ?? [];
    return frames.at(-1)?.time ?? this.state().draft.duration;
  }

  play(): void {
    const end = this.lastTime;
    const from = this.state().time >= end ? 0 : this.state().time;
    this.set({ playing: true } as Partial<ReturnType<typeof this.state>>);
    this.playback.play(from, end);
  }

  pause(): void {
    this.playback.pause();
    if (this.state().playing) this.set({ playing: false } as Partial<ReturnType<typeof this.state>>);
  }

  protected playbackEnded(): void {
    this.set({ playing: false } as Partial<ReturnType<typeof this.state>>);
  }

  status(label: (path: string) => string): string {
    const result = this.state().live.result;
    return result ? motionStatus(result, label) : "";
  }

  // ---- drivers ----

  addDriver(): void {
    const driver = newDriver(this.deps.doc(), this.state().draft.duration);
    if (driver) this.changeDrivers([...this.state().draft.drivers, driver]);
  }

  changeDriver(index: number, driver: Driver): void {
    this.changeDrivers(this.state().draft.drivers.map((d, i) => (i === index ? driver : d)));
  }

  removeDriver(index: number): void {
    this.changeDrivers(this.state().draft.drivers.filter((_, i) => i !== index));
  }

  addKey(index: number): void {
    const driver = this.state().draft.drivers[index];
    if (driver) this.changeDriver(index, withKey(driver));
  }

  removeKey(index: number, key: number): void {
    const driver = this.state().draft.drivers[index];
    if (driver) this.changeDriver(index, withoutKey(driver, key));
  }

  private changeDrivers(drivers: Driver[]): void {
    this.change({ drivers } as Partial<D>);
  }

  // ---- export ----

  /** Asks the export and saves it under the answer's base name; answers the note, or null on failure. */
  protected async exportWith(
    method: Method<string, PanelParams, JsonRecord>,
    params: Record<string, unknown>,
    note: (file: string, answer: ExportAnswer) => string,
  ): Promise<string | null> {
    if (this.state().exporting) return null;
    this.set({ exporting: true } as Partial<ReturnType<typeof this.state>>);
    try {
      const answer: ExportAnswer = await ask(this.deps, method, params);
      const file = exportFileName(answer.filename, "export");
      const mime = typeof answer.mime === "string" ? answer.mime : "application/octet-stream";
      await this.saveBytes(file, fromBase64(typeof answer.data === "string" ? answer.data : ""), mime);
      const text = note(file, answer);
      this.set({ note: text } as Partial<ReturnType<typeof this.state>>);
      return text;
    } catch (error) {
      this.deps.toast("error", "Export: " + errorText(error));
      return null;
    } finally {
      this.set({ exporting: false } as Partial<ReturnType<typeof this.state>>);
    }
  }

  choose(id: string | null): void {
    this.pause();
    this.set({ time: 0, note: null } as Partial<ReturnType<typeof this.state>>);
    super.choose(id);
  }

  stop(): void {
    this.pause();
    super.stop();
  }
}
