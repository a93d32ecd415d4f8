// The mock mode's test hook: one installer that every part of the page
// extends with its own handles; the handles reach the window only in mock
// mode (or a test build), merged into `window.__kelda`.
import { runCommand } from "../commands/registry";
import { useFrameStore } from "../frame/frameStore";
import { installTestHook } from "../session/boot";

const contributions: Record<string, unknown> = {
  frame: useFrameStore,
  runCommand,
};
let published = false;

/** Adds handles; they reach the window now if the hook is already published. */
export function extendTestHook(extra: Record<string, unknown>): void {
  Object.assign(contributions, extra);
  if (published) installTestHook(extra);
}

export function publishTestHook(): void {
  published = true;
  installTestHook(contributions);
}
