/**
 * The page-wide current viewport: registered when the viewport mounts, so
 * capture, selection sync, exports and tab switches reach it without holding it.
 */
import type { ViewportController } from "./controller";

let current: ViewportController | null = null;

export function setCurrentViewport(controller: ViewportController | null) {
  current = controller;
}

export function currentViewport(): ViewportController | null {
  return current;
}
