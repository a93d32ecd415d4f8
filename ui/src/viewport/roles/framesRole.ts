// The frames and how they are drawn: render requests, the graphics settings, the theme's
// colours, screenshots and frame counts.
import type { GraphicsSettings } from "../graphicsSettings";
import type { FpsResult } from "../renderLoop";
import type { ControllerParts } from "./parts";

export interface FramesRole {
  /** Calls `listener` after each frame drawn; answers the stop. */
  onRender(listener: () => void): () => void;
  requestRender(): void;
  renderNow(): void;
  /** Draw calls of the last frame. */
  drawCallCount(): number;
  accumulatedFrames(): number;
  /** Accumulates every remaining sample at once and shows them. */
  convergeNow(): void;
  screenshot(): Promise<Blob>;
  measureFps(duration?: number, orbit?: boolean): Promise<FpsResult>;
  setGraphics(settings: GraphicsSettings): void;
  getGraphics(): GraphicsSettings;
  gpuRenderer(): string;
  softwareRenderer(): boolean;
}

export function framesRole({ loop, looks, resize }: ControllerParts): FramesRole {
  return {
    onRender: (listener) => loop.onRender(listener),
    requestRender: () => loop.requestRender(),
    renderNow: () => loop.renderNow(),
    drawCallCount: () => loop.drawCallCount(),
    accumulatedFrames: () => loop.accumulatedFrames(),
    convergeNow: () => loop.convergeNow(),
    screenshot: () => loop.screenshot(),
    measureFps: (duration = 3000, orbit = true) => loop.measureFps(duration, orbit),
    setGraphics(settings) {
      const before = loop.setGraphics(settings);
      if (before.realisticMaterials !== settings.realisticMaterials)
        looks.setRealistic(settings.realisticMaterials);
      if (
        before.maxPixelRatio !== settings.maxPixelRatio ||
        before.resolutionScale !== settings.resolutionScale
      )
        resize();
      loop.requestRender();
    },
    getGraphics: () => loop.getGraphics(),
    gpuRenderer: () => loop.gpuRenderer(),
    softwareRenderer: () => loop.softwareRenderer(),
  };
}
