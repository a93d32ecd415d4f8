/**
 * What the scene layers show, page-wide: the branch difference, the colour
 * map, the build volume, plate copies and placed reference images. The parts
 * of the page that compute them write here; the viewport panel hands them to
 * whichever controller is mounted, so a re-mounted viewport shows them again.
 */
import { create } from "zustand";
import type { QovrMesh } from "../../mesh/qovr";
import type { BuildVolume } from "./buildVolume";
import type { PlacedImage } from "./canvasLayer";
import type { ColorMap } from "./colorMap";
import type { PlateCopy } from "./plateCopies";

export interface SceneLayerState {
  diff: QovrMesh | null;
  colorMap: ColorMap | null;
  buildVolume: BuildVolume | null;
  copies: readonly PlateCopy[];
  canvases: readonly PlacedImage[];
  setDiff(mesh: QovrMesh | null): void;
  setColorMap(map: ColorMap | null): void;
  setBuildVolume(volume: BuildVolume | null): void;
  setCopies(copies: readonly PlateCopy[]): void;
  setCanvases(images: readonly PlacedImage[]): void;
}

export const useSceneLayerStore = create<SceneLayerState>((set) => ({
  diff: null,
  colorMap: null,
  buildVolume: null,
  copies: [],
  canvases: [],
  setDiff: (diff) => set({ diff }),
  setColorMap: (colorMap) => set({ colorMap }),
  setBuildVolume: (buildVolume) => set({ buildVolume }),
  setCopies: (copies) => set({ copies }),
  setCanvases: (canvases) => set({ canvases }),
}));
