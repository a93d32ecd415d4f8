// The FEA ribbon's own tools carry the texts the ribbon shows for them.
import { describe, expect, it } from "vitest";
import { feaTools } from "./feaCommands";

const tools = new Map(feaTools().map((tool) => [tool.id, tool]));

describe("FEA tool texts", () => {
  it.each([
    [
      "generate_mesh",
      "Generate Mesh",
      "Mesh the study (Netgen tetrahedra) and show the mesh with its element quality (a topology study: with its regions; a CFD study: the fluid mesh's wall)",
    ],
    [
      "solve",
      "Solve",
      "Run the study (mesh, assemble, solve); progress, residuals and warnings in the run panel",
    ],
    [
      "solvers",
      "Solver Backends",
      "The kelda-fea builds (and their kelda-cfd CFD drivers) found on this machine and what each can do",
    ],
    ["show_mesh", "Mesh", "Show the last generated mesh with its element quality"],
    ["report", "Report", "PDF report of the solved study (setup, mesh, results, plots), opened in a new tab"],
  ])("%s reads %j with its hint", (name, label, hint) => {
    const tool = tools.get(name);
    expect(tool).toMatchObject({ label, hint });
  });
});
