// The Inspect workspace's measurements and checks, and the mesh tools.

import { type JsonRecord, method, readRecord, takes } from "../contract";

/** The shown document's id (none while no document is shown) beside the tool's own params. */
export type InspectParams = { doc_id: string | null } & JsonRecord;
type Tool = InspectParams;

export const inspect = {
  draft: method("inspect.draft", takes<Tool>(), readRecord),
  curvature: method("inspect.curvature", takes<Tool>(), readRecord),
  continuity: method("inspect.continuity", takes<Tool>(), readRecord),
  measure: method("inspect.measure", takes<Tool>(), readRecord),
  min_distance: method("inspect.min_distance", takes<Tool>(), readRecord),
  mass: method("inspect.mass", takes<Tool>(), readRecord),
  materials: method("inspect.materials", takes<Tool>(), readRecord),
  interference: method("inspect.interference", takes<Tool>(), readRecord),
  section: method("inspect.section", takes<Tool>(), readRecord),
  wall_thickness: method("inspect.wall_thickness", takes<Tool>(), readRecord),
  overhang: method("inspect.overhang", takes<Tool>(), readRecord),
  undercut: method("inspect.undercut", takes<Tool>(), readRecord),
  clearance: method("inspect.clearance", takes<Tool>(), readRecord),
};

export const mesh_tools = {
  analyze: method("mesh_tools.analyze", takes<Tool>(), readRecord),
  section: method("mesh_tools.section", takes<Tool>(), readRecord),
  repair: method("mesh_tools.repair", takes<Tool>(), readRecord),
  reduce: method("mesh_tools.reduce", takes<Tool>(), readRecord),
  remesh: method("mesh_tools.remesh", takes<Tool>(), readRecord),
};
