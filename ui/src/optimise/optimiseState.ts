// The optimisation's stores as the page starts with them: the test hook reads them before the
// panel and the actions (optimiseStore.ts, rangeStore.ts) have loaded.
import { create } from "zustand";
import type { Draft, Job, JsonRecord } from "./optimiseRules";

export const initialDraft = (): Draft => ({
  variables: [],
  targets: [{ metric: "mass", goal: "target", value: "", density: "" }],
  constraints: [],
  method: "auto",
  maxEvaluations: "40",
});

export interface ShapeReview {
  jobId: string;
  row: number;
  branch: string;
}

export interface OptimiseState {
  draft: Draft;
  job: Job | null;
  selected: number | null;
  error: string | null;
  starting: boolean;
  applying: boolean;
  review: ShapeReview | null;
  /** A free-shape run previews each row as it arrives. */
  live: boolean;
}

export const initialOptimiseState = (): OptimiseState => ({
  draft: initialDraft(),
  job: null,
  selected: null,
  error: null,
  starting: false,
  applying: false,
  review: null,
  live: true,
});

export const useOptimiseStore = create<OptimiseState>()(() => initialOptimiseState());
export const optimiseState = () => useOptimiseStore.getState();

export type Busy = "probe" | "map" | "screen" | null;

export interface RangeState {
  scrub: Record<string, number>;
  /** null: every FEA study; "": none; else one study id. */
  studies: string | null;
  probe: JsonRecord | null;
  map: JsonRecord | null;
  screen: JsonRecord | null;
  busy: Busy;
  error: string | null;
}

export const initialRangeState = (): RangeState => ({
  scrub: {},
  studies: null,
  probe: null,
  map: null,
  screen: null,
  busy: null,
  error: null,
});

export const useRangeStore = create<RangeState>()(() => initialRangeState());
export const rangeState = () => useRangeStore.getState();
