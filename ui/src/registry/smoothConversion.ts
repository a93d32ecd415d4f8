// Converting a topology optimisation's design into a smooth freeform body: the
// simulation results offer it, the form part of the page does it and registers
// its opener here. Until one is registered, asking says plainly that the
// conversion is not there yet.

import { mainState } from "../store/mainStore";
import { notAvailable } from "./placeholder";

/** A solved topology job's design at a density threshold, named for the panel's title. */
export interface TopologyConversion {
  kind: "topology";
  studyId: string;
  jobId: string;
  threshold: number;
  name: string;
}

export const SMOOTH_CONVERSION_LABEL = "Converting to a smooth body";

let opener: ((source: TopologyConversion) => void) | null = null;

export function registerTopologyConversion(open: (source: TopologyConversion) => void): () => void {
  opener = open;
  return () => {
    if (opener === open) opener = null;
  };
}

/** Opens the conversion of a design; without the form part, says it is not available. */
export function convertTopologyDesign(source: TopologyConversion): void {
  if (opener) opener(source);
  else mainState().toast("info", notAvailable(SMOOTH_CONVERSION_LABEL));
}
