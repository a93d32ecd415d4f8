// The mock mode's test hook: every part of the page adds its handles here; the
// application root publishes them on the window only in mock mode (or a test
// build), merged into `window.__kelda`, and later additions follow.

type Handles = Record<string, unknown>;

const contributions: Handles = {};
let publish: ((handles: Handles) => void) | null = null;

/** Adds handles; they reach the window now if the hook is already published. */
export function extendTestHook(extra: Handles): void {
  Object.assign(contributions, extra);
  publish?.(extra);
}

/** Publishes every handle added so far through `install`, and each later one as it comes. */
export function publishTestHook(install: (handles: Handles) => void): void {
  publish = install;
  install(contributions);
}
