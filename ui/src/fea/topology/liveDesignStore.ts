// The live design on screen while a topology run goes on: the test hook reads it before the
// workspace's feeds have loaded.
import { create } from "zustand";
import type { FeaResult, ResultPiece } from "../resultFile";

/** The design on screen: the live mesh (drawn ghosted) and the design piece at its threshold. */
export interface LiveShown {
  jobId: string;
  mesh: FeaResult;
  piece: ResultPiece | null;
  threshold: number;
}

export const useLiveDesign = create<{ shown: LiveShown | null }>()(() => ({ shown: null }));
