// The topology study's sections of the study dialog's Model tab, one file each
// beside the texts and parts they share in ./sectionParts. Each edit rewrites the
// draft's topology record through the rules of ./record.

import { DesignSpaceSection } from "./DesignSpaceSection";
import { ManufacturingSection } from "./ManufacturingSection";
import { ObjectiveSection } from "./ObjectiveSection";
import { TopologyLoadCasesSection } from "./TopologyLoadCasesSection";

/** The Model tab's sections of a topology study, after the study's name and analysis. */
export function TopologyModelSections() {
  return (
    <>
      <DesignSpaceSection />
      <TopologyLoadCasesSection />
      <ObjectiveSection />
      <ManufacturingSection />
    </>
  );
}
