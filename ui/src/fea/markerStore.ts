// The simulation markers the page shows now, read by the overlay's rule before the feed that
// fills them has loaded with the workspace.
import { create } from "zustand";
import type { FeaAxesMarker } from "../viewport";
import type { BcMarker, Vec3 } from "./markers";

export interface MarkerState {
  markers: readonly BcMarker[];
  /** The marker drawn emphasised: the one edited, else the selected one. */
  emphasis: string | null;
  /** A dialog edits one marker: the others are dimmed. */
  dim: boolean;
  /** The model's centre, where callout leaders point away from. */
  centre: Vec3;
  /** The material axes of the study's direction-dependent bodies. */
  axes: readonly FeaAxesMarker[];
}

export const NO_MARKERS: MarkerState = {
  markers: [],
  emphasis: null,
  dim: false,
  centre: [0, 0, 0],
  axes: [],
};

export const useMarkerStore = create<MarkerState>(() => NO_MARKERS);
