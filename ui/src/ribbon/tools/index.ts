// The ribbon's tools: one command record per tool of every workspace. Feature
// types open the feature dialog; a tool whose part of the page is not built
// yet says so when pressed, until that part provides its action (`implement`).
import { FEATURE_TYPE_RECORDS } from "../../schema";
import { RIBBON_CATALOGUE, type RibbonWorkspace } from "../catalogue";
import { featureCommandId, toolCommandId } from "../toolMap";
import { hasDocument, mainState } from "../../session/commandContext";
import { notAvailable } from "../../registry/placeholder";
import { command, isEnabled, runCommand } from "../../registry/commands";
import { ASSEMBLY_TOOL_COMMANDS } from "./assembly";
import { FEA_TOOL_COMMANDS } from "./fea";
import { MODEL_TOOL_COMMANDS, MODELLING_EXTRA_COMMANDS } from "./modelTools";
import { tool, type ToolCommand } from "./tool";

export type { ToolCommand } from "./tool";

/** The File menu's import command a feature type's tool runs, if any. */
function importCommand(type: string): string | undefined {
  switch (type) {
    case "import_step":
      return "import.step";
    case "import_iges":
      return "import.iges";
    case "import_mesh":
    case "mesh_to_brep":
      return "import.mesh";
  }
}

function featureTool(type: string, title: string): ToolCommand {
  const id = featureCommandId(type);
  // The frame's shortcut records for a few types keep their keys and actions.
  const existing = command(id);
  const label = type === "sketch" ? "Create Sketch" : title;
  const imports = importCommand(type);
  return {
    ...existing,
    id,
    label,
    icon: type,
    hint: title,
    enabled: existing?.enabled ?? (() => hasDocument()),
    run:
      existing?.run ??
      (imports !== undefined
        ? () => (isEnabled(imports) ? runCommand(imports) : mainState().toast("info", notAvailable(label)))
        : () => mainState().openDialog({ kind: "feature", mode: "create", featureType: type })),
  };
}

/** A tool whose workspace's part defines its text later: its id in words. */
function plainLabel(id: string): string {
  const words = id.replace(/^constraint:/, "").replaceAll("_", " ");
  return words.charAt(0).toUpperCase() + words.slice(1);
}

// The modelling workspaces offer feature types; the sketch editor's palette has records of its own (../sketch.ts).
const OWN_RECORDS: readonly RibbonWorkspace[] = ["Solid", "Surface", "Sheet Metal", "Sketch", "Sketch Edit"];

export function toolCommands(): ToolCommand[] {
  const records: ToolCommand[] = FEATURE_TYPE_RECORDS.map((r) => featureTool(r.type, r.title));
  const seen = new Set(records.map((r) => r.id));
  const add = (record: ToolCommand) => {
    if (seen.has(record.id)) return;
    seen.add(record.id);
    records.push(record);
  };
  [
    ...MODEL_TOOL_COMMANDS,
    ...MODELLING_EXTRA_COMMANDS,
    ...ASSEMBLY_TOOL_COMMANDS,
    ...FEA_TOOL_COMMANDS,
  ].forEach(add);
  // Every other catalogue tool of the other workspaces, until their parts give them texts and actions.
  for (const [workspace, panels] of Object.entries(RIBBON_CATALOGUE) as [
    RibbonWorkspace,
    (typeof RIBBON_CATALOGUE)[RibbonWorkspace],
  ][]) {
    if (OWN_RECORDS.includes(workspace)) continue;
    for (const panel of panels)
      for (const family of panel.families)
        for (const id of family.ids) add(tool(toolCommandId(workspace, id), { label: plainLabel(id) }));
  }
  return records;
}
