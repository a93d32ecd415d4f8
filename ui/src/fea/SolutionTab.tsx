// The study dialog's Solution tab: profile and summary, step control, Newton
// iteration, contact solution, time integration, linear solver and build,
// eigen solver and output, each shown where the study needs it.

import { useSettings } from "./settingFields";
import { hasSeparateMeshes } from "./studyChecks";
import { OptimisationSection } from "./topology/OptimisationSection";
import { useNonlinear } from "./solution/solutionFields";
import { ProfileSection } from "./solution/ProfileSection";
import { StepsSection } from "./solution/StepsSection";
import { NonlinearSection } from "./solution/NonlinearSection";
import { ContactSection } from "./solution/ContactSection";
import { TimeSection } from "./solution/TimeSection";
import { LinearSection } from "./solution/LinearSection";
import { EigenSection } from "./solution/EigenSection";
import { OutputSection } from "./solution/OutputSection";

export function SolutionTab() {
  const analysis = useSettings((s) => s.draft.analysis);
  const nonlinear = useNonlinear();
  const separate = useSettings((s) => hasSeparateMeshes(s.draft));
  const transient = analysis === "transient";
  return (
    <div className="flex flex-col gap-3">
      {nonlinear || transient ? <ProfileSection /> : null}
      {nonlinear && !transient ? <StepsSection /> : null}
      {nonlinear ? <NonlinearSection /> : null}
      {separate ? <ContactSection /> : null}
      {analysis === "topology" ? <OptimisationSection /> : null}
      {transient ? <TimeSection /> : null}
      <LinearSection />
      {analysis === "modal" || analysis === "buckling" ? <EigenSection /> : null}
      {analysis === "static" || analysis === "thermal_stress" || transient ? <OutputSection /> : null}
    </div>
  );
}
