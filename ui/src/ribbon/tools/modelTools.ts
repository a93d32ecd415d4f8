// The model tools every workspace's ribbon shows, and the extra tools of the
// modelling workspaces (library, plug-ins, flat pattern, annotations).
import { toolCommandId } from "../toolMap";
import { runCommand } from "../../registry/commands";
import { hintWithKeys } from "../../registry/keyboard";
import { tool, type ToolCommand } from "./tool";

/** The parameter table's shortcut, on the header's command that opens it ("params.open"). */
export const PARAMETERS_CHORD = "Mod+Shift+P";

// Model and shared tools are the same command in every workspace.
const id = (name: string) => toolCommandId("Solid", name);

export const MODEL_TOOL_COMMANDS: ToolCommand[] = [
  tool(id("parameters"), {
    icon: "params",
    label: "Parameters",
    hint: hintWithKeys("Parameter table", [{ chord: PARAMETERS_CHORD, tier: "file" }]),
    fallback: () => runCommand("params.open"),
  }),
  tool(id("configurations"), {
    label: "Configurations",
    hint: "Configuration table: variants of the document or of a component (parameters, suppression, materials)",
  }),
  tool(id("material_browser"), {
    icon: "materials",
    label: "Material Browser",
    hint: "Material browser: built-in, your library and the document's materials; search, filter, compare, duplicate and edit, assign to the selected bodies",
  }),
  tool(id("optimize"), {
    label: "Optimise",
    hint: "Optimise parameters against targets (mass, size...) or sweep them",
    fallback: () => runCommand("panel.optimisation"),
  }),
];

export const MODELLING_EXTRA_COMMANDS: ToolCommand[] = [
  tool(id("standard_parts"), {
    icon: "standard_part",
    label: "Standard Parts",
    hint: "Library browser: search screws, nuts and washers, insert a stack into picked holes (size and length from the hole)",
  }),
  tool(id("plugins"), {
    icon: "plugin",
    label: "Plugins",
    hint: "Custom features from installed Python plugins (raw OCP, sandboxed)",
  }),
  tool(id("flat_pattern"), {
    label: "Flat Pattern",
    hint: "Developed flat of a sheet-metal body: bend lines, bend table with K sources, DXF export",
    toggle: true,
  }),
  tool(id("pmi_annotation"), {
    label: "3D Annotation",
    hint: "Model-based definition: datums, geometric tolerances, dimensions and surface texture on faces (exported to STEP AP242)",
    toggle: true,
  }),
  tool(id("pmi_show"), { label: "Show PMI", hint: "Show the 3D annotations in the viewport", toggle: true }),
];
