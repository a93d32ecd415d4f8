// The Drawing workspace's state: the chosen drawing and its rendered layout,
// the tool with its picks and points, the options of the symbol tools, the
// preview, the selection and the sheet dialog.
import { create } from "zustand";
import type { SheetTool } from "./sheetTools";
import type { DimensionType, Op, Tool } from "./drawingModel";
import type { Layout, Point, ViewBox } from "./sheetGeometry";
import { initialViewBox } from "./sheetGeometry";
import {
  DEFAULT_ROW,
  DEFAULT_TEXTURE,
  DEFAULT_WELD,
  normaliseRow,
  type SurfaceTexture,
  type ToleranceRow,
  type Weld,
} from "./symbols";

/** A piece of model geometry picked on the sheet. */
export interface SheetPick {
  view: string;
  /** Its reference name: feature id + "/" + role. */
  name: string;
  kind: "edge" | "face";
  occurrence?: string;
}

export interface SymbolOptions {
  row: ToleranceRow;
  letter: string;
  texture: SurfaceTexture;
  weld: Weld;
  ordinate: "horizontal" | "vertical";
  flatBody: string | null;
}

export type Selection = { kind: "view" | "annotation"; id: string } | null;

export interface DrawingState {
  drawingId: string | null;
  layout: Layout | null;
  svg: string;
  renderedRevision: number | null;
  loading: boolean;
  error: string | null;
  tool: Tool;
  orientation: string;
  dimType: DimensionType;
  symbol: SymbolOptions;
  picks: SheetPick[];
  /** View coordinates of the section's or detail's first point. */
  points: Point[];
  parentView: string | null;
  previewOps: Op[] | null;
  noteDraft: { position: Point; text: string } | null;
  selection: Selection;
  sheetDialog: "new" | "edit" | null;
  /** A size dimension under the pointer, which tolerance and datum symbols can take. */
  hoveredDimension: string | null;
  viewBox: ViewBox;
}

export interface DrawingActions {
  set(patch: Partial<DrawingState>): void;
  chooseTool(tool: Tool): void;
  cancelTool(): void;
  setSymbol(patch: Partial<SymbolOptions>): void;
  /** Adds a pick; picking the same element again replaces the earlier pick. */
  addPick(pick: SheetPick): void;
  /** After something was added: nothing pending. */
  clearPending(): void;
  reset(): void;
}

export const initialDrawingState = (): DrawingState => ({
  drawingId: null,
  layout: null,
  svg: "",
  renderedRevision: null,
  loading: false,
  error: null,
  tool: "select",
  orientation: "front",
  dimType: "auto",
  symbol: {
    row: DEFAULT_ROW,
    letter: "A",
    texture: DEFAULT_TEXTURE,
    weld: DEFAULT_WELD,
    ordinate: "horizontal",
    flatBody: null,
  },
  picks: [],
  points: [],
  parentView: null,
  previewOps: null,
  noteDraft: null,
  selection: null,
  sheetDialog: null,
  hoveredDimension: null,
  viewBox: initialViewBox({ width: 420, height: 297 }),
});

const PENDING: Pick<DrawingState, "picks" | "points" | "previewOps" | "noteDraft"> = {
  picks: [],
  points: [],
  previewOps: null,
  noteDraft: null,
};

export const useDrawingStore = create<DrawingState & DrawingActions>()((set, get) => ({
  ...initialDrawingState(),
  set: (patch) => set(patch),
  chooseTool: (tool: Tool) => {
    const selection = get().selection;
    set({ ...PENDING, tool, parentView: selection?.kind === "view" ? selection.id : null });
  },
  cancelTool: () => set({ ...PENDING, tool: "select", parentView: null }),
  setSymbol: (patch) => {
    const symbol = { ...get().symbol, ...patch };
    if (patch.row) symbol.row = normaliseRow(patch.row);
    set({ symbol });
  },
  addPick: (pick) => set({ picks: [...get().picks.filter((p) => p.name !== pick.name), pick] }),
  clearPending: () => set({ ...PENDING }),
  reset: () => set(initialDrawingState()),
}));

export const drawingState = () => useDrawingStore.getState();

export type { SheetTool };
