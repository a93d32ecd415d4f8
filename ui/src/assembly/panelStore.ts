// The Assembly workspace's panels, one open at a time: which one, the record
// it edits, the exploded view's trails and the contact set being checked.
import { create } from "zustand";

export type AssemblyPanel =
  "link" | "contact" | "study" | "storyboard" | "explode" | "bom" | "interference" | "pattern" | "mirror";

/** The ribbon tool that opens each panel. */
export const PANEL_TOOLS: Record<AssemblyPanel, string> = {
  link: "motion_link",
  contact: "contact_set",
  study: "motion_study",
  storyboard: "storyboard",
  explode: "exploded_view",
  bom: "bom",
  interference: "interference",
  pattern: "pattern",
  mirror: "mirror",
};

export type Trail = [number, number, number][];

export interface AssemblyPanelState {
  panel: AssemblyPanel | null;
  editing: string | null;
  trails: Trail[];
  contact: Record<string, unknown> | null;
}

export interface AssemblyPanelStore extends AssemblyPanelState {
  open(panel: AssemblyPanel, editing?: string | null): void;
  close(): void;
  set(update: Partial<AssemblyPanelState>): void;
}

export const useAssemblyPanelStore = create<AssemblyPanelStore>()((set) => ({
  panel: null,
  editing: null,
  trails: [],
  contact: null,
  open: (panel, editing = null) => set({ panel, editing, trails: [] }),
  close: () => set({ panel: null, editing: null, trails: [], contact: null }),
  set: (update) => set(update),
}));

export const panelState = (): AssemblyPanelStore => useAssemblyPanelStore.getState();
