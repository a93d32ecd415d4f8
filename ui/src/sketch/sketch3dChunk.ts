// The 3D sketch editor's chunk (see sketch3dParts.ts): its panel in the feature dialog and its
// handles over the viewport.
export { Sketch3dEditor } from "./Sketch3dEditor";
export { Sketch3dOverlay } from "./Sketch3dOverlay";
