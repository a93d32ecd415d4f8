// The Assembly workspace's tools; the assembly part of the page performs them.
import { toolCommandId } from "../toolMap";
import { tool, type ToolCommand, type ToolSpec } from "./tool";

const assembly = (name: string, spec: ToolSpec) => tool(toolCommandId("Assembly", name), spec);
/** Panels of which one is open at a time. */
const panel = (name: string, label: string, hint: string, icon?: string) =>
  assembly(name, { label, hint, toggle: true, ...(icon ? { icon } : {}) });

export const ASSEMBLY_TOOL_COMMANDS: ToolCommand[] = [
  assembly("new_component", {
    label: "New Component",
    hint: "Make the selected bodies a component (placed where they are)",
  }),
  assembly("insert_component", {
    label: "Insert Component",
    hint: "Insert another document file as a linked component",
  }),
  assembly("joint", { label: "Joint", hint: "Joint between two components (pick an origin on each)" }),
  assembly("as_built_joint", {
    label: "As-built Joint",
    hint: "Joint keeping the current relative placement",
  }),
  assembly("ground", { label: "Ground", hint: "Ground / unground the selected components" }),
  assembly("rigid_group", { label: "Rigid Group", hint: "Lock the selected components together" }),
  assembly("drag", { label: "Drag", hint: "Drag components through their joints", toggle: true }),
  assembly("animate", {
    label: "Animate Joint",
    hint: "Sweep the selected joint from its minimum to its maximum",
    toggle: true,
  }),
  panel("motion_link", "Motion Link", "Couple two joint values: gears, rack and pinion, screw"),
  panel("pattern", "Pattern", "Pattern components (linear or circular instances)", "pattern_rectangular"),
  panel("mirror", "Mirror", "Mirror components (instance of a symmetric part, or a mirrored copy)"),
  panel("motion_study", "Motion Study", "Drive joints over a timeline, play and export frames"),
  panel("storyboard", "Storyboard", "Animation: joint and camera keys, explode; export GLB or video"),
  panel(
    "contact_set",
    "Contact Set",
    "Components that must not pass through each other (stops drags and studies)",
  ),
  panel("exploded_view", "Exploded View", "Exploded view: steps, trails, auto explode"),
  panel("interference", "Interference", "Bodies of different components overlapping"),
  panel("bom", "BOM", "Bill of materials: quantities, part numbers, standard parts, masses, CSV"),
];
