// What the Assembly workspace draws: its panels, the joint markers and trails over the viewport,
// and the joint dialog; one chunk, loaded on first use (see ./install.tsx).
export { AssemblyPanels } from "./AssemblyPanels";
export { JointOverlay } from "./JointOverlay";
export { TrailsOverlay } from "./TrailsOverlay";
export { JointDialog } from "./JointDialog";
