// What the panels show in place of the main branch: a branch or version viewed
// read-only. The branch view sets it; the parameters dialog and the assembly
// status read it.

import { create } from "zustand";
import type { Document } from "../schema/types";

export interface ViewedBranch {
  branch: string;
  /** How the view names itself ("agent/a1", "v2 (rev 7)"). */
  label: string;
  document: Document;
}

interface BranchViewStore {
  viewed: ViewedBranch | null;
  set(viewed: ViewedBranch | null): void;
}

export const useBranchViewStore = create<BranchViewStore>()((set) => ({
  viewed: null,
  set: (viewed) => set({ viewed }),
}));

export const viewedBranch = (): ViewedBranch | null => useBranchViewStore.getState().viewed;
