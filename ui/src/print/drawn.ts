// What the Print workspace draws: its browser, panels and the plate over the viewport; one
// chunk, loaded when the workspace is first shown (see ./install.tsx).
export { PrintBrowser } from "./PrintBrowser";
export { PrintOverlay } from "./PrintOverlay";
export { PrintPanels } from "./PrintPanels";
