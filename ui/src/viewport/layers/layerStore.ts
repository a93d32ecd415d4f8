/**
 * What the scene layers show, page-wide: a viewed branch's meshes (shown in
 * place of the document's), the branch difference, the colour map, the
 * analysis shading, the build volume, plate copies, placed reference images
 * and the simulation setup's markers. The parts
 * of the page that compute them write here; the viewport panel hands them to
 * whichever controller is mounted, so a re-mounted viewport shows them again.
 */
import { create } from "zustand";
import type { QovrMesh } from "../../mesh/qovr";
import type { Analysis } from "../materials";
import type { BuildVolume } from "./buildVolume";
import type { PlacedImage } from "./canvasLayer";
import type { ColorMap } from "./colorMap";
import type { PlateCopy } from "./plateCopies";
import type { FeaScene } from "./feaLayer";
import type { FeaOverlay } from "./feaOverlay";

export interface SceneLayerState {
  /** A viewed branch's or version's meshes, or null while main is shown. */
  branch: { mesh: QovrMesh | null; revision: number } | null;
  diff: QovrMesh | null;
  colorMap: ColorMap | null;
  analysis: Analysis | null;
  buildVolume: BuildVolume | null;
  copies: readonly PlateCopy[];
  canvases: readonly PlacedImage[];
  fea: FeaScene | null;
  /** Weld line forces and a level set drawn over a result. */
  feaOverlay: FeaOverlay | null;
  /** The bodies a print plate places; while set, only they are shown. */
  plateBodies: readonly string[] | null;
  setBranch(branch: { mesh: QovrMesh | null; revision: number } | null): void;
  setDiff(mesh: QovrMesh | null): void;
  setColorMap(map: ColorMap | null): void;
  setAnalysis(analysis: Analysis | null): void;
  setBuildVolume(volume: BuildVolume | null): void;
  setCopies(copies: readonly PlateCopy[]): void;
  setCanvases(images: readonly PlacedImage[]): void;
  setFea(scene: FeaScene | null): void;
  setFeaOverlay(overlay: FeaOverlay | null): void;
  setPlateBodies(ids: readonly string[] | null): void;
}

export const useSceneLayerStore = create<SceneLayerState>((set) => ({
  branch: null,
  diff: null,
  colorMap: null,
  analysis: null,
  buildVolume: null,
  copies: [],
  canvases: [],
  fea: null,
  feaOverlay: null,
  plateBodies: null,
  setBranch: (branch) => set({ branch }),
  setDiff: (diff) => set({ diff }),
  setColorMap: (colorMap) => set({ colorMap }),
  setAnalysis: (analysis) => set({ analysis }),
  setBuildVolume: (buildVolume) => set({ buildVolume }),
  setCopies: (copies) => set({ copies }),
  setCanvases: (canvases) => set({ canvases }),
  setFea: (fea) => set({ fea }),
  setFeaOverlay: (feaOverlay) => set({ feaOverlay }),
  setPlateBodies: (plateBodies) => set({ plateBodies }),
}));
