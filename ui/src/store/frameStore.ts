// The frame's own state: the sidebar, the drawer, the side panels' open
// flags, the running file operation, and what other parts of the page tell
// the keyboard dispatcher about themselves (a sketch being edited, a plane
// being picked, a form being edited, an armed selection input, the material browser, a report in
// front, the joint dialog).
import { create } from "zustand";
import { pageStorage } from "../base/storage";
import { readSidebarWidth, writeSidebarWidth } from "./frameLayout";

export const PANEL_IDS = ["versions", "notes", "assistant", "optimisation", "plugins"] as const;
export type PanelId = (typeof PANEL_IDS)[number];

export interface FrameState {
  sidebarWidth: number;
  drawerOpen: boolean;
  panels: Record<PanelId, boolean>;
  /** The running file operation's text, or none. */
  fileBusy: string | null;
  /** How far it has come, shown after its text ("37 %"); empty when that is not known. */
  fileProgress: string;
  sketchEditing: boolean;
  planePicking: boolean;
  /** A form's or freeform's cage is being edited. */
  formEditing: boolean;
  inputArmed: boolean;
  materialBrowserOpen: boolean;
  reportInFront: boolean;
  jointDialogOpen: boolean;
  /** Help-menu entries "Open Demo: …", given by the desktop bridge. */
  demos: MenuEntry[];
  /** The Startup entry's state, or none when the shell does not answer it. */
  reopenLast: { on: boolean; toggle(on: boolean): void } | null;
  /** The widths the open side panels want, by panel id; each panel enters its own while shown. */
  panelWidths: Record<string, number>;
}

export interface MenuEntry {
  label: string;
  run(): void;
}

export interface FrameActions {
  set(update: Partial<FrameState>): void;
  togglePanel(id: PanelId): void;
  /** Sets the width and remembers it. */
  setSidebarWidth(width: number): void;
  /** Enters a shown side panel's wanted width, or takes it out (null) when the panel goes. */
  setPanelWidth(id: string, width: number | null): void;
}

export type FrameStore = FrameState & FrameActions;

export function initialFrameState(): FrameState {
  return {
    sidebarWidth: readSidebarWidth(pageStorage()),
    drawerOpen: false,
    panels: { versions: false, notes: false, assistant: false, optimisation: false, plugins: false },
    fileBusy: null,
    fileProgress: "",
    sketchEditing: false,
    planePicking: false,
    formEditing: false,
    inputArmed: false,
    materialBrowserOpen: false,
    reportInFront: false,
    jointDialogOpen: false,
    demos: [],
    reopenLast: null,
    panelWidths: {},
  };
}

export const useFrameStore = create<FrameStore>()((set, get) => ({
  ...initialFrameState(),
  set: (update) => set(update),
  togglePanel: (id) => set({ panels: { ...get().panels, [id]: !get().panels[id] } }),
  setSidebarWidth: (width) => {
    set({ sidebarWidth: width });
    writeSidebarWidth(pageStorage(), width);
  },
  setPanelWidth: (id, width) => {
    const panelWidths = { ...get().panelWidths };
    if (width === null) delete panelWidths[id];
    else panelWidths[id] = width;
    set({ panelWidths });
  },
}));

export const frameState = (): FrameStore => useFrameStore.getState();
