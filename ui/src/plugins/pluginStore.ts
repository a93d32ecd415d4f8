// The plug-ins the backend has, as the panel last listed them, and the listing's
// failure. The panel's open flag is the frame's (`panels.plugins`).
import { create } from "zustand";
import type { Plugin } from "./pluginRules";

export interface PluginState {
  plugins: Plugin[];
  error: string | null;
  loading: boolean;
  set(update: Partial<Omit<PluginState, "set">>): void;
}

export const usePluginStore = create<PluginState>()((set) => ({
  plugins: [],
  error: null,
  loading: false,
  set: (update) => set(update),
}));

export const pluginState = () => usePluginStore.getState();
