export { ViewportController, webglRenderer } from "./controller";
export type { CameraInfo, ControllerOptions, RendererFactory, SetMeshOptions } from "./controller";
export { ViewportHost, viewportMesh } from "./ViewportHost";
export { ViewportPanel } from "./ViewportPanel";
export { currentViewport, setCurrentViewport } from "./current";
export { graphicsStore, GRAPHICS_PRESETS, matchPreset, parseGraphics } from "./graphicsSettings";
export type { GraphicsSettings, GraphicsState, PresetName } from "./graphicsSettings";
export { useSectionStore, sectionPlane, clippingPlane } from "./sectionStore";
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
