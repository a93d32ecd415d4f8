// The FEA workspace's tool that the simulation part does not perform yet: the
// study's PDF report, with its text; the simulation part's records
// (../../fea/feaCommands.ts) hold every other FEA tool.
import { toolCommandId } from "../toolMap";
import { tool, type ToolCommand } from "./tool";

export const FEA_TOOL_COMMANDS: ToolCommand[] = [
  tool(toolCommandId("FEA", "report"), {
    label: "Report",
    hint: "PDF report of the solved study (setup, mesh, results, plots), opened in a new tab",
  }),
];
