// The sketcher's one store: which sketch is open, what the editor is doing (its mode, the tool
// and the cursor), the tool's options, the selection, the pending geometry of plans on their
// way to the backend, and what the overlay shows. The overlay and the panels redraw on every
// change of it.

import { create } from "zustand";
import type { Document } from "../schema";
import type { DimInput } from "./dimensionInput";
import type { Vec2 } from "./geometry";
import type { MenuRequest } from "./itemMenus";
import type { PlaneFrame } from "./frames";
import type { PlaneKey } from "./planeCache";
import type { SketchEntity } from "./sketchRecord";
import { nextMode, type ModeEvent, type SketchMode } from "./sketchModes";
import type { SketchTool } from "./tools";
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
  /** What the editor is doing; the session moves it through `transition` alone. */
  mode: SketchMode;
  tool: string;
  /**
   * The creation tool when `tool` is one. It keeps its clicks itself; whatever changes them (a
   * click, Enter, Escape) writes `prompt` in the same step, so subscribers redraw.
   */
  creation: SketchTool | null;
  /** The pointer in sketch coordinates while it is over the sketch (not updated while dragging). */
  cursor: Vec2 | null;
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
  /** The last plane frame the backend sent that moved a sketch. */
  lastPlane: { key: PlaneKey; frame: PlaneFrame } | null;
}

export type SketchUpdate = Partial<SketchState> | ((s: SketchState) => Partial<SketchState>);

export interface SketchStore extends SketchState {
  set(update: SketchUpdate): void;
  /** Makes the update and moves the mode as the mode table says for `event`. */
  transition(event: ModeEvent, update?: SketchUpdate): void;
}

/** The store with no sketch open. */
export function closedSketchState(): SketchState {
  return {
    sketchId: null,
    readOnly: null,
    planePick: false,
    mode: "idle",
    tool: "select",
    creation: null,
    cursor: null,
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
    lastPlane: null,
  };
}

export const useSketchStore = create<SketchStore>()((set) => ({
  ...closedSketchState(),
  set: (update) => set((s) => (typeof update === "function" ? update(s) : update)),
  transition: (event, update = {}) =>
    set((s) => {
      const patch = typeof update === "function" ? update(s) : update;
      return { ...patch, mode: nextMode(s.mode, event, { ...s, ...patch }) };
    }),
}));

export const sketchState = (): SketchStore => useSketchStore.getState();
