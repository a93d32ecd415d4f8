// The study dialog's Model tab: name and analysis, the analysis's physics
// (prestress, plasticity, large deformation, load, temperature and time paths,
// heat over time, transient dynamics), load cases, wear, scope, simplification,
// symmetry, joints and fasteners.

import { useSettings } from "./settingFields";
import { TopologyModelSections } from "./topology/TopologySections";
import { StudySection } from "./model/StudySection";
import { HeatSection } from "./model/HeatSection";
import { TransientSection } from "./model/TransientSection";
import { LoadCasesSection } from "./model/LoadCasesSection";
import { WearSection } from "./model/WearSection";
import { ScopeSection } from "./model/ScopeSection";
import { SimplifySection } from "./model/SimplifySection";
import { SymmetrySection } from "./model/SymmetrySection";
import { JointsSection } from "./model/JointsSection";

export function ModelTab() {
  const analysis = useSettings((s) => s.draft.analysis);
  const thermal = analysis === "thermal" || analysis === "thermal_stress";
  return (
    <div className="flex flex-col gap-3">
      <StudySection />
      {analysis === "topology" ? <TopologyModelSections /> : null}
      {thermal ? <HeatSection /> : null}
      {analysis === "transient" ? <TransientSection /> : null}
      {analysis === "static" ? <LoadCasesSection /> : null}
      {analysis === "static" || analysis === "transient" ? <WearSection /> : null}
      <ScopeSection />
      {analysis !== "cfd" ? <SimplifySection /> : null}
      {analysis !== "thermal" && analysis !== "cfd" ? <SymmetrySection /> : null}
      {analysis !== "thermal" && analysis !== "cfd" ? <JointsSection /> : null}
    </div>
  );
}
