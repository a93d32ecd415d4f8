// Converting a topology optimisation's design into a smooth freeform body: the
// simulation results offer it, the form part of the page does it through its
// port. Should the port be empty, asking says the conversion is not there.

import { mainState } from "../store";
import { notAvailable } from "./placeholder";
import { topologyConversion, type TopologyConversion } from "./ports";

export type { TopologyConversion };

export const SMOOTH_CONVERSION_LABEL = "Converting to a smooth body";

/** Opens the conversion of a design; without the form part, says it is not available. */
export function convertTopologyDesign(source: TopologyConversion): void {
  const open = topologyConversion.get();
  if (open) open(source);
  else mainState().toast("info", notAvailable(SMOOTH_CONVERSION_LABEL));
}
