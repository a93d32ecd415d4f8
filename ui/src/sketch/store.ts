// The sketcher's one store: which sketch is open, the tool and its options, the selection,
// the pending geometry of plans on their way to the backend, and what the overlay shows.

import { create } from "zustand";
import type { Document } from "../schema";
import type { DimInput } from "./dimensionInput";
import type { MenuRequest } from "./itemMenus";
import type { SketchEntity } from "./sketchRecord";
import type { DragAnswer } from "./view";

export type ItemPick = { id: string; type: string };

/** The backend's solve status of the open sketch. */
export type SolveStatusRecord = {
  revision?: number;
  status?: string;
  kind?: string;
  dof?: number | null;
  entities?: Record<string, { dof?: number; free?: string[]; state?: string }>;
  conflicting?: string[];
  redundant?: string[];
  unsupported?: Record<string, string>;
  message?: string;
};

export type AutoDims = { dims: Record<string, unknown>[]; remaining: number; revision: number };

export interface SketchState {
  sketchId: string | null;
  readOnly: { doc: Document; branch: string } | null;
  planePick: boolean;
  tool: string;
  construction: boolean;
  gridSnap: boolean;
  polygonSides: number;
  conicRho: number;
  slice: boolean;
  autoDims: AutoDims | null;
  selection: string[];
  selectedItems: string[];
  highlight: string[];
  hoverGlyph: string | null;
  menu: MenuRequest | null;
  picks: ItemPick[];
  pending: SketchEntity[];
  drag: DragAnswer | null;
  box: unknown;
  status: SolveStatusRecord | null;
  dimInput: DimInput | null;
  edit: unknown;
  lastEdit: { op: string; text: string; report: unknown } | null;
  prompt: string;
  dragStats: { samples: number[]; solveMs: number[] };
  tick: number;
}

export type SketchUpdate = Partial<SketchState> | ((s: SketchState) => Partial<SketchState>);

export interface SketchStore extends SketchState {
  set(update: SketchUpdate): void;
}

/** The store with no sketch open. */
export function closedSketchState(): SketchState {
  return {
    sketchId: null,
    readOnly: null,
    planePick: false,
    tool: "select",
    construction: false,
    gridSnap: true,
    polygonSides: 6,
    conicRho: 0.5,
    slice: false,
    autoDims: null,
    selection: [],
    selectedItems: [],
    highlight: [],
    hoverGlyph: null,
    menu: null,
    picks: [],
    pending: [],
    drag: null,
    box: null,
    status: null,
    dimInput: null,
    edit: null,
    lastEdit: null,
    prompt: "",
    dragStats: { samples: [], solveMs: [] },
    tick: 0,
  };
}

export const useSketchStore = create<SketchStore>()((set) => ({
  ...closedSketchState(),
  set: (update) => set((s) => (typeof update === "function" ? update(s) : update)),
}));

export const sketchState = (): SketchStore => useSketchStore.getState();
