// The simulation workspace's panels, dialogs and overlays: one chunk, loaded when the study
// browser is first shown or one of them is first wanted (see ./install.tsx). The result
// summaries join the results panel as the chunk arrives, before the panel can be drawn.
export { StudyBrowser } from "./StudyBrowser";
export { MarkerOverlay } from "./MarkerOverlay";
export { StudyDialogHost } from "./StudyDialog";
export { EditDialogHost } from "./EditDialogHost";
export { RunPanelHost } from "./RunPanel";
export { SolversDialogHost } from "./SolversDialog";
export { ResultsPanelHost } from "./results/ResultsPanel";
export { ResultsOverlay } from "./results/ResultsOverlay";
export { mountResultSummaries } from "./summary/mount";
export { mountTopologyResult } from "./topology/mount";
export { RegionsPanelHost as TopologyRegionsHost } from "./topology/RegionsPanel";
