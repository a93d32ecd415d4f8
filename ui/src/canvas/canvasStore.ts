// Canvas images page-wide: decoded pictures by digest, the backend's placements
// by feature, and the open dialog's live draft, which the viewport shows in
// place of the feature being edited.
import { create } from "zustand";
import type { CanvasFrame, CanvasInputs, Vec2, Vec3 } from "./canvasRules";
import type { DecodedImage } from "./picture";

export interface CanvasPlacement {
  sha256: string;
  corners: Vec3[];
  opacity: number;
  frame: CanvasFrame | null;
  revision: number;
}

export interface CanvasDraft {
  featureId: string | null;
  inputs: CanvasInputs;
  frame: CanvasFrame | null;
  /** Millimetres per pixel and degrees, as evaluated now. */
  scale: number;
  rotation: number;
  /** Calibration picks in image pixels, while picking or before Apply. */
  picks: Vec2[];
  picking: boolean;
}

export interface CanvasState {
  images: Record<string, DecodedImage>;
  placements: Record<string, CanvasPlacement>;
  draft: CanvasDraft | null;
  set(update: Partial<Omit<CanvasState, "set">>): void;
}

export const useCanvasStore = create<CanvasState>()((set) => ({
  images: {},
  placements: {},
  draft: null,
  set: (update) => set(update),
}));

export const canvasState = () => useCanvasStore.getState();
