// Closing over unsaved work. In the shell the page keeps the shell's close
// guard told whether some tab is dirty, and answers "close-requested" by asking
// about each dirty tab; in a browser only the leave-page question remains.

import { errorText } from "../base/errors";
import { useTabsStore } from "../session";
import { BRIDGE_TEXTS, invokeCommand, isDesktop, listenShellEvent } from "../desktop/bridge";

export interface CloseFlowDeps {
  toast(kind: "error", text: string): void;
  /** The last recovery list call; the shell must hold it before the program ends. */
  lastRecoveryCall(): Promise<unknown>;
}

/**
 * Keeps `set_unsaved` in step with the tabs. A call that fails leaves the last
 * value sent where it was, so the next change of the tabs sends it again.
 */
export function trackUnsaved(): () => void {
  let lastSent: boolean | null = null;
  let calls = 0;
  const sync = () => {
    const unsaved = useTabsStore.getState().anyDirty();
    if (unsaved === lastSent) return;
    const before = lastSent;
    lastSent = unsaved;
    const call = ++calls;
    invokeCommand("set_unsaved", { unsaved }).catch((error) => {
      console.warn("set_unsaved", error);
      if (call === calls) lastSent = before;
    });
  };
  sync();
  return useTabsStore.subscribe(sync);
}

/** The answer to "close-requested": ask about every dirty tab, then let the shell close. */
export function closeRequestHandler(deps: CloseFlowDeps): () => Promise<void> {
  let running = false;
  return async () => {
    if (running) return;
    running = true;
    try {
      if (!(await useTabsStore.getState().confirmCloseAll())) return;
      await deps.lastRecoveryCall().catch(() => {});
      await invokeCommand("confirm_close");
    } catch (error) {
      deps.toast("error", BRIDGE_TEXTS.cannotClose(errorText(error)));
    } finally {
      running = false;
    }
  };
}

/** Installs the close flow; the result removes it. Nothing is awaited before the listener is asked for. */
export function installCloseFlow(deps: CloseFlowDeps): () => void {
  if (!isDesktop()) {
    const onLeave = (event: BeforeUnloadEvent) => {
      if (!useTabsStore.getState().anyDirty()) return;
      event.preventDefault();
      event.returnValue = "";
    };
    window.addEventListener("beforeunload", onLeave);
    return () => window.removeEventListener("beforeunload", onLeave);
  }
  const stopTracking = trackUnsaved();
  const handler = closeRequestHandler(deps);
  const listening = listenShellEvent<null>("close-requested", () => void handler()).catch((error) => {
    console.warn("close-requested", error);
    return null;
  });
  return () => {
    stopTracking();
    void listening.then((unlisten) => unlisten?.().catch(() => {}));
  };
}
