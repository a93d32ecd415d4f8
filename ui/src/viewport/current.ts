/**
 * The page-wide current viewport: registered when the viewport mounts, so
 * capture, selection sync, exports and tab switches reach it without holding it.
 */
import type { ViewportController } from "./controller";

let current: ViewportController | null = null;
const watchers = new Set<(controller: ViewportController | null) => void>();

export function setCurrentViewport(controller: ViewportController | null) {
  if (controller === current) return;
  current = controller;
  for (const watch of [...watchers]) watch(controller);
}

export function currentViewport(): ViewportController | null {
  return current;
}

/** Calls `watch` whenever another viewport becomes the current one (or none is); answers the stop. */
export function watchCurrentViewport(watch: (controller: ViewportController | null) => void): () => void {
  watchers.add(watch);
  return () => {
    watchers.delete(watch);
  };
}
