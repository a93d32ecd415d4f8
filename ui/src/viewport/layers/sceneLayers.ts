/**
 * The scene layers drawn besides the bodies: colour maps, the build volume,
 * plate copies, reference images and the simulation setup's markers. The controller holds one of these and
 * passes on what they share: the section, the theme, the drawn bounds.
 */
import type { Box3, Object3D, Plane } from "three";
import type { ViewportColors } from "../colors";
import type { Shading } from "../materials";
import { BuildVolumeLayer } from "./buildVolume";
import { CanvasLayer } from "./canvasLayer";
import { ColorMapLayer, mapPalette } from "./colorMap";
import { CopyLayer, type CopySource } from "./plateCopies";
import { FeaLayer } from "./feaLayer";
import { FeaOverlayLayer } from "./feaOverlay";

export interface LayerHooks {
  isHidden(bodyId: string): boolean;
  copySource(bodyId: string): CopySource | null;
}

export class SceneLayers {
  readonly colorMap: ColorMapLayer;
  readonly buildVolume: BuildVolumeLayer;
  readonly copies: CopyLayer;
  readonly canvases = new CanvasLayer();
  readonly fea: FeaLayer;
  readonly feaOverlay: FeaOverlayLayer;

  constructor(scene: Object3D, shading: Shading, colors: ViewportColors, hooks: LayerHooks) {
    this.colorMap = new ColorMapLayer(shading, mapPalette(colors), hooks.isHidden);
    this.buildVolume = new BuildVolumeLayer(colors);
    this.copies = new CopyLayer(shading, hooks.copySource);
    this.fea = new FeaLayer(colors, shading);
    this.feaOverlay = new FeaOverlayLayer(colors);
    scene.add(
      this.colorMap.group,
      this.buildVolume.group,
      this.copies.group,
      this.canvases.group,
      this.fea.group,
      this.feaOverlay.group,
      this.fea.result.group,
    );
  }

  /** Grows a box by everything the layers draw. */
  bounds(into: Box3) {
    this.colorMap.bounds(into);
    this.buildVolume.bounds(into);
    this.copies.bounds(into);
    this.canvases.bounds(into);
    this.fea.bounds(into);
    this.feaOverlay.bounds(into);
  }

  setSection(plane: Plane | null) {
    this.colorMap.setSection(plane);
    this.fea.result.setSection(plane);
  }

  refreshTheme(colors: ViewportColors) {
    this.colorMap.setPalette(mapPalette(colors));
    this.buildVolume.setColors(colors);
    this.fea.setColors(colors);
    this.feaOverlay.setColors(colors);
  }

  /** The canvas dataset keys of the layers. */
  data(): Record<string, string> {
    return {
      colormap: this.colorMap.label,
      buildVolume: this.buildVolume.label,
      copies: String(this.copies.count),
      fea: this.fea.label,
      feaOverlay: this.feaOverlay.label,
    };
  }

  dispose() {
    this.colorMap.dispose();
    this.buildVolume.dispose();
    this.copies.dispose();
    this.canvases.dispose();
    this.fea.dispose();
    this.feaOverlay.dispose();
  }
}
