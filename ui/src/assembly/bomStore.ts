// The bill of materials panel's store: the test hook reads it before the panel has loaded.
import { create } from "zustand";
import type { BomView } from "./bomTexts";
import { idleLive, type LiveState } from "./liveRequest";

export type BomRow = Record<string, unknown> & {
  component_id?: string;
  component_ids?: string[];
  configuration_id?: string | null;
  kind?: "part" | "assembly";
};

export interface BomAnswer {
  rows: BomRow[];
  total_mass_g?: number | null;
  mass_incomplete?: boolean;
  total_cost?: Record<string, number>;
  time_per_unit?: { total?: number; manufacturing?: number; mounting?: number; other?: number };
  time_coverage?: { timed: number; positions: number };
  warnings?: string[];
  csv?: string;
  xlsx?: string;
}

export interface BomState {
  view: BomView;
  mass: boolean;
  rawStock: boolean;
  live: LiveState<BomAnswer>;
  exporting: boolean;
}

export const useBomStore = create<BomState & { set(update: Partial<BomState>): void }>()((set) => ({
  view: "flat",
  mass: false,
  rawStock: false,
  live: idleLive(),
  exporting: false,
  set: (update) => set(update),
}));
