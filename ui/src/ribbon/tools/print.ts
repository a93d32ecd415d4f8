// The Print workspace's tools; the print part of the page performs them and
// says when they are enabled.
import { toolCommandId } from "../toolMap";
import { tool, type ToolCommand } from "./tool";

const print = (name: string, label: string, hint: string, toggle = false) =>
  tool(toolCommandId("Print", name), { label, hint, ...(toggle ? { toggle } : {}) });

const profileHint = (kind: string) =>
  "Edit the job's " + kind + " profile (built-in ones: make an editable copy)";

export const PRINT_TOOL_COMMANDS: ToolCommand[] = [
  print("new_job", "New Job", "A new build job: process family, machine, material and process"),
  print(
    "job_settings",
    "Job Settings",
    "Material and process settings of the whole job (over its profiles)",
    true,
  ),
  print("machine_profile", "Machine", profileHint("machine")),
  print("material_profile", "Material", profileHint("material")),
  print("process_profile", "Process", profileHint("process")),
  print(
    "add_selection",
    "Add Selected",
    "Place the selected bodies on the plate (select them in the Solid or Assembly workspace or the browser)",
  ),
  print(
    "add_all",
    "Add All",
    "Place every body of the model on the plate as it is assembled (instances of an assembly as a whole)",
  ),
  print("add_plate", "Add Plate", "Another plate (a build of its own on the same machine)"),
  print("remove_part", "Remove", "Take the selected part off the plate"),
  print("lay_flat", "Lay Flat", "Lay the part flat on a face: pick the face that goes onto the plate", true),
  print("drop", "Drop", "Move the part down onto the plate"),
  print("centre", "Centre", "Move the part to the centre of the plate"),
  print("mirror_x", "Mirror X", "Mirror the part across the plate's YZ plane (a mirrored copy of it)"),
  print("mirror_y", "Mirror Y", "Mirror the part across the plate's XZ plane"),
  print("mirror_z", "Mirror Z", "Mirror the part across the plate's XY plane (upside down, mirrored)"),
  print("copy", "Copy", "A copy of the part next to it (same body, placement and settings)"),
  print(
    "overhangs",
    "Overhangs",
    "Colour the overhangs of the plate's parts against the build direction (faces that need support)",
    true,
  ),
  print("fit_plate", "Fit Plate", "Frame the build volume"),
];
