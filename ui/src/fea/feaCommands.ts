// The FEA ribbon's tools: new studies of each analysis, the active study's
// settings, materials, conditions, connectors, bolts, welds, loads from motion,
// contact, meshing and solving, the views, and the solver back-ends. Each tool
// is disabled where the active study cannot take it.

import { asList, asRecord } from "../base/json";
import { mainState } from "../store";
import type { WorkspaceTool } from "../ribbon/toolRecords";
import { openMaterialBrowser } from "../materials/install";
import { hasDocument } from "../session";
import {
  ANALYSES,
  analysisOf,
  CONDITION_KINDS,
  CONNECTOR_KINDS,
  offeredKinds,
  type Analysis,
  type AnalysisEntry,
  type ConditionKind,
} from "./catalogue";
import { lazyAction } from "../ui/lazy";
import { feaState, isRunning, type FeaView } from "./feaStore";
import { feaRuntime } from "./runtimeChunk";
import { storedStudies, storedStudy } from "./study";

// What the tools run comes with the simulation's chunk; a tool used while it loads runs once it came.
const meshStudy = lazyAction(feaRuntime, (m) => m.meshStudy);
const refreshSolvers = lazyAction(feaRuntime, (m) => m.refreshSolvers);
const solveStudy = lazyAction(feaRuntime, (m) => m.solveStudy);
const openReport = lazyAction(feaRuntime, (m) => m.openReport);

/** The active study, while the document has it. */
export function activeStudyId(): string | null {
  const id = feaState().studyId;
  return id !== null && storedStudies(mainState().document).some((s) => s.id === id) ? id : null;
}

/** The active study's analysis; null without an active study. */
function activeAnalysis(): Analysis | null {
  const id = activeStudyId();
  return id === null ? null : analysisOf(storedStudy(mainState().document, id)?.analysis);
}

const prestressed = (studyId: string) =>
  asRecord(storedStudy(mainState().document, studyId)?.solver).prestress === true;

/** The active study's current job runs or waits. */
export function activeJobRunning(): boolean {
  const id = activeStudyId();
  if (id === null) return false;
  const state = feaState();
  return isRunning(state.jobs[state.current[id] ?? ""]);
}

/** Enabled with an active study whose analysis is none of these. */
const studyNot =
  (...analyses: Analysis[]) =>
  () => {
    const analysis = activeAnalysis();
    return analysis !== null && !analyses.includes(analysis);
  };

/** The study dialog for a new study, named after its analysis and numbered after the document's studies. */
export function openNewStudy(analysis: AnalysisEntry): void {
  const name = analysis.label + " " + (storedStudies(mainState().document).length + 1);
  feaState().openDialog({ kind: "study", analysis: analysis.id, name });
}

export function openSolvers(): void {
  feaState().openDialog({ kind: "solvers" });
  void refreshSolvers();
}

/** Runs the action with the active study's id. */
const withStudy = (run: (studyId: string) => unknown) => () => {
  const id = activeStudyId();
  return id === null ? undefined : run(id);
};

const showView = (view: FeaView) => feaState().set({ view });

const toggleView = (view: FeaView) => () => showView(feaState().view === view ? "setup" : view);

/** The material browser for the study's bodies, assigning in the study. */
function openStudyMaterials(studyId: string): void {
  const status = feaState().status[studyId];
  const bodies = asList(status?.bodies).map((b) => {
    const body = asRecord(b);
    return { id: String(body.id), name: String(body.label ?? body.id) };
  });
  openMaterialBrowser({
    kind: "fea",
    studyId,
    bodies,
    orientation: (bodyId) => {
      const body = asRecord(
        asList(feaState().status[studyId]?.bodies).find((b) => asRecord(b).id === bodyId),
      );
      const out: Record<string, unknown> = {};
      for (const key of ["orientation", "cylinder", "csys"])
        if (body[key] !== undefined) out[key] = body[key];
      return out;
    },
  });
}

const newStudyTool = (analysis: AnalysisEntry): WorkspaceTool => ({
  id: "new_" + analysis.id,
  label: analysis.label,
  ariaLabel: "New " + analysis.label + " study",
  hint: "New study: " + analysis.hint,
  icon: analysis.id === "topology" ? "optimize" : analysis.id,
  enabled: hasDocument,
  run: () => openNewStudy(analysis),
});

const conditionTool = (kind: ConditionKind): WorkspaceTool => ({
  id: kind.kind,
  label: kind.label,
  hint: kind.hint,
  icon: kind.kind,
  enabled: () => {
    const id = activeStudyId();
    const analysis = activeAnalysis();
    return (
      id !== null &&
      analysis !== null &&
      offeredKinds(analysis, prestressed(id)).some((k) => k.kind === kind.kind)
    );
  },
  run: withStudy((studyId) => {
    feaState().openDialog({ kind: "load", studyId, loadKind: kind.kind });
    showView("setup");
  }),
});

const connectorTool = (kind: (typeof CONNECTOR_KINDS)[number]): WorkspaceTool => ({
  id: "connector_" + kind.id,
  label: kind.label,
  ariaLabel: "New " + kind.label.toLowerCase() + " connector",
  hint: kind.hint ?? kind.label,
  icon: "connector_" + kind.id,
  enabled: studyNot("thermal", "cfd"),
  run: withStudy((studyId) => feaState().openDialog({ kind: "connector", studyId, connectorKind: kind.id })),
});

export function feaTools(): WorkspaceTool[] {
  return [
    ...ANALYSES.map(newStudyTool),
    {
      id: "study_settings",
      label: "Study",
      ariaLabel: "Study settings",
      hint: "Name, analysis, bodies, connections of the bodies, solver settings of the active study",
      icon: "study_settings",
      enabled: () => activeStudyId() !== null,
      run: withStudy((studyId) => feaState().openDialog({ kind: "study", studyId })),
    },
    {
      id: "materials",
      label: "Materials",
      hint: "Materials of the study's bodies: the material browser assigns them as study overrides (or the body's own material)",
      icon: "materials",
      enabled: studyNot("cfd"),
      run: withStudy(openStudyMaterials),
    },
    ...CONDITION_KINDS.map(conditionTool),
    ...CONNECTOR_KINDS.map(connectorTool),
    {
      id: "bolt",
      label: "Bolt",
      ariaLabel: "New simplified bolt",
      hint: "A bolt without a bolt solid, picked as its two holes: a connector (VDI 2230), a beam or a virtual bolt",
      icon: "bolt",
      enabled: studyNot("thermal", "cfd"),
      run: withStudy((studyId) => feaState().openDialog({ kind: "bolt", studyId })),
    },
    {
      id: "weld_seam",
      label: "Seam Weld",
      ariaLabel: "New seam weld",
      hint: "A fillet, butt or partial penetration weld along edges where two bodies meet: a line tie one leg wide, its line forces in the results",
      icon: "weld_seam",
      enabled: studyNot("cfd", "topology"),
      run: withStudy((studyId) => feaState().openDialog({ kind: "weld", studyId, weldKind: "fillet" })),
    },
    {
      id: "weld_spot",
      label: "Spot Weld",
      ariaLabel: "New spot weld or rivet",
      hint: "A spot weld or rivet of diameter d at a point or through a hole pair: a short beam between two discs",
      icon: "weld_spot",
      enabled: studyNot("cfd", "topology", "thermal"),
      run: withStudy((studyId) => feaState().openDialog({ kind: "weld", studyId, weldKind: "spot" })),
    },
    {
      id: "joint_loads",
      label: "From Motion",
      ariaLabel: "Loads from a motion study",
      hint: "Joint reactions of a motion study as loads on an instance's joint faces (a chosen frame or each joint's peak)",
      icon: "joint_loads",
      enabled: () => studyNot("thermal", "cfd")() && asList(mainState().document?.motion_studies).length > 0,
      run: withStudy((studyId) => feaState().openDialog({ kind: "joint_loads", studyId })),
    },
    {
      id: "contact_pair",
      label: "Contact",
      ariaLabel: "New contact pair",
      hint: "Two face sets in contact: bonded, frictionless or frictional (may slide and lift off)",
      icon: "contact_pair",
      enabled: studyNot("cfd"),
      run: withStudy((studyId) => feaState().openDialog({ kind: "contact", studyId })),
    },
    {
      id: "generate_mesh",
      label: "Generate Mesh",
      hint: "Mesh the study (Netgen tetrahedra) and show the mesh with its element quality (a topology study: with its regions; a CFD study: the fluid mesh's wall)",
      icon: "generate_mesh",
      enabled: () => activeStudyId() !== null && !activeJobRunning(),
      run: withStudy((studyId) => {
        showView("mesh");
        return meshStudy(studyId);
      }),
    },
    {
      id: "mesh_settings",
      label: "Mesh Settings",
      hint: "Element size, local refinement on faces, element order (a CFD study: the fluid mesh in the study's Flow tab)",
      icon: "mesh_settings",
      enabled: () => activeStudyId() !== null,
      run: withStudy((studyId) =>
        activeAnalysis() === "cfd"
          ? feaState().openDialog({
              kind: "study",
              studyId,
              tab: "flow",
              focus: "cfd.surface_size",
              nonce: Date.now(),
            })
          : feaState().openDialog({ kind: "mesh", studyId }),
      ),
    },
    {
      id: "solve",
      label: "Solve",
      hint: "Run the study (mesh, assemble, solve); progress, residuals and warnings in the run panel",
      icon: "solve",
      enabled: () => activeStudyId() !== null && !activeJobRunning(),
      run: withStudy(solveStudy),
    },
    {
      id: "solvers",
      label: "Solver Backends",
      hint: "The kelda-fea builds (and their kelda-cfd CFD drivers) found on this machine and what each can do",
      icon: "solvers",
      run: openSolvers,
    },
    {
      id: "build_solver",
      label: "Build Solver",
      hint: "Ask the solver build agent to build a faster variant (OpenMP, MPI, CUDA...) for this machine",
      icon: "build_solver",
      run: openSolvers,
    },
    {
      id: "show_results",
      label: "Results",
      hint: "Show the results of the last solve: colour map, deformed shape, probes, section, iso-surface",
      icon: "show_results",
      enabled: () => activeStudyId() !== null,
      selected: () => feaState().view === "results",
      run: toggleView("results"),
    },
    {
      id: "show_mesh",
      label: "Mesh",
      ariaLabel: "Show mesh",
      hint: "Show the last generated mesh with its element quality",
      icon: "show_mesh",
      enabled: () => activeStudyId() !== null,
      selected: () => feaState().view === "mesh",
      run: toggleView("mesh"),
    },
    {
      id: "report",
      label: "Report",
      hint: "PDF report of the solved study (setup, mesh, results, plots), opened in a new tab",
      icon: "report",
      enabled: () => activeStudyId() !== null,
      run: withStudy((studyId) => {
        const name = storedStudy(mainState().document, studyId)?.name;
        return openReport(studyId, typeof name === "string" ? name : "");
      }),
    },
  ];
}
