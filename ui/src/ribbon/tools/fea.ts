// The FEA workspace's tools with texts of their own; the simulation part of the
// page performs them. The study tools (new studies, Study, the solver back-ends)
// are the simulation part's own records; loads, supports and connectors take
// their texts from its kinds and show here by their ids until it is built.
import { toolCommandId } from "../toolMap";
import { tool, type ToolCommand, type ToolSpec } from "./tool";

const fea = (name: string, spec: ToolSpec) => tool(toolCommandId("FEA", name), spec);

export const FEA_TOOL_COMMANDS: ToolCommand[] = [
  fea("materials", {
    label: "Materials",
    hint: "Materials of the study's bodies: the material browser assigns them as study overrides (or the body's own material)",
  }),
  fea("bolt", {
    label: "Bolt",
    ariaLabel: "New simplified bolt",
    hint: "A bolt without a bolt solid, picked as its two holes: a connector (VDI 2230), a beam or a virtual bolt",
  }),
  fea("weld_seam", {
    label: "Seam Weld",
    ariaLabel: "New seam weld",
    hint: "A fillet, butt or partial penetration weld along edges where two bodies meet: a line tie one leg wide, its line forces in the results",
  }),
  fea("weld_spot", {
    label: "Spot Weld",
    ariaLabel: "New spot weld or rivet",
    hint: "A spot weld or rivet of diameter d at a point or through a hole pair: a short beam between two discs",
  }),
  fea("joint_loads", {
    label: "From Motion",
    ariaLabel: "Loads from a motion study",
    hint: "Joint reactions of a motion study as loads on an instance's joint faces (a chosen frame or each joint's peak)",
  }),
  fea("contact_pair", {
    label: "Contact",
    ariaLabel: "New contact pair",
    hint: "Two face sets in contact: bonded, frictionless or frictional (may slide and lift off)",
  }),
  fea("generate_mesh", {
    label: "Generate Mesh",
    hint: "Mesh the study (Netgen tetrahedra) and show the mesh with its element quality (a topology study: with its regions; a CFD study: the fluid mesh's wall)",
  }),
  fea("mesh_settings", {
    label: "Mesh Settings",
    hint: "Element size, local refinement on faces, element order (a CFD study: the fluid mesh in the study's Flow tab)",
  }),
  fea("solve", {
    label: "Solve",
    hint: "Run the study (mesh, assemble, solve); progress, residuals and warnings in the run panel",
  }),
  fea("show_results", {
    label: "Results",
    hint: "Show the results of the last solve: colour map, deformed shape, probes, section, iso-surface",
    toggle: true,
  }),
  fea("show_mesh", {
    label: "Mesh",
    ariaLabel: "Show mesh",
    hint: "Show the last generated mesh with its element quality",
    toggle: true,
  }),
  fea("report", {
    label: "Report",
    hint: "PDF report of the solved study (setup, mesh, results, plots), opened in a new tab",
  }),
];
