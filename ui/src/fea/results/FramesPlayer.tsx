// The frames player: play / pause, previous and next, a slider over the
// frames and the frame's label. Playing advances a frame every 125 ms (the
// results feed's timer); moving stops playing and the deformation animation.

import { Pause, Play, SkipBack, SkipForward } from "lucide-react";
import { IconButton } from "../../ui/Button";
import { feaState, useFeaStore } from "../feaStore";
import { frameLabel, nextFrame, previousFrame } from "./frames";

type Rec = Record<string, unknown>;

export interface FramesPlayerProps {
  frames: readonly Rec[];
  /** The slider's caption ("Increment", "Load case", "Time", ...). */
  label?: string;
  /** The play button's name ("Play the increments", ...). */
  playLabel?: string;
  /** The frame shown at the end state (null) when moving from there. */
  start?: number;
}

const move = (frame: number | null) => feaState().set({ frame, playing: false, animate: false });

export function FramesPlayer({ frames, label = "Frame", playLabel = "Play", start = 0 }: FramesPlayerProps) {
  const frame = useFeaStore((s) => s.frame);
  const playing = useFeaStore((s) => s.playing);
  if (frames.length < 2) return null;
  const shown = frame ?? frames.length - 1;
  return (
    <div className="flex flex-col gap-1" data-testid="fea-frames-player" data-frame={frame ?? ""}>
      <div className="flex items-center gap-1">
        <IconButton
          label={playing ? "Pause" : playLabel}
          icon={playing ? <Pause size={14} /> : <Play size={14} />}
          size="sq-sm"
          onPress={() =>
            feaState().set((s) => ({
              playing: !s.playing,
              frame: s.frame ?? start,
              animate: false,
            }))
          }
        />
        <IconButton
          label="Previous frame"
          icon={<SkipBack size={14} />}
          size="sq-sm"
          onPress={() => move(previousFrame(frame, frames.length))}
        />
        <input
          type="range"
          aria-label={label}
          className="min-w-0 flex-1"
          min={0}
          max={frames.length - 1}
          step={1}
          value={shown}
          onChange={(e) => move(Number(e.target.value))}
        />
        <IconButton
          label="Next frame"
          icon={<SkipForward size={14} />}
          size="sq-sm"
          onPress={() => move(nextFrame(frame, frames.length))}
        />
      </div>
      <span className="zorvi-caption text-fg-muted" data-testid="fea-frame-label">
        {label}: {frameLabel(frames[shown])}
      </span>
    </div>
  );
}
