export * from "./mainStore";
export * from "./reducers";
export * from "./slices";
export * from "./tree";

// What the rest of the page imports from the folder's other modules.
export { SIDEBAR_MIN, clampSidebarWidth, drawerWidth, layoutClass, showsWorkspaceTabs } from "./frameLayout";
export type { LayoutClass } from "./frameLayout";
export { frameState, useFrameStore } from "./frameStore";
export type { FrameStore, PanelId } from "./frameStore";
export {
  PANEL_DEFAULT,
  PANEL_MIN,
  SIDE_PANEL_ORDER,
  keyedWidth,
  placePanels,
  readPanelWidth,
  writePanelWidth,
} from "./panelLayout";
export type { PanelPlace, SidePanelId } from "./panelLayout";
