// The topology optimisation's section of the results panel, registered as the
// simulation workspace's panels arrive.

import { registerResultSection } from "../results/resultSections";
import { TopologyResultSection } from "./ResultSection";

export function mountTopologyResult(): () => void {
  return registerResultSection("topology", TopologyResultSection, "top");
}
