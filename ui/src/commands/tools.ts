// The ribbon's tools: one command record per tool of every workspace. Feature
// types open the feature dialog; tools whose part of the page is not built yet
// say so when pressed, until that part provides their action (`implement`).
import { FEATURE_TYPE_RECORDS } from "../schema";
import { RIBBON_CATALOGUE, type RibbonWorkspace } from "../ribbon/catalogue";
import { featureCommandId, SHARED_TOOLS, toolCommandId } from "../ribbon/toolMap";
import { hasDocument, mainState } from "./context";
import { command, implementation, isEnabled, runCommand } from "./registry";
import type { Command } from "./types";

/** A command as a ribbon tool: a toggle has `selected`. */
export interface ToolCommand extends Command {
  ariaLabel?: string;
  menuHint?: string;
  selected?: () => boolean;
}

export const notAvailable = (label: string) => label + " is not available yet";

const IMPORT_COMMANDS: Record<string, string> = {
  import_step: "import.step",
  import_iges: "import.iges",
  import_mesh: "import.mesh",
  mesh_to_brep: "import.mesh",
};

/** Runs the provided action, or says plainly that the tool is not there yet. */
function provideOrReport(id: string, label: string, fallback?: () => unknown): () => unknown {
  return () => {
    const run = implementation(id) ?? fallback;
    if (run) return run();
    mainState().toast("info", notAvailable(label));
  };
}

function featureTool(type: string, title: string): ToolCommand {
  const id = featureCommandId(type);
  // The frame's shortcut records for a few types keep their keys and actions.
  const existing = command(id);
  const label = type === "sketch" ? "Create Sketch" : title;
  const importCommand = IMPORT_COMMANDS[type];
  return {
    ...existing,
    id,
    label,
    icon: type,
    hint: title,
    enabled: existing?.enabled ?? (() => hasDocument()),
    run:
      existing?.run ??
      (importCommand !== undefined
        ? () =>
            isEnabled(importCommand)
              ? runCommand(importCommand)
              : mainState().toast("info", notAvailable(label))
        : () => mainState().openDialog({ kind: "feature", mode: "create", featureType: type })),
  };
}

interface ToolText {
  label: string;
  hint?: string;
  ariaLabel?: string;
  toggle?: true;
}

const MODEL: Record<string, ToolText> = {
  parameters: { label: "Parameters", hint: "Parameter table (Ctrl+Shift+P)" },
  configurations: {
    label: "Configurations",
    hint: "Configuration table: variants of the document or of a component (parameters, suppression, materials)",
  },
  material_browser: {
    label: "Material Browser",
    hint: "Material browser: built-in, your library and the document's materials; search, filter, compare, duplicate and edit, assign to the selected bodies",
  },
  optimize: { label: "Optimise", hint: "Optimise parameters against targets (mass, size...) or sweep them" },
};

const SHARED: Record<string, ToolText> = {
  standard_parts: {
    label: "Standard Parts",
    hint: "Library browser: search screws, nuts and washers, insert a stack into picked holes (size and length from the hole)",
  },
  plugins: { label: "Plugins", hint: "Custom features from installed Python plugins (raw OCP, sandboxed)" },
  flat_pattern: {
    label: "Flat Pattern",
    hint: "Developed flat of a sheet-metal body: bend lines, bend table with K sources, DXF export",
    toggle: true,
  },
  pmi_annotation: {
    label: "3D Annotation",
    hint: "Model-based definition: datums, geometric tolerances, dimensions and surface texture on faces (exported to STEP AP242)",
    toggle: true,
  },
  pmi_show: { label: "Show PMI", hint: "Show the 3D annotations in the viewport", toggle: true },
};

const ASSEMBLY: Record<string, ToolText> = {
  new_component: {
    label: "New Component",
    hint: "Make the selected bodies a component (placed where they are)",
  },
  insert_component: { label: "Insert Component", hint: "Insert another document file as a linked component" },
  joint: { label: "Joint", hint: "Joint between two components (pick an origin on each)" },
  as_built_joint: { label: "As-built Joint", hint: "Joint keeping the current relative placement" },
  ground: { label: "Ground", hint: "Ground / unground the selected components" },
  rigid_group: { label: "Rigid Group", hint: "Lock the selected components together" },
  drag: { label: "Drag", hint: "Drag components through their joints", toggle: true },
  animate: {
    label: "Animate Joint",
    hint: "Sweep the selected joint from its minimum to its maximum",
    toggle: true,
  },
  motion_link: {
    label: "Motion Link",
    hint: "Couple two joint values: gears, rack and pinion, screw",
    toggle: true,
  },
  pattern: { label: "Pattern", hint: "Pattern components (linear or circular instances)", toggle: true },
  mirror: {
    label: "Mirror",
    hint: "Mirror components (instance of a symmetric part, or a mirrored copy)",
    toggle: true,
  },
  motion_study: {
    label: "Motion Study",
    hint: "Drive joints over a timeline, play and export frames",
    toggle: true,
  },
  storyboard: {
    label: "Storyboard",
    hint: "Animation: joint and camera keys, explode; export GLB or video",
    toggle: true,
  },
  contact_set: {
    label: "Contact Set",
    hint: "Components that must not pass through each other (stops drags and studies)",
    toggle: true,
  },
  exploded_view: { label: "Exploded View", hint: "Exploded view: steps, trails, auto explode", toggle: true },
  interference: { label: "Interference", hint: "Bodies of different components overlapping", toggle: true },
  bom: {
    label: "BOM",
    hint: "Bill of materials: quantities, part numbers, standard parts, masses, CSV",
    toggle: true,
  },
};

const FEA: Record<string, ToolText> = {
  study_settings: {
    label: "Study",
    ariaLabel: "Study settings",
    hint: "Name, analysis, bodies, connections of the bodies, solver settings of the active study",
  },
  materials: {
    label: "Materials",
    hint: "Materials of the study's bodies: the material browser assigns them as study overrides (or the body's own material)",
  },
  bolt: {
    label: "Bolt",
    ariaLabel: "New simplified bolt",
    hint: "A bolt without a bolt solid, picked as its two holes: a connector (VDI 2230), a beam or a virtual bolt",
  },
  weld_seam: {
    label: "Seam Weld",
    ariaLabel: "New seam weld",
    hint: "A fillet, butt or partial penetration weld along edges where two bodies meet: a line tie one leg wide, its line forces in the results",
  },
  weld_spot: {
    label: "Spot Weld",
    ariaLabel: "New spot weld or rivet",
    hint: "A spot weld or rivet of diameter d at a point or through a hole pair: a short beam between two discs",
  },
  joint_loads: {
    label: "From Motion",
    ariaLabel: "Loads from a motion study",
    hint: "Joint reactions of a motion study as loads on an instance's joint faces (a chosen frame or each joint's peak)",
  },
  contact_pair: {
    label: "Contact",
    ariaLabel: "New contact pair",
    hint: "Two face sets in contact: bonded, frictionless or frictional (may slide and lift off)",
  },
  generate_mesh: {
    label: "Generate Mesh",
    hint: "Mesh the study (Netgen tetrahedra) and show the mesh with its element quality (a topology study: with its regions; a CFD study: the fluid mesh's wall)",
  },
  mesh_settings: {
    label: "Mesh Settings",
    hint: "Element size, local refinement on faces, element order (a CFD study: the fluid mesh in the study's Flow tab)",
  },
  solve: {
    label: "Solve",
    hint: "Run the study (mesh, assemble, solve); progress, residuals and warnings in the run panel",
  },
  solvers: {
    label: "Solver Backends",
    hint: "The kelda-fea builds (and their kelda-cfd CFD drivers) found on this machine and what each can do",
  },
  build_solver: {
    label: "Build Solver",
    hint: "Ask the solver build agent to build a faster variant (OpenMP, MPI, CUDA...) for this machine",
  },
  show_results: {
    label: "Results",
    hint: "Show the results of the last solve: colour map, deformed shape, probes, section, iso-surface",
    toggle: true,
  },
  show_mesh: {
    label: "Mesh",
    ariaLabel: "Show mesh",
    hint: "Show the last generated mesh with its element quality",
    toggle: true,
  },
  report: {
    label: "Report",
    hint: "PDF report of the solved study (setup, mesh, results, plots), opened in a new tab",
  },
};

const OWN_TEXTS: Partial<Record<RibbonWorkspace, Record<string, ToolText>>> = { Assembly: ASSEMBLY, FEA };

/** A tool whose workspace defines its text later: its id in words. */
function plainText(id: string): ToolText {
  const words = id.replace(/^constraint:/, "").replaceAll("_", " ");
  return { label: words.charAt(0).toUpperCase() + words.slice(1) };
}

function tool(id: string, text: ToolText, fallback?: () => unknown): ToolCommand {
  return {
    id,
    label: text.label,
    ...(text.ariaLabel ? { ariaLabel: text.ariaLabel } : {}),
    hint: text.hint ?? text.label,
    icon: id.slice(id.lastIndexOf(".") + 1),
    enabled: hasDocument,
    run: provideOrReport(id, text.label, fallback),
    ...(text.toggle ? { selected: () => false } : {}),
  };
}

export function toolCommands(): ToolCommand[] {
  const records: ToolCommand[] = FEATURE_TYPE_RECORDS.map((r) => featureTool(r.type, r.title));
  const seen = new Set<string>();
  const add = (record: ToolCommand) => {
    if (seen.has(record.id)) return;
    seen.add(record.id);
    records.push(record);
  };
  add(tool(toolCommandId("Solid", "parameters"), MODEL.parameters, () => runCommand("params.open")));
  add(tool(toolCommandId("Solid", "optimize"), MODEL.optimize, () => runCommand("panel.optimisation")));
  for (const [id, text] of Object.entries(MODEL)) add(tool(toolCommandId("Solid", id), text));
  for (const [id, text] of Object.entries(SHARED)) add(tool(toolCommandId("Solid", id), text));
  for (const [workspace, panels] of Object.entries(RIBBON_CATALOGUE) as [
    RibbonWorkspace,
    typeof RIBBON_CATALOGUE.Solid,
  ][]) {
    // The sketch editor's palette has records of its own (./sketch.ts).
    if (["Solid", "Surface", "Sheet Metal", "Sketch", "Sketch Edit"].includes(workspace)) continue;
    for (const panel of panels) {
      for (const family of panel.families) {
        for (const id of family.ids) {
          if (id in MODEL || SHARED_TOOLS.has(id)) continue;
          add(tool(toolCommandId(workspace, id), OWN_TEXTS[workspace]?.[id] ?? plainText(id)));
        }
      }
    }
  }
  return records;
}
