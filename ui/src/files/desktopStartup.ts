// How the desktop bridge, the files and auto-save join the page's start-up.
// Everything that must not miss a shell event is installed at once, before
// the page waits for anything; the start-up documents and auto-save follow the
// session.

import { installCloseFlow } from "./closeFlow";
import { installShellListeners } from "../desktop/listeners";
import { runSelfTest } from "../desktop/selfTest";
import { createGate, openFilesQueue, runStartupDocuments } from "../desktop/startupDocuments";
import { currentSession } from "../session";
import { mainState } from "../store";
import { AutoSaveTracker } from "./autosave";
import { openShellPath } from "./exchange";
import { offerRecovery } from "./recovery";

const toast = (kind: "info" | "error", text: string) => mainState().toast(kind, text);
const open = (path: string) => openShellPath(path);

let gate = createGate();
let tracker: AutoSaveTracker | null = null;

/** Installs the shell listeners, the close flow and the self-test; the result removes them. */
export function startDesktopEarly(): () => void {
  gate = createGate();
  const stops = [
    installShellListeners({
      backendUrl: () => mainState().backendUrl,
      toast,
      reload: () => location.reload(),
      openFiles: openFilesQueue(gate, { open, toast }),
    }),
    installCloseFlow({ toast, lastRecoveryCall: () => tracker?.lastRecoveryCall ?? Promise.resolve() }),
  ];
  void runSelfTest();
  return () => {
    for (const stop of stops) stop();
    tracker?.stop();
    tracker = null;
  };
}

/** After the session started: the start-up documents, then auto-save. A failure rejects. */
export async function startDesktopAfterSession(): Promise<void> {
  // A session that could not be made has said so already; nothing can open without it.
  if (!currentSession()) return;
  await runStartupDocuments({ open, offer: offerRecovery, toast }, gate);
  tracker?.stop();
  tracker = new AutoSaveTracker();
  tracker.start();
}
