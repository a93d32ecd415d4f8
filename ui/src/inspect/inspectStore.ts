// The Inspect workspace's store: the open tool, what its overlay draws, and the
// mesh tools' preferred mesh feature.

import { create } from "zustand";
import { emptyOverlay, type Overlay } from "./overlayItems";
import type { InspectToolId } from "./tools";

export interface InspectState {
  tool: InspectToolId | null;
  overlay: Overlay;
  meshFeature: string | null;
  /** Opens a tool (or none) with an empty overlay. */
  setTool(tool: InspectToolId | null): void;
  setOverlay(partial: Partial<Overlay>): void;
  setMeshFeature(id: string | null): void;
}

export const useInspectStore = create<InspectState>()((set) => ({
  tool: null,
  overlay: emptyOverlay(),
  meshFeature: null,
  setTool: (tool) => set({ tool, overlay: emptyOverlay() }),
  setOverlay: (partial) => set((s) => ({ overlay: { ...s.overlay, ...partial } })),
  setMeshFeature: (meshFeature) => set({ meshFeature }),
}));

export const inspectState = () => useInspectStore.getState();
