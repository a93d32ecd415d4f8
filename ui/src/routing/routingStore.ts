// The Routing workspace's state: the selected route and segment, the open
// dialog, which panels are open, and what drawing, splitting and node drags are
// doing. Everything is off at start.

import { create } from "zustand";
import type { Vec3 } from "../base/vec3";

export type RoutingDialogKind = "new" | "spec" | "fitting" | "clip" | "constraints" | "wires" | "spools";

export interface RoutingState {
  routeId: string | null;
  segmentId: string | null;
  dialog: { kind: RoutingDialogKind; routeId: string | null } | null;
  checksOpen: boolean;
  nailboardOpen: boolean;
  listsOpen: boolean;
  isoOpen: boolean;
  draw: { routeId: string; fromNode: string } | null;
  split: string | null;
  dragNode: { routeId: string; nodeId: string; position: Vec3 } | null;
  issue: number | null;
  /** A drawing or splitting request is on its way: clicks wait for it. */
  busy: boolean;
  /** The browser's route menu, where it was opened. */
  menu: { x: number; y: number; routeId: string } | null;
}

export interface RoutingActions {
  set(partial: Partial<RoutingState>): void;
  reset(): void;
}

export type RoutingStore = RoutingState & RoutingActions;

export const initialRoutingState = (): RoutingState => ({
  routeId: null,
  segmentId: null,
  dialog: null,
  checksOpen: false,
  nailboardOpen: false,
  listsOpen: false,
  isoOpen: false,
  draw: null,
  split: null,
  dragNode: null,
  issue: null,
  busy: false,
  menu: null,
});

export const useRoutingStore = create<RoutingStore>()((set) => ({
  ...initialRoutingState(),
  set: (partial) => set(partial),
  reset: () => set(initialRoutingState()),
}));

export const routingState = (): RoutingStore => useRoutingStore.getState();
