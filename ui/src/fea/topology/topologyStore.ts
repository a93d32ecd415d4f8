// What a topology optimisation's calls leave in the page (reports, bodies and validations per
// job), apart from the calls, which load with the simulation's chunk.
import { create } from "zustand";

type Rec = Record<string, unknown>;

export interface TopologyState {
  /** Mesh job id -> its pre-flight report. */
  preflight: Record<string, Rec>;
  /** Solve job id -> the last body made of its design. */
  bodies: Record<string, Rec>;
  /** Solve job ids whose body is being made. */
  making: Record<string, boolean>;
  /** Solve job id -> the validation answered for it. */
  validations: Record<string, Rec>;
  /** Solve job ids being validated. */
  validating: Record<string, boolean>;
}

export const initialTopologyState = (): TopologyState => ({
  preflight: {},
  bodies: {},
  making: {},
  validations: {},
  validating: {},
});

export const useTopologyStore = create<TopologyState>()(() => initialTopologyState());
