// What command actions read: the page's stores and its session. Actions go
// through these accessors so that a later part of the page can be reached
// without the command families importing it.
import { currentSession } from "./backendSession";
import { useTabsStore } from "./tabs";
import { mainState, frameState } from "../store";

export { currentSession, frameState, mainState };

export const tabsState = () => useTabsStore.getState();

/** A document is open in a running session. */
export function hasDocument(): boolean {
  return currentSession() !== null && mainState().docId !== null;
}

/** File commands wait while a file operation runs. */
export function fileIdle(): boolean {
  return frameState().fileBusy === null;
}
