// Which tools the modelling workspaces (Solid, Surface, Sheet Metal, Sketch)
// offer, from the feature types the schema's catalogue holds.

import type { Workspace } from "../store/mainStore";

const NEVER = new Set(["standard_part", "plugin", "freeform", "field_surface", "form", "connection_point"]);

export const SURFACE_TYPES = new Set([
  "patch",
  "ruled_surface",
  "offset_surface",
  "surface_loft",
  "surface_sweep",
  "extend",
  "trim",
  "untrim",
  "surface_fillet",
  "reverse_normal",
  "stitch",
  "unstitch",
  "surface_to_solid",
]);

export const SHEET_TYPES = new Set([
  "sheet_face",
  "sheet_contour_flange",
  "sheet_convert",
  "sheet_flange",
  "sheet_hem",
  "sheet_bend",
  "sheet_corner_relief",
  "sheet_unfold",
  "sheet_refold",
]);

const CONSTRUCTION_TYPES = new Set([
  "construction_plane",
  "construction_axis",
  "construction_point",
  "construction_csys",
  "construction_curve",
]);

const SURFACE_EXTRA = new Set([
  "thicken",
  "boundary_fill",
  "sketch3d",
  "reference_surface",
  "implicit_surface",
  "sketch",
]);
const SHEET_EXTRA = new Set(["sketch", "extrude", "hole"]);

export const IMPORT_TYPES = new Set(["import_step", "import_iges", "import_mesh", "mesh_to_brep"]);

export type ModellingWorkspace = Extract<Workspace, "Solid" | "Surface" | "Sheet Metal" | "Sketch">;
export const MODELLING_WORKSPACES: readonly ModellingWorkspace[] = [
  "Solid",
  "Surface",
  "Sheet Metal",
  "Sketch",
];

export const isModelling = (w: string): w is ModellingWorkspace =>
  (MODELLING_WORKSPACES as readonly string[]).includes(w);

/** The feature types a modelling workspace offers, in catalogue order. */
export function offeredTypes(workspace: ModellingWorkspace, catalogue: readonly string[]): string[] {
  const types = catalogue.filter((t) => !NEVER.has(t));
  switch (workspace) {
    case "Solid":
      return types.filter((t) => !SURFACE_TYPES.has(t) && !SHEET_TYPES.has(t));
    case "Surface":
      return types.filter((t) => SURFACE_TYPES.has(t) || SURFACE_EXTRA.has(t) || CONSTRUCTION_TYPES.has(t));
    case "Sheet Metal":
      return types.filter((t) => SHEET_TYPES.has(t) || SHEET_EXTRA.has(t));
    case "Sketch":
      return types.filter((t) => t === "sketch");
  }
}

/** The extra tools a set of offered types brings along. */
export function extraTools(workspace: ModellingWorkspace, offered: readonly string[]): string[] {
  const extra: string[] = [];
  if (offered.some((t) => IMPORT_TYPES.has(t) || t === "canvas")) extra.push("standard_parts", "plugins");
  if (offered.includes("sheet_unfold")) extra.push("flat_pattern");
  if (workspace === "Solid") extra.push("pmi_annotation", "pmi_show");
  return extra;
}

export const MODEL_TOOLS = ["parameters", "configurations", "material_browser", "optimize"] as const;
