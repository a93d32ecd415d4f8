// The two catalogues at the schema's root: every feature type the document can
// hold, and every op the backend accepts. The definitions they point at live in
// defs/features.ts and defs/ops.ts.

export type Produces = "body" | "curve" | "axis" | "plane" | "point" | "csys" | "sketch" | "mesh" | "field";

/** Feature type -> [display title, what the feature makes]. */
export const FEATURE_TYPES: Record<string, [string, Produces[]]> = {
  boss: ["Boss", ["body"]],
  boundary_fill: ["Boundary Fill", ["body"]],
  canvas: ["Canvas", []],
  chamfer: ["Chamfer", ["body"]],
  coil: ["Coil", ["body"]],
  combine: ["Combine", ["body"]],
  compression_spring: ["Compression Spring", ["body"]],
  connection_point: ["Connection Point", ["point"]],
  construction_axis: ["Axis", ["axis"]],
  construction_csys: ["Coordinate System", ["csys", "plane", "point"]],
  construction_curve: ["Curve", ["curve"]],
  construction_plane: ["Plane", ["plane"]],
  construction_point: ["Point", ["point"]],
  corner_bracket: ["Corner Bracket", ["body"]],
  delete_body: ["Delete Body", ["body"]],
  delete_face: ["Delete Face", ["body"]],
  derive: ["Derive", ["body"]],
  draft: ["Draft", ["body"]],
  emboss: ["Emboss", ["body"]],
  extend: ["Extend", ["body"]],
  extrude: ["Extrude", ["body"]],
  face_extrude: ["Face Extrude", ["body"]],
  field_surface: ["Field Surface", ["body"]],
  fillet: ["Fillet", ["body"]],
  form: ["Form", ["body"]],
  frame: ["Frame", ["body"]],
  freeform: ["Freeform", ["body"]],
  groove: ["Groove", ["body"]],
  half_space: ["Half-Space", ["body"]],
  hole: ["Hole", ["body"]],
  implicit_surface: ["Implicit Surface", ["body", "field"]],
  import_iges: ["Import IGES", ["body"]],
  import_mesh: ["Import Mesh", ["mesh"]],
  import_step: ["Import STEP", ["body"]],
  keyway: ["Keyway", ["body"]],
  lattice: ["Lattice", ["body"]],
  lip_groove: ["Lip / Groove", ["body"]],
  loft: ["Loft", ["body"]],
  mesh_to_brep: ["Mesh to B-rep", ["body"]],
  mirror: ["Mirror", ["body"]],
  move_body: ["Move/Copy", ["body"]],
  move_face: ["Move Face", ["body"]],
  offset_face: ["Offset Face", ["body"]],
  offset_surface: ["Offset Surface", ["body"]],
  patch: ["Patch", ["body"]],
  pattern_circular: ["Circular Pattern", ["body"]],
  pattern_path: ["Path Pattern", ["body"]],
  pattern_rectangular: ["Rectangular Pattern", ["body"]],
  pattern_sketch: ["Sketch Point Pattern", ["body"]],
  plastic_rule: ["Plastic Rule", ["body"]],
  plugin: ["Plugin feature", ["body"]],
  press_pull: ["Press Pull", ["body"]],
  profile: ["Profile", ["body"]],
  reference_surface: ["Reference Surface", ["body"]],
  replace_face: ["Replace Face", ["body"]],
  rest: ["Rest", ["body"]],
  reverse_normal: ["Reverse Normal", ["body"]],
  revolve: ["Revolve", ["body"]],
  rib: ["Rib", ["body"]],
  roller_chain: ["Roller Chain", ["body"]],
  rule_draft: ["Rule Draft", ["body"]],
  rule_fillet: ["Rule Fillet", ["body"]],
  ruled_surface: ["Ruled Surface", ["body"]],
  scale_body: ["Scale", ["body"]],
  shaft_coupling: ["Shaft Coupling", ["body"]],
  sheet_bend: ["Bend", ["body"]],
  sheet_contour_flange: ["Contour Flange", ["body"]],
  sheet_convert: ["Convert to Sheet Metal", ["body"]],
  sheet_corner_relief: ["Corner Relief", ["body"]],
  sheet_face: ["Sheet Face", ["body"]],
  sheet_flange: ["Flange", ["body"]],
  sheet_hem: ["Hem", ["body"]],
  sheet_refold: ["Refold", ["body"]],
  sheet_unfold: ["Unfold", ["body"]],
  shell: ["Shell", ["body"]],
  sketch: ["Sketch", ["sketch"]],
  sketch3d: ["3D Sketch", ["curve"]],
  slot_nut: ["Slot Nut", ["body"]],
  snap_fit: ["Snap Fit", ["body"]],
  split_body: ["Split Body", ["body"]],
  split_face: ["Split Face", ["body"]],
  sprocket: ["Sprocket", ["body"]],
  spur_gear: ["Spur Gear", ["body"]],
  standard_part: ["Standard Part", ["body"]],
  stepper_motor: ["Stepper Motor", ["body"]],
  stitch: ["Stitch", ["body"]],
  surface_fillet: ["Surface Fillet", ["body"]],
  surface_loft: ["Surface Loft", ["body"]],
  surface_sweep: ["Surface Sweep", ["body"]],
  surface_to_solid: ["Surface to Solid", ["body"]],
  sweep: ["Sweep", ["body"]],
  thicken: ["Thicken", ["body"]],
  thread: ["Thread", ["body"]],
  timing_belt: ["Timing Belt", ["body"]],
  timing_pulley: ["Timing Pulley", ["body"]],
  trim: ["Trim", ["body"]],
  unstitch: ["Unstitch", ["body"]],
  untrim: ["Untrim", ["body"]],
  web: ["Web", ["body"]],
};

/** Op family -> the op names of the family; the op name is family + "." + name. */
export const OP_FAMILIES: Record<string, string[]> = {
  am: ["job_create", "job_delete", "job_update", "part_add", "part_remove", "part_update", "plate_add", "plate_delete", "plate_update"],
  assembly: ["move_occurrences", "rigid_group", "set_solved", "ungroup"],
  browser: ["delete_folder", "edit_folder", "folder"],
  comment: ["create", "delete", "edit", "reopen", "reply", "resolve", "set_anchor_status"],
  component: ["add_occurrence", "break_link", "copy", "create", "delete", "delete_occurrence", "edit", "externalise", "import", "migrate_tree", "mirror", "move_features", "move_occurrence", "pattern", "rename_occurrence", "set_times"],
  configuration: ["activate", "create", "delete", "edit", "set_columns", "set_family"],
  contact_set: ["create", "delete", "edit"],
  document: ["rename", "restore"],
  drawing: ["add_annotation", "add_view", "create", "delete", "delete_annotation", "delete_view", "edit", "edit_annotation", "edit_view", "set_ref_fingerprints"],
  exploded_view: ["create", "delete", "edit"],
  fastener: ["insert", "resize"],
  fea: ["connector_add", "connector_delete", "connector_edit", "load_add", "load_case_add", "load_case_delete", "load_case_edit", "load_delete", "load_edit", "loads_set", "material_assign", "set_fingerprints", "study_create", "study_delete", "study_update", "weld_add", "weld_delete", "weld_edit"],
  feature: ["create", "delete", "edit", "migrate_face_normals", "rename", "rename_body", "reorder", "set_material", "set_ref_fingerprints", "set_status", "suppress"],
  form: ["crease", "extrude", "insert_edge_loop", "make_handle", "move", "move_vertices", "reloft", "remove_handle", "sync_cage"],
  freeform: ["crease", "move", "refine"],
  joint: ["create", "delete", "edit"],
  material: ["create", "delete", "update"],
  merge: ["resolve"],
  motion_link: ["create", "delete", "edit"],
  motion_study: ["create", "delete", "edit"],
  occurrence: ["set_configuration", "set_flexible", "set_parameters"],
  param: ["create", "delete", "migrate_scopes", "promote", "set", "set_exposed"],
  part: ["mount"],
  pmi: ["add", "delete", "edit", "set_ref_fingerprints"],
  route: ["add_clip", "add_node", "add_segment", "connect", "create", "delete", "delete_clip", "delete_constraint", "delete_node", "delete_segment", "delete_spool", "delete_wire", "edit", "edit_node", "edit_segment", "move_node", "replace", "set_constraint", "set_fitting", "set_spool", "set_wire", "spec_define", "spec_delete", "split_segment"],
  routing: ["set_rules"],
  sketch: ["add_constraint", "add_dimension", "add_entity", "add_implicit", "add_text", "break", "chamfer", "delete_constraint", "delete_dimension", "delete_entity", "edit_entity", "extend", "fillet", "include", "migrate_signed_distances", "mirror", "offset", "pattern", "project", "set_dimension", "set_solved", "transform", "trim"],
  storyboard: ["create", "delete", "edit"],
  timeline: ["edit_group", "group", "rollback", "ungroup"],
  visibility: ["set"],
};

/** Ops that only the backend emits while it recomputes or migrates a document. */
export const DERIVED_OPS: readonly string[] = [
  "assembly.set_solved", "comment.set_anchor_status", "component.migrate_tree",
  "drawing.set_ref_fingerprints", "fea.set_fingerprints", "feature.migrate_face_normals",
  "feature.set_ref_fingerprints", "feature.set_status", "form.sync_cage", "param.migrate_scopes",
  "pmi.set_ref_fingerprints", "sketch.migrate_signed_distances", "sketch.set_solved",
];

/** Ops that the server accepts only from its own history and merge machinery. */
export const SERVER_ONLY_OPS: readonly string[] = ["document.restore", "merge.resolve"];

export const OP_NAMES: readonly string[] = Object.entries(OP_FAMILIES).flatMap(([family, names]) =>
  names.map((name) => family + "." + name),
);

/** Payload definitions whose names do not follow family + name in CamelCase. */
const PAYLOAD_NAME_EXCEPTIONS: Record<string, string> = {
  "browser.delete_folder": "BrowserFolderDelete",
  "browser.edit_folder": "BrowserFolderEdit",
  "browser.folder": "BrowserFolderCreate",
};

export function camelCase(snake: string): string {
  return snake
    .split(/[._]/)
    .filter((word) => word.length > 0)
    .map((word) => word[0].toUpperCase() + word.slice(1))
    .join("");
}

/** The name of an op's payload definition ("am.job_create" -> "AmJobCreate"). */
export function payloadDefName(op: string): string {
  return PAYLOAD_NAME_EXCEPTIONS[op] ?? camelCase(op);
}

/** The name of a feature type's inputs definition ("extrude" -> "ExtrudeInputs"). */
export function inputsDefName(type: string): string {
  return camelCase(type) + "Inputs";
}
