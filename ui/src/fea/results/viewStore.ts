// The results view's extraction answers (kept with the inputs they answer) and
// the CFD flow display's choices.

import { create } from "zustand";
import type { ResultPiece } from "../resultFile";
import type { FlowLines, FlowQuantity, FlowSlice } from "../extract/flowGrid";
import type { SurfaceAnswer } from "../extract/messages";

export interface Answered<T> {
  /** The inputs the answer belongs to. */
  key: string;
  value: T;
}

export interface ResultViewState {
  edges: { tris: Uint32Array; index: Uint32Array } | null;
  surface: { tris: Uint32Array; answer: SurfaceAnswer } | null;
  dispBox: { data: Float32Array; boxes: Float32Array } | null;
  section: Answered<ResultPiece> | null;
  iso: Answered<ResultPiece> | null;
  design: Answered<ResultPiece> | null;
  flowSlice: Answered<FlowSlice> | null;
  flowLines: Answered<FlowLines> | null;
}

export const initialResultView = (): ResultViewState => ({
  edges: null,
  surface: null,
  dispBox: null,
  section: null,
  iso: null,
  design: null,
  flowSlice: null,
  flowLines: null,
});

export const useResultView = create<ResultViewState>()(() => initialResultView());

export interface FlowDisplay {
  slice: { axis: number; t: number; quantity: FlowQuantity } | null;
  lines: { seeds: number; method: "rk2" | "rk4" } | null;
  sliceRange: [number, number] | null;
  lineRange: [number, number] | null;
  lineCount: number;
}

export const useFlowDisplay = create<FlowDisplay>()(() => ({
  slice: null,
  lines: null,
  sliceRange: null,
  lineRange: null,
  lineCount: 0,
}));
