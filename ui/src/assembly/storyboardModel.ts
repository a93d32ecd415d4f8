// A storyboard: drivers, camera keys and an exploded view over its duration,
// previewed at no more than 12 frames a second, played back with or without
// the camera, exported by the backend or recorded from the viewport as WebM.
import { rpc } from "../backend";
import { errorText } from "../base/errors";
import {
  cameraAt,
  explodeKeys,
  motionStatus,
  freshStoryboard,
  PICTURE_SIZES,
  previewFps,
  recordingType,
  storyboardExportNote,
  storyboardFrom,
  storyboardRecord,
  takesSize,
  withCameraKey,
  type CameraKey,
  type CameraView,
  type MotionFrame,
  type StoryboardDraft,
} from "./motionRecords";
import type { Clock } from "./playback";
import { ask, type PanelDeps } from "./recordPanel";
import { TimelineModel, type SaveBytes, type TimelineExtra } from "./timelineModel";

export const RECORDING_TEXTS = {
  unavailable: "Recording needs a viewport and a browser with MediaRecorder",
} as const;

/** What a storyboard needs of the viewport. */
export interface StoryboardView {
  camera(): CameraView | null;
  setCamera(key: CameraKey): void;
  canvas(): HTMLCanvasElement | null;
}

/** A recorder of the canvas's stream, as the browser makes one. */
export interface Recorder {
  start(): void;
  stop(): void;
  ondataavailable: ((event: { data: Blob }) => void) | null;
  onstop: (() => void) | null;
}

export interface RecorderKit {
  isTypeSupported(type: string): boolean;
  make(canvas: HTMLCanvasElement, fps: number, type: string): Recorder;
}

export const pageRecorder = (): RecorderKit | null => {
  if (typeof MediaRecorder === "undefined") return null;
  return {
    isTypeSupported: (type) => MediaRecorder.isTypeSupported(type),
    make: (canvas, fps, type) => new MediaRecorder(canvas.captureStream(fps), { mimeType: type }) as Recorder,
  };
};

export interface StoryboardExtra {
  size: string;
  /** Playback drives the viewport camera. */
  cameraDrive: boolean;
  recording: boolean;
  explodeFrom: number;
  explodeUntil: number;
}

const isCamera = (value: unknown): value is CameraKey => {
  const c = value as CameraKey | null;
  return !!c && [c.eye, c.target, c.up].every((v) => Array.isArray(v) && v.length === 3);
};

export class StoryboardModel extends TimelineModel<StoryboardDraft, StoryboardExtra> {
  private recorder: Recorder | null = null;

  constructor(
    deps: PanelDeps,
    clock: Clock,
    saveBytes: SaveBytes,
    private readonly view: () => StoryboardView | null,
    private readonly recorderKit: () => RecorderKit | null = pageRecorder,
  ) {
    const extra: TimelineExtra & StoryboardExtra = {
      time: 0,
      playing: false,
      format: "glb",
      exporting: false,
      note: null,
      size: PICTURE_SIZES[0],
      cameraDrive: false,
      recording: false,
      explodeFrom: 0,
      explodeUntil: 1,
    };
    super(
      deps,
      {
        list: "storyboards",
        prefix: "storyboard",
        field: "storyboard",
        idField: "storyboard_id",
        fresh: freshStoryboard,
        from: storyboardFrom,
        record: storyboardRecord,
      },
      extra,
      clock,
      saveBytes,
    );
  }

  /** A storyboard may move only the camera: its drivers are optional, but each key needs a value. */
  protected runnable(draft: StoryboardDraft): boolean {
    return draft.drivers.every((d) => d.keys.every((k) => k.value.trim() !== ""));
  }

  /** Previews are asked when something moves the parts: drivers or an exploded view. */
  protected request(draft: StoryboardDraft) {
    return draft.drivers.length > 0 || draft.explode !== null ? super.request(draft) : null;
  }

  protected run(draft: StoryboardDraft) {
    return ask(this.deps, rpc.storyboard.run, {
      storyboard: storyboardRecord(draft),
      fps: previewFps(draft.fps),
    });
  }

  choose(id: string | null): void {
    super.choose(id);
    const keys = this.state().draft.explode?.keys ?? [];
    this.set({
      explodeFrom: keys[0]?.time ?? 0,
      explodeUntil: keys[1]?.time ?? Math.min(1, this.state().draft.duration),
    });
  }

  showTime(time: number): MotionFrame | null {
    const frame = super.showTime(time);
    if (this.state().cameraDrive && this.state().playing) {
      const camera = isCamera(frame?.camera) ? frame.camera : cameraAt(this.state().draft.camera, time);
      if (camera) this.view()?.setCamera(camera);
    }
    return frame;
  }

  status(label: (path: string) => string): string {
    const result = this.state().live.result;
    return result ? motionStatus(result, label, true) : "";
  }

  // ---- camera ----

  /** "Camera key at t s": the current view, replacing a key at the same time. */
  takeCameraKey(time = this.state().time): boolean {
    const camera = this.view()?.camera();
    if (!camera) return false;
    this.change({ camera: withCameraKey(this.state().draft.camera, time, camera) });
    return true;
  }

  removeCameraKey(index: number): void {
    this.change({ camera: this.state().draft.camera.filter((_, i) => i !== index) });
  }

  /** Shows a key's view in the viewport. */
  viewCameraKey(index: number): void {
    const key = this.state().draft.camera[index];
    if (key) this.view()?.setCamera(key);
  }

  // ---- explode ----

  setExplode(
    viewId: string | null,
    from = this.state().explodeFrom,
    until = this.state().explodeUntil,
  ): void {
    this.set({ explodeFrom: from, explodeUntil: until });
    this.change({ explode: viewId ? { view_id: viewId, keys: explodeKeys(from, until) } : null });
  }

  // ---- output ----

  exportStoryboard(): Promise<string | null> {
    const { draft, format, size } = this.state();
    const [width, height] = (takesSize(format) ? size : PICTURE_SIZES[0]).split("x").map(Number);
    return this.exportWith(
      rpc.storyboard.export,
      { storyboard: storyboardRecord(draft), format, width, height },
      (file, answer) =>
        storyboardExportNote(
          file,
          typeof answer.frames === "number" ? answer.frames : 0,
          typeof answer.size === "number" ? answer.size : 0,
        ),
    );
  }

  /** Records the viewport while playing once at the storyboard's frame rate, then saves the WebM. */
  record(): boolean {
    const canvas = this.view()?.canvas() ?? null;
    const kit = this.recorderKit();
    const type = kit ? recordingType((t) => kit.isTypeSupported(t)) : null;
    if (!canvas || !kit || !type || this.recorder) {
      if (!this.recorder) this.deps.toast("error", RECORDING_TEXTS.unavailable);
      return false;
    }
    let recorder: Recorder;
    try {
      recorder = kit.make(canvas, this.state().draft.fps, type);
    } catch (error) {
      this.deps.toast("error", RECORDING_TEXTS.unavailable + ": " + errorText(error));
      return false;
    }
    const chunks: Blob[] = [];
    recorder.ondataavailable = (event) => {
      if (event.data.size > 0) chunks.push(event.data);
    };
    recorder.onstop = () => {
      this.recorder = null;
      const name = (this.state().draft.name.trim() || "storyboard").replace(/[/\\]/g, "_") + ".webm";
      void new Blob(chunks, { type: "video/webm" })
        .arrayBuffer()
        .then((buffer) => this.saveBytes(name, new Uint8Array(buffer), "video/webm"))
        .catch((error) => this.deps.toast("error", "Export: " + errorText(error)));
    };
    this.recorder = recorder;
    this.set({ recording: true, time: 0 });
    recorder.start();
    this.play();
    return true;
  }

  /** Ends the recording once; the recorder then hands over what it has. */
  private endRecording(): void {
    const recorder = this.recorder;
    if (!recorder || !this.state().recording) return;
    this.set({ recording: false });
    try {
      recorder.stop();
    } catch {
      this.recorder = null;
    }
  }

  protected playbackEnded(): void {
    super.playbackEnded();
    this.endRecording();
  }

  pause(): void {
    super.pause();
    // Pausing a recording ends it with what it has.
    this.endRecording();
  }
}
