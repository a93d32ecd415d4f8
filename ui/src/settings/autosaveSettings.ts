// The auto-save settings, kept on this computer under "kelda.autosave".

import { pageStorage } from "../base/storage";
import { create } from "zustand";

export const AUTOSAVE_KEY = "kelda.autosave";
export const AUTOSAVE_INTERVALS = [1, 2, 5, 10] as const;
export type AutoSaveInterval = (typeof AUTOSAVE_INTERVALS)[number];

export interface AutoSaveSettings {
  saveInPlace: boolean;
  intervalMin: AutoSaveInterval;
}

export const AUTOSAVE_DEFAULTS: Readonly<AutoSaveSettings> = Object.freeze({
  saveInPlace: false,
  intervalMin: 2,
});

type Storage = Pick<globalThis.Storage, "getItem" | "setItem">;

/** The stored settings, each field repaired to its default when it is not one of its values. */
export function readAutoSaveSettings(storage: Storage | null = pageStorage()): AutoSaveSettings {
  let raw: unknown;
  try {
    const text = storage?.getItem(AUTOSAVE_KEY);
    raw = text == null ? null : JSON.parse(text);
  } catch {
    return { ...AUTOSAVE_DEFAULTS };
  }
  if (typeof raw !== "object" || raw === null) return { ...AUTOSAVE_DEFAULTS };
  const r = raw as Record<string, unknown>;
  return {
    saveInPlace: r.saveInPlace === true,
    intervalMin: AUTOSAVE_INTERVALS.includes(r.intervalMin as AutoSaveInterval)
      ? (r.intervalMin as AutoSaveInterval)
      : AUTOSAVE_DEFAULTS.intervalMin,
  };
}

export interface AutoSaveSettingsStore extends AutoSaveSettings {
  set(change: Partial<AutoSaveSettings>): void;
}

export const useAutoSaveSettings = create<AutoSaveSettingsStore>()((set, get) => ({
  ...readAutoSaveSettings(),
  set: (change) => {
    const next: AutoSaveSettings = {
      saveInPlace: get().saveInPlace,
      intervalMin: get().intervalMin,
      ...change,
    };
    set(next);
    try {
      pageStorage()?.setItem(AUTOSAVE_KEY, JSON.stringify(next));
    } catch {
      // The settings then hold for this page load only.
    }
  },
}));

/** The interval in ms, read at every scheduling. */
export const autoSaveIntervalMs = () => useAutoSaveSettings.getState().intervalMin * 60_000;

export function intervalLabel(minutes: number): string {
  return minutes === 1 ? "Every minute" : "Every " + minutes + " minutes";
}
