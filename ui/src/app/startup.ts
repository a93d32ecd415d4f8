// The page's start-up, begun before the frame's first render (mount.ts) so that
// the shell's and the backend's answers arrive while it is drawn. Everything
// that must not miss an event (the desktop bridge's listeners and close flow,
// the link guard) is installed before the first await; then the health check
// and the session side by side, each asking for the backend's address (neither
// waits for the other), then what runs after the session (start-up documents,
// auto-save). Work that waits for the start-up's end (registry/startup) runs
// once that has ended, well or not.
import { errorText } from "../base/errors";
import {
  bootSession,
  installTestHook,
  isMockMode,
  resolveBackendUrl,
  currentSession,
  SESSION_TEXTS,
  mockHandles,
} from "../session";
import { mainState, useFrameStore } from "../store";
import { interceptExternalLinks, preventPagePinch } from "../desktop/externalLinks";
import { checkHealth, fetchDemoMesh } from "./health";
import { runCommand } from "../registry/commands";
import { startupBegins, startupEnds, startupHooks } from "../registry/startup";
import { extendTestHook, publishTestHook } from "../registry/testHook";
import { selectionHandles } from "../selection";

export interface StartOptions {
  backendSetting?: string | null;
  testHook?: boolean;
}

export function startPage(options: StartOptions = {}): () => void {
  startupBegins();
  const stops: (() => void)[] = [interceptExternalLinks(document), preventPagePinch(document)];
  for (const hook of startupHooks()) {
    const stop = hook.early?.();
    if (stop) stops.push(stop);
  }
  const mock = isMockMode();
  let stopped = false;

  // The backend's address is asked for twice, side by side: once for the health check and once
  // by the session, which needs nothing from the health's answer. Neither waits for the other,
  // so while the first render keeps the page busy both answers come in.
  void (async () => {
    try {
      const base = await resolveBackendUrl(options.backendSetting);
      mainState().setBackendUrl(base);
      const answer = await checkHealth(base);
      mainState().setHealth(answer);
      // Mock mode shows the backend's demonstration bodies until a document opens; with
      // nothing answering at the address there is nothing to ask for.
      if (mock && answer.status === "ok")
        fetchDemoMesh(base).then(
          (mesh) => {
            if (!stopped) mainState().setMesh(mesh);
          },
          (error: unknown) => console.warn("demo mesh:", errorText(error)),
        );
    } catch (error) {
      mainState().setHealth({ status: "error", message: errorText(error) });
    }
  })();

  void (async () => {
    if (mock || options.testHook) {
      extendTestHook({
        frame: useFrameStore,
        runCommand,
        ...selectionHandles,
        ...mockHandles(currentSession),
      });
      publishTestHook(installTestHook);
    }
    try {
      await bootSession({ backendSetting: options.backendSetting, testHook: options.testHook });
      if (stopped || mock) return;
      for (const hook of startupHooks()) {
        try {
          await hook.afterSession?.();
        } catch (error) {
          mainState().toast("error", SESSION_TEXTS.startFailed(errorText(error)));
          return;
        }
      }
    } finally {
      startupEnds();
    }
  })();

  return () => {
    stopped = true;
    for (const stop of stops.reverse()) stop();
    currentSession()?.stop();
  };
}
