// The frames of a solve the results panel plays: load increments, load cases,
// times (wear passes have a player of their own), their labels, and where the
// player starts.

import { asList, asRecord, isRecord, isFiniteNumber } from "../../base/json";
import { fmt } from "./colorScale";

type Rec = Record<string, unknown>;

/** Frames advance every 125 ms while playing. */
export const FRAME_MS = 125;

/** The frames of a job summary: its `frames` without wear passes, none for a transient history. */
export function framesOf(summary: unknown): Rec[] {
  const s = asRecord(summary);
  if (isRecord(asRecord(s.solver).transient)) return [];
  return asList(s.frames).filter((f): f is Rec => isRecord(f) && f.wear_pass === undefined);
}

/** The label of a frame. */
export function frameLabel(frame: Rec): string {
  if (frame.wear_pass !== undefined)
    return "wear pass " + String(frame.wear_pass) + " · " + fmt(frame.cycles) + " cycles";
  if (frame.load_case !== undefined)
    return (
      "load case " +
      (typeof frame.name === "string" && frame.name !== "" ? frame.name : String(frame.load_case))
    );
  if (isFiniteNumber(frame.time)) return "t = " + fmt(frame.time) + " s";
  return (
    "load factor " +
    fmt(frame.load_factor) +
    " · increment " +
    String(frame.increment ?? "-") +
    (frame.step !== undefined ? " · step " + String(frame.step) : "")
  );
}

/** Where the player starts: the governing case for load cases, else the first frame. */
export function firstFrame(summary: unknown): number {
  const frames = framesOf(summary);
  const governing = asRecord(asRecord(summary).governing_case).index;
  return frames.some((f) => f.load_case !== undefined) &&
    isFiniteNumber(governing) &&
    governing < frames.length
    ? governing
    : 0;
}

/** The frame after `frame`, wrapping from the last to the first. */
export const nextFrame = (frame: number | null, count: number) =>
  count <= 0 ? null : frame === null || frame + 1 >= count ? 0 : frame + 1;

export const previousFrame = (frame: number | null, count: number) =>
  count <= 0 ? null : frame === null || frame <= 0 ? count - 1 : frame - 1;

/** The increment note while an earlier frame than the end state is shown. */
export function incrementNote(frames: readonly Rec[], frame: number | null): string | null {
  if (frame === null || frame >= frames.length - 1 || frames.length < 2) return null;
  return (
    "Increment shown: " +
    frameLabel(frames[frame]) +
    " (frame " +
    (frame + 1) +
    " of " +
    frames.length +
    "); the end state is the last frame."
  );
}
