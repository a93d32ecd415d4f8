// Plugs the files, the desktop bridge, auto-save, recovery and About into
// the frame: the running operation's label, the dialogs, the start-up hooks
// and the test hook.

import { errorText } from "../base/errors";
import { onStartup } from "../registry/startup";
import { extendTestHook } from "../registry/testHook";
import { frameState, mainState } from "../store";
import { joinSlot } from "../registry/slots";
import { BRIDGE_TEXTS, fileNameOf } from "../desktop/bridge";
import { loadShellMenus } from "../desktop/shellMenus";
import { useAboutStore } from "../settings/about";
import { useSettingsDialog } from "../settings/settingsText";
import { useAutoSaveSettings } from "../settings/autosaveSettings";
import { startDesktopAfterSession, startDesktopEarly } from "./desktopStartup";
import { openShellPath, progressText, save, useExchangeStore } from "./exchange";
import { documentSaver } from "../registry/ports";
import { RecoveryDialog } from "./RecoveryDialog";
import { useFileRequestStore } from "./fileRequests";
import { useRecoveryStore } from "./recovery";
import { chunk, fromChunk, lazyOverlay } from "../ui/lazy";

// The settings load when first opened.
const SettingsDialog = lazyOverlay(
  fromChunk(
    chunk("the settings", () => import("../settings/SettingsDialog")),
    (m) => m.SettingsDialog,
  ),
  () => useSettingsDialog((s) => s.open),
);
// The page's own file browser loads when a file is first asked for.
const FileRequestHost = lazyOverlay(
  fromChunk(
    chunk("the file browser", () => import("./FileChooser")),
    (m) => m.FileRequestHost,
  ),
  () => useFileRequestStore((s) => s.request !== null),
);

// About, with its tabs of licence texts, loads once it is first opened.
const AboutDialog = lazyOverlay(
  fromChunk(
    chunk("the About dialog", () => import("../settings/AboutDialog")),
    (m) => m.AboutDialog,
  ),
  () => useAboutStore((s) => s.open),
);

function FilesDialogs() {
  return (
    <>
      <RecoveryDialog />
      <SettingsDialog />
      <AboutDialog />
      <FileRequestHost />
    </>
  );
}

const toast = (kind: "info" | "error", text: string) => mainState().toast(kind, text);

async function openDemo(path: string): Promise<void> {
  try {
    await openShellPath(path, false);
  } catch (error) {
    toast("error", BRIDGE_TEXTS.cannotOpen(fileNameOf(path), errorText(error)));
  }
}

let installed = false;

export function installFiles(): void {
  if (installed) return;
  installed = true;
  useExchangeStore.subscribe((state) =>
    frameState().set({ fileBusy: state.busy, fileProgress: progressText(state.progress) }),
  );
  // Save in the close question writes the file as File > Save does.
  documentSaver.fill(save);
  joinSlot("dialogs", FilesDialogs);
  onStartup({
    early: () => {
      const stop = startDesktopEarly();
      void loadShellMenus({
        openDemo: (path) => void openDemo(path),
        setDemos: (demos) => frameState().set({ demos }),
        setReopen: (reopenLast) => frameState().set({ reopenLast }),
        toast,
      });
      return stop;
    },
    afterSession: startDesktopAfterSession,
  });
  extendTestHook({
    recovery: useRecoveryStore,
    about: useAboutStore,
    settingsDialog: useSettingsDialog,
    exchange: useExchangeStore,
    autosave: useAutoSaveSettings,
  });
}
