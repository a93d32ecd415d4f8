// The layout of every workspace's ribbon: panels, their families of related
// commands, and the command ids in each family. The modelling workspaces' feature
// types take their places from their records. Which of these a workspace shows
// depends on the tools its toolbar supplies (./assemble).

import { FEATURE_TYPE_RECORDS, type RibbonPlace } from "../schema";
import type { Workspace } from "../store";
import { MODELLING_TOOLS, type ModellingWorkspace } from "./offered";

/** The sketch-editing ribbon is a workspace of its own here, so its families remember their own choice. */
export type RibbonWorkspace = Workspace | "Sketch Edit";
export const SKETCH_EDIT: RibbonWorkspace = "Sketch Edit";

export interface RibbonFamily {
  name: string;
  ids: readonly string[];
}

export interface RibbonPanel {
  label: string;
  ariaLabel?: string;
  /** "small": a three-row grid of small buttons; "icons": a grid of icon buttons. */
  stack?: "small" | "icons";
  families: readonly RibbonFamily[];
}

function panel(
  label: string,
  ...rest: [RibbonPanel["stack"], [string, string[]][]] | [[string, string[]][]]
): RibbonPanel {
  const [stack, families] = rest.length === 2 ? rest : [undefined, rest[0]];
  return { label, ...(stack ? { stack } : {}), families: families.map(([name, ids]) => ({ name, ids })) };
}

const MODEL: RibbonPanel = {
  ...panel("Model", [
    ["parameters", ["parameters", "configurations", "optimize"]],
    ["materials", ["material_browser"]],
  ]),
  ariaLabel: "Modify parameters",
};

/**
 * The modelling workspaces' panels and their families, in order. The feature
 * type records and the modelling tools place their tools in these families.
 */
const MODELLING_PANELS: Record<ModellingWorkspace, readonly (readonly [string, readonly string[]])[]> = {
  Solid: [
    ["Create", ["sketch", "extrude", "hole", "rib", "groove"]],
    ["Modify", ["press pull", "fillet", "shell", "combine"]],
    ["Plastic", ["plastic"]],
    ["Pattern", ["pattern"]],
    ["Construct", ["plane"]],
    ["Insert", ["standard parts", "import"]],
    [MODEL.label, []],
    ["Annotate", ["annotation", "show pmi"]],
  ],
  Surface: [
    ["Create", ["sketch", "patch", "loft", "thicken"]],
    ["Modify", ["trim", "fillet", "stitch", "normal"]],
    ["Construct", ["plane"]],
    [MODEL.label, []],
  ],
  "Sheet Metal": [
    ["Create", ["sketch", "sheet face", "extrude", "hole"]],
    ["Bend", ["flange", "bend", "corner relief"]],
    ["Flat Pattern", ["unfold", "flat pattern"]],
    [MODEL.label, []],
  ],
  Sketch: [
    ["Create", ["sketch"]],
    [MODEL.label, []],
  ],
};

/** Each place of a modelling workspace's ribbon ("panel/family") with its tools by position. */
export function modellingPlaces(workspace: ModellingWorkspace): Map<string, [number, string][]> {
  const places = new Map<string, [number, string][]>();
  const place = (id: string, where: RibbonPlace | undefined) => {
    if (!where) return;
    const [panel, family, position] = where;
    const key = panel + "/" + family;
    places.set(key, [...(places.get(key) ?? []), [position, id]]);
  };
  for (const record of FEATURE_TYPE_RECORDS) place(record.type, record.ribbon?.[workspace]);
  for (const [id, where] of Object.entries(MODELLING_TOOLS)) place(id, where[workspace]);
  return places;
}

function modellingRibbon(workspace: ModellingWorkspace): RibbonPanel[] {
  const places = modellingPlaces(workspace);
  return MODELLING_PANELS[workspace].map(([label, families]) =>
    label === MODEL.label
      ? MODEL
      : panel(
          label,
          families.map((family) => [
            family,
            (places.get(label + "/" + family) ?? []).sort(([a], [b]) => a - b).map(([, id]) => id),
          ]),
        ),
  );
}

export const RIBBON_CATALOGUE: Record<RibbonWorkspace, readonly RibbonPanel[]> = {
  Solid: modellingRibbon("Solid"),
  Surface: modellingRibbon("Surface"),
  "Sheet Metal": modellingRibbon("Sheet Metal"),
  Sketch: modellingRibbon("Sketch"),
  Form: [
    panel("Create", [
      ["primitive", ["box", "cylinder", "sphere", "plane"]],
      ["loft", ["form_loft"]],
    ]),
    panel("Modify", [
      ["edit form", ["edit_form"]],
      ["insert edge", ["insert_edge"]],
    ]),
    panel("Display", [
      ["smooth", ["display_smooth"]],
      ["box", ["display_box"]],
    ]),
    panel("Finish", [["finish", ["finish_form"]]]),
    MODEL,
  ],
  Assembly: [
    panel("Component", [["component", ["new_component", "insert_component"]]]),
    panel("Joint", [
      ["joint", ["joint", "as_built_joint"]],
      ["motion link", ["motion_link"]],
    ]),
    panel("Pattern", [["pattern", ["pattern", "mirror"]]]),
    panel("Position", [
      ["ground", ["ground", "rigid_group"]],
      ["drag", ["drag"]],
    ]),
    panel("Motion", [
      ["motion study", ["motion_study", "storyboard"]],
      ["contact set", ["contact_set"]],
      ["animate", ["animate"]],
    ]),
    panel("Inspect", [
      ["exploded view", ["exploded_view"]],
      ["interference", ["interference"]],
      ["bom", ["bom"]],
    ]),
    MODEL,
  ],
  Routing: [
    panel("Route", [
      ["new route", ["new_route"]],
      ["draw path", ["draw_path"]],
      ["split segment", ["split_segment"]],
      ["auto-route", ["auto_route"]],
    ]),
    panel("Connect", [["c-point", ["add_cpoint"]]]),
    panel("Fittings", [
      ["fitting", ["insert_fitting"]],
      ["clip", ["add_clip"]],
    ]),
    panel("Spec", [
      ["spec", ["edit_spec"]],
      ["constraints", ["edit_constraints"]],
      ["wires", ["edit_wires"]],
      ["spools", ["edit_spools"]],
    ]),
    panel("Check", [["checks", ["route_checks"]]]),
    panel("Output", [
      ["flatten", ["flatten"]],
      ["lists", ["lists"]],
      ["isometric", ["isometric"]],
    ]),
    MODEL,
  ],
  // Every inspect tool is a toggle of its own, none behind a menu.
  Inspect: [
    panel("Inspect", [
      ["measure", ["measure"]],
      ["distance", ["distance"]],
      ["mass", ["mass"]],
      ["interference", ["interference"]],
      ["section", ["section"]],
    ]),
    panel("Analysis", [
      ["draft", ["draft"]],
      ["zebra", ["zebra"]],
      ["curvature", ["curvature"]],
    ]),
    panel("Checks", [
      ["wall", ["wall"]],
      ["undercut", ["undercut"]],
      ["overhang", ["overhang"]],
      ["clearance", ["clearance"]],
    ]),
    panel("Mesh", [["mesh", ["mesh"]]]),
    MODEL,
  ],
  FEA: [
    panel("Study", [
      [
        "new study",
        ["new_static", "new_modal", "new_thermal", "new_thermal_stress", "new_transient", "new_cfd"],
      ],
      ["study", ["study_settings"]],
    ]),
    panel("Materials", [["materials", ["materials"]]]),
    panel("Supports", [
      ["support", ["fixed", "displacement", "frictionless", "remote_displacement"]],
      ["contact", ["contact_pair"]],
    ]),
    panel("Connectors", [
      ["connector", ["connector_spring", "connector_coupling", "connector_mass"]],
      ["bolt", ["bolt"]],
      ["weld", ["weld_seam", "weld_spot"]],
    ]),
    panel("Loads", [
      ["force", ["force", "pressure", "moment", "remote_force", "bearing_load"]],
      ["body load", ["gravity", "acceleration", "body_temperature", "initial_velocity"]],
      ["aerodynamic", ["aerodynamic"]],
      ["bolt", ["bolt_preload"]],
      ["motion", ["joint_loads"]],
    ]),
    panel("Thermal", [["thermal", ["temperature", "heat_flux", "convection", "heat_source"]]]),
    panel("Mesh", [["mesh", ["generate_mesh", "mesh_settings"]]]),
    panel("Solve", [
      ["solve", ["solve"]],
      ["solver backends", ["solvers", "build_solver"]],
    ]),
    panel("Results", [
      ["results", ["show_results"]],
      ["mesh view", ["show_mesh"]],
      ["report", ["report"]],
    ]),
    MODEL,
  ],
  Print: [
    panel("Job", [["build job", ["new_job", "job_settings"]]]),
    panel("Profiles", [
      ["machine", ["machine_profile"]],
      ["material", ["material_profile"]],
      ["process", ["process_profile"]],
    ]),
    panel("Place", [
      ["add", ["add_selection", "add_all"]],
      ["plate", ["add_plate"]],
      ["remove", ["remove_part"]],
    ]),
    panel("Orient", [
      ["lay flat", ["lay_flat"]],
      ["drop", ["drop", "centre"]],
      ["mirror", ["mirror_x", "mirror_y", "mirror_z"]],
      ["copy", ["copy"]],
    ]),
    panel("Check", [
      ["overhangs", ["overhangs"]],
      ["view", ["fit_plate"]],
    ]),
    MODEL,
  ],
  Drawing: [
    panel("Sheet", [["drawing", ["new_drawing", "sheet"]]]),
    panel("Views", [
      ["base view", ["base"]],
      ["projected", ["projected", "section", "detail"]],
      ["flat pattern", ["flat"]],
    ]),
    panel("Annotate", [
      ["dimension", ["dimension"]],
      ["centerline", ["centerline"]],
      ["note", ["note", "balloon"]],
      ["parts list", ["parts_list"]],
    ]),
    panel("Standards", [
      ["tolerance", ["fcf", "datum", "surface", "weld"]],
      ["ordinate", ["ordinate", "hole_table"]],
      ["revision", ["revision"]],
    ]),
    panel("Export", [["export", ["export_pdf", "export_dxf", "export_svg"]]]),
    MODEL,
  ],
  "Sketch Edit": [
    panel("Create", [
      ["line", ["line"]],
      ["rectangle", ["rect2", "rect3", "rectc"]],
      ["circle", ["circle", "circle2", "circle3", "ellipse"]],
      ["arc", ["arc3", "arcc", "arct", "ellarc", "conic"]],
      ["polygon", ["polygon", "slot"]],
      ["spline", ["spline", "cpspline"]],
      ["point", ["point"]],
    ]),
    panel("Constraints", "icons", [
      ["coincident", ["constraint:coincident"]],
      ["horizontal", ["constraint:horizontal"]],
      ["vertical", ["constraint:vertical"]],
      ["parallel", ["constraint:parallel"]],
      ["perpendicular", ["constraint:perpendicular"]],
      ["tangent", ["constraint:tangent"]],
      ["curvature", ["constraint:curvature"]],
      ["smooth", ["constraint:smooth"]],
      ["equal curvature", ["constraint:equal_curvature"]],
      ["equal", ["constraint:equal"]],
      ["concentric", ["constraint:concentric"]],
      ["midpoint", ["constraint:midpoint"]],
      ["collinear", ["constraint:collinear"]],
      ["symmetric", ["constraint:symmetric"]],
      ["fix", ["constraint:fix"]],
      ["point on curve", ["constraint:point_on_curve"]],
    ]),
    panel("Dimension", [["dimension", ["dimension", "auto_dimension"]]]),
    panel("Modify", "small", [
      ["trim", ["trim", "extend", "break"]],
      ["offset", ["offset"]],
      ["mirror", ["mirror", "pattern"]],
      ["fillet", ["fillet", "chamfer"]],
      ["move", ["transform", "scale"]],
      ["include", ["include"]],
      ["text", ["text"]],
    ]),
    panel("Reference", [["intersect", ["intersect", "break_link"]]]),
    panel("Options", "small", [
      ["construction", ["construction"]],
      ["grid snap", ["grid_snap"]],
      ["slice", ["slice"]],
    ]),
    panel("Finish", [["finish", ["finish_sketch"]]]),
  ],
};
