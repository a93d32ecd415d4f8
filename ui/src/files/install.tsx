// Plugs the files, the desktop bridge, auto-save, recovery and About into
// the frame: their commands' actions, the running operation's
// label, the dialogs, the start-up hooks and the test hook.

import { errorText } from "../base/errors";
import { onStartup } from "../registry/startup";
import { extendTestHook } from "../registry/testHook";
import { implement } from "../registry/commands";
import { frameState } from "../store/frameStore";
import { fillSlot } from "../registry/slots";
import { BRIDGE_TEXTS, fileNameOf } from "../desktop/bridge";
import { loadShellMenus } from "../desktop/shellMenus";
import { AboutDialog } from "../settings/AboutDialog";
import { openAbout, useAboutStore } from "../settings/about";
import { SettingsDialog } from "../settings/SettingsDialog";
import { useSettingsDialog } from "../settings/settingsText";
import { mainState } from "../store/mainStore";
import { useAutoSaveSettings } from "../settings/autosaveSettings";
import { startDesktopAfterSession, startDesktopEarly } from "./desktopStartup";
import {
  exportAs,
  exportStepAp242,
  exportView,
  importDxf,
  importIges,
  importMesh,
  importStep,
  newDocument,
  openFile,
  openShellPath,
  save,
  saveAs,
  useExchangeStore,
} from "./exchange";
import { RecoveryDialog } from "./RecoveryDialog";
import { useRecoveryStore } from "./recovery";

const ACTIONS: [string, () => unknown][] = [
  ["file.new", newDocument],
  ["file.open", openFile],
  ["file.save", save],
  ["file.saveAs", saveAs],
  ["import.step", importStep],
  ["import.iges", importIges],
  ["import.mesh", importMesh],
  ["import.dxf", importDxf],
  ["export.step", () => exportAs("step")],
  ["export.step242", exportStepAp242],
  ["export.iges", () => exportAs("iges")],
  ["export.stl", () => exportAs("stl")],
  ["export.3mf", () => exportAs("3mf")],
  ["export.obj", () => exportAs("obj")],
  ["export.glb", () => exportAs("glb")],
  ["export.sketchDxf", () => exportAs("dxf")],
  ["export.sketchSvg", () => exportAs("svg")],
  ["export.png", () => exportView("png")],
  ["export.pdf", () => exportView("pdf")],
  ["export.python", () => exportAs("py")],
  ["help.about", () => openAbout()],
  ["view.settings", () => useSettingsDialog.setState({ open: true })],
];

function FilesDialogs() {
  return (
    <>
      <RecoveryDialog />
      <SettingsDialog />
      <AboutDialog />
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
  for (const [id, run] of ACTIONS) implement(id, run);
  useExchangeStore.subscribe((state) => frameState().set({ fileBusy: state.busy }));
  fillSlot("dialogs", FilesDialogs);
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
