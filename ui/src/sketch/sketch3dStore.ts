// The 3D sketch editor's state while the feature dialog shows it; reset when the editor closes.

import { create } from "zustand";
import type { Sketch3dTool, Vec3, WorkingPlane } from "./sketch3d";

export interface Sketch3dState {
  /** Point ids in selection order. */
  selected: string[];
  tool: Sketch3dTool | null;
  /** Point ids of the curve being drawn. */
  chain: string[];
  plane: WorkingPlane;
  drag: { point: string; to: Vec3 } | null;
  hover: Vec3 | null;
}

export const initialSketch3dState = (): Sketch3dState => ({
  selected: [],
  tool: null,
  chain: [],
  plane: "view",
  drag: null,
  hover: null,
});

export interface Sketch3dStore extends Sketch3dState {
  set(update: Partial<Sketch3dState>): void;
  /** Choosing a tool resets the chain and hover; choosing the chosen one turns drawing off. */
  chooseTool(tool: Sketch3dTool): void;
  reset(): void;
}

export const useSketch3dStore = create<Sketch3dStore>()((set) => ({
  ...initialSketch3dState(),
  set: (update) => set(update),
  chooseTool: (tool) => set((s) => ({ tool: s.tool === tool ? null : tool, chain: [], hover: null })),
  reset: () => set(initialSketch3dState()),
}));
