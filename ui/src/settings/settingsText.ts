// The Settings dialog's store and its texts that follow the settings.

import { create } from "zustand";

export const useSettingsDialog = create<{ open: boolean }>()(() => ({ open: false }));

export type PresetMatch = "quality" | "performance" | "custom";

export const SETTINGS_TEXTS = {
  title: "Settings",
  caption: "Changes apply at once and are kept on this computer.",
  reset: "Reset to defaults",
  close: "Close",
  custom: "Custom settings.",
  chosen: "Chosen",
  machineDefault: "The default of this computer",
  software: " (software rendering detected)",
  autosaveShell:
    "Documents that have a file are saved to it a few seconds after you stop editing, and at the latest at " +
    "this interval while you keep editing. Untitled documents are never saved by themselves.",
  autosaveBrowser: "Only in the desktop app.",
  keptCaption: (desktop: boolean) =>
    "Unsaved changes are always kept: every edit is stored by the backend as you make it" +
    (desktop ? ", and after a crash Talvo offers to recover the documents that were not saved" : "") +
    ".",
} as const;

/** The description under the preset choice. */
export function presetDescription(match: PresetMatch, saved: boolean, machinePreset: string): string {
  if (match === "custom") return SETTINGS_TEXTS.custom;
  const software = machinePreset === "performance" && match === "performance" ? SETTINGS_TEXTS.software : "";
  return (saved ? SETTINGS_TEXTS.chosen : SETTINGS_TEXTS.machineDefault) + software + ".";
}

/** A slider's value shown beside it. */
export function percentText(value: number): string {
  return Math.round(value * 100) + " %";
}
