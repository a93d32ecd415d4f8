// The layers drawn over or in place of the model: inspection colour maps, analysis
// shading, a printer's build volume and plate copies, simulation markers and results,
// reference images.
import type { Analysis } from "../materials";
import type { BuildVolume } from "../layers/buildVolume";
import type { PlacedImage } from "../layers/canvasLayer";
import type { ColorMap } from "../layers/colorMap";
import type { FeaScene } from "../layers/feaLayer";
import type { FeaOverlay } from "../layers/feaOverlay";
import type { PlateCopy } from "../layers/plateCopies";
import type { ControllerParts } from "./parts";

export interface LayersRole {
  /** Per-vertex colour maps of inspection results over the bodies. */
  setColorMap(map: ColorMap | null): void;
  getColorMap(): ColorMap | null;
  colorMapColors(bodyId: string): string[] | null;
  /** Draft or zebra shading of the model faces, or none. */
  setAnalysis(analysis: Analysis | null): void;
  /** The printer's build volume. */
  setBuildVolume(volume: BuildVolume | null): void;
  fitBuildVolume(animate?: boolean): void;
  /** Extra placed copies of bodies (print plates). */
  setCopies(copies: readonly PlateCopy[]): void;
  /** The simulation setup's markers, or a result drawn in place of the model. */
  setFea(scene: FeaScene | null): void;
  /** Weld line forces and a level set over a result. */
  setFeaOverlay(overlay: FeaOverlay | null): void;
  /** The simulation markers shown: their count and their glyphs'; null while none are. */
  feaInfo(): { markers: number; glyphs: number; axes: number } | null;
  /** Reference images placed in the model. */
  setCanvases(images: readonly PlacedImage[]): void;
  canvasIds(): string[];
}

export function layersRole({ layers, bodies, view, loop, shading, camera }: ControllerParts): LayersRole {
  const shown = () => {
    view.setData(layers.data());
    loop.requestRender();
  };
  return {
    setColorMap(map) {
      layers.colorMap.set(map);
      shown();
    },
    getColorMap: () => layers.colorMap.current,
    colorMapColors: (bodyId) => layers.colorMap.colors(bodyId),
    setAnalysis(analysis) {
      shading.setAnalysis(analysis);
      view.setData({ analysis: analysis?.mode ?? "off" });
      loop.requestRender();
    },
    setBuildVolume(volume) {
      layers.buildVolume.set(volume);
      shown();
    },
    fitBuildVolume(animate = true) {
      const box = layers.buildVolume.box();
      if (box) camera.frameBox(box.min, box.max, animate);
    },
    setCopies(copies) {
      layers.copies.set(copies);
      shown();
    },
    setFea(scene) {
      layers.fea.set(scene);
      bodies.setShown(!scene?.surface);
      shown();
    },
    setFeaOverlay(overlay) {
      layers.feaOverlay.set(overlay);
      shown();
    },
    feaInfo: () => layers.fea.info(),
    setCanvases(images) {
      layers.canvases.set(images);
      loop.requestRender();
    },
    canvasIds: () => layers.canvases.ids(),
  };
}
