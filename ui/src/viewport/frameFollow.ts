// The overlays that React draws over the canvas from the viewport's camera follow its frames
// within each frame: a render event has them drawn before the browser shows the frame. An
// overlay drawn the ordinary way, a task later, shows its old place over a canvas that changed
// size (a side panel opened or closed) for a frame, and WebKitGTK, compositing, can then leave
// part of that old picture on the screen until the camera moves.
//
// They draw with flushSync, which React refuses while it is rendering or committing, and a
// frame can be drawn there: the graphics settings' effect resizes the canvas and draws at once,
// the current viewport is reported from an effect, and an overlay's own drawing runs effects
// that may draw a frame. So an overlay draws at once only for a frame drawn in a callback of the
// browser's own (an animation frame, the canvas's size change), where no React work is under
// way, and while no other overlay is drawing; after any other frame it draws in a microtask,
// which still runs before the browser paints.
import { useEffect, useReducer } from "react";
import { flushSync } from "react-dom";

/** What tells of the frames drawn: a viewport, or the port that lends one. */
export interface FrameSource {
  onRender(listener: () => void): () => void;
}

/** True while a frame drawn in a browser callback is told of and no overlay is drawing. */
let reactIdle = false;

/**
 * Runs `callback`, which the browser called (an animation frame, a resize observer) outside any
 * page code, so that the overlays following the frames it draws draw at once.
 */
export function inBrowserCallback(callback: () => void): void {
  const was = reactIdle;
  reactIdle = true;
  try {
    callback();
  } finally {
    reactIdle = was;
  }
}

/**
 * Runs `redraw` (a React state update) after every frame `source` draws, and has React draw it
 * before the browser shows that frame; answers the stop.
 */
export function followFrames(source: FrameSource, redraw: () => void): () => void {
  let stopped = false;
  let queued = false;
  const later = () => {
    queued = false;
    if (!stopped) flushSync(redraw);
  };
  const stop = source.onRender(() => {
    if (reactIdle) {
      // A frame drawn by this drawing's own effects waits for the microtask.
      reactIdle = false;
      try {
        flushSync(redraw);
      } finally {
        reactIdle = true;
      }
    } else if (!queued) {
      queued = true;
      queueMicrotask(later);
    }
  });
  return () => {
    stopped = true;
    stop();
  };
}

/**
 * Draws the calling component again after every frame `source` draws, within that frame, while
 * `on`: an overlay that is not shown follows nothing.
 */
export function useFrameFollow(source: FrameSource | null | undefined, on = true): void {
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  useEffect(() => (source && on ? followFrames(source, redraw) : undefined), [source, on]);
}
