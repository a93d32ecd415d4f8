// What the rest of the page reads of the viewport without drawing it: its stores, the current
// controller's handle and the layers' types. The controller, host and panel, with the renderer,
// are a chunk of their own that the frame's viewport slot loads (./install.ts).
export type {
  CameraInfo,
  ControllerOptions,
  RendererFactory,
  SetMeshOptions,
  ViewportController,
} from "./controller";
// What a feature takes of a viewport: the one role it needs, not the whole controller.
export type { BodiesRole } from "./roles/bodiesRole";
export type { CameraRole, ProjectionRole } from "./roles/cameraRole";
export type { FramesRole } from "./roles/framesRole";
export type { LayersRole } from "./roles/layersRole";
export type { LooksRole } from "./roles/looksRole";
export type { FeaPick, InputRole, PickRole } from "./roles/pickRole";
export { currentViewport, setCurrentViewport } from "./current";
export { graphicsStore, GRAPHICS_PRESETS, matchPreset, parseGraphics } from "./graphicsSettings";
export type { GraphicsSettings, GraphicsState, PresetName } from "./graphicsSettings";
export { useSectionStore, sectionPlane } from "./sectionStore";
export type { SectionCut } from "./sectionStore";
export type { PickRef, HighlightSet } from "./highlights";
export { useSceneLayerStore } from "./layers/layerStore";
export type { SceneLayerState } from "./layers/layerStore";
export type { ColorMap, ColorMapBody, MapThresholds } from "./layers/colorMap";
export type { BuildVolume } from "./layers/buildVolume";
export type { PlateCopy } from "./layers/plateCopies";
export type { PlacedImage } from "./layers/canvasLayer";
export type { FeaOverlay } from "./layers/feaOverlay";
export type {
  FeaScene,
  FeaLayerMarker,
  FeaGlyph,
  FeaRole,
  FeaGlyphShape,
  FeaAxesMarker,
} from "./layers/feaLayer";
export type { FeaColormap, FeaPieceView, FeaResultParts, FeaSurface, Rgb3 } from "./layers/feaResultLayer";

// What the rest of the page imports from the folder's other modules.
export {
  currentSelectionItems,
  installViewportLinks,
  onSelectionItems,
  selectionSync,
  setSketchSelectionSource,
  viewportRegistration,
} from "./backendLinks";
export type { Projection } from "./cameraRig";
export type { Tessellation, ToneMapping } from "./graphicsSettings";
export { installViewport } from "./install";
export { NAVIGATION_COMMANDS } from "./navigationRecords";
export { reportedSelection } from "./selectionSync";
export type { ReportedItem } from "./selectionSync";
export { useCurrentViewport } from "./useCurrentViewport";
export { useFrameFollow } from "./frameFollow";
export type { FrameSource } from "./frameFollow";
export { bodyHidden, shownMesh } from "./viewportFeed";
