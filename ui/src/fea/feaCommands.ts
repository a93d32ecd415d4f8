// The FEA ribbon's study tools: a new study of each analysis, the active
// study's settings, and the solver back-ends.

import { toolCommandId } from "../ribbon/toolMap";
import type { ToolCommand } from "../ribbon/tools/tool";
import { mainState } from "../store/mainStore";
import { ANALYSES, type AnalysisEntry } from "./catalogue";
import { refreshSolvers } from "./feaApi";
import { feaState } from "./feaStore";
import { storedStudies } from "./study";

const feaTool = (name: string) => toolCommandId("FEA", name);

/** The active study, while the document has it. */
export function activeStudyId(): string | null {
  const id = feaState().studyId;
  return id !== null && storedStudies(mainState().document).some((s) => s.id === id) ? id : null;
}

/** The study dialog for a new study, named after its analysis and numbered after the document's studies. */
export function openNewStudy(analysis: AnalysisEntry): void {
  const name = analysis.label + " " + (storedStudies(mainState().document).length + 1);
  feaState().openDialog({ kind: "study", analysis: analysis.id, name });
}

export function openSolvers(): void {
  feaState().openDialog({ kind: "solvers" });
  void refreshSolvers();
}

const newStudyTool = (analysis: AnalysisEntry): ToolCommand => ({
  id: feaTool("new_" + analysis.id),
  label: analysis.label,
  ariaLabel: "New " + analysis.label + " study",
  hint: "New study: " + analysis.hint,
  icon: analysis.id === "topology" ? "optimize" : analysis.id,
  run: () => openNewStudy(analysis),
});

export function feaToolCommands(): ToolCommand[] {
  return [
    ...ANALYSES.map(newStudyTool),
    {
      id: feaTool("study_settings"),
      label: "Study",
      ariaLabel: "Study settings",
      hint: "Name, analysis, bodies, connections of the bodies, solver settings of the active study",
      icon: "study_settings",
      enabled: () => activeStudyId() !== null,
      run: () => {
        const studyId = activeStudyId();
        if (studyId) feaState().openDialog({ kind: "study", studyId });
      },
    },
    {
      id: feaTool("solvers"),
      label: "Solver Backends",
      hint: "The kelda-fea builds (and their kelda-cfd CFD drivers) found on this machine and what each can do",
      icon: "solvers",
      run: openSolvers,
    },
    {
      id: feaTool("build_solver"),
      label: "Build Solver",
      hint: "Ask the solver build agent to build a faster variant (OpenMP, MPI, CUDA...) for this machine",
      icon: "build_solver",
      run: openSolvers,
    },
  ];
}
