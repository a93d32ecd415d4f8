// Each workspace's tool map: ribbon id -> the id of the command record the
// ribbon button, its menu entry and its shortcut all read.

import { RIBBON_CATALOGUE, type RibbonWorkspace } from "./catalogue";
import { extraTools, isModelling, MODEL_TOOLS, offeredTypes } from "./offered";

const MODEL_IDS: ReadonlySet<string> = new Set(MODEL_TOOLS);

export const featureCommandId = (type: string) => "feature." + type;

/** Tools shared by workspaces keep one command; the rest are scoped by workspace, as ids recur across them. */
export function toolCommandId(workspace: RibbonWorkspace, id: string): string {
  if (MODEL_IDS.has(id) || SHARED_TOOLS.has(id)) return "tool." + id;
  return "tool." + workspace.toLowerCase().replaceAll(" ", "-") + "." + id;
}

/** The modelling workspaces' extra tools, the same wherever they show. */
export const SHARED_TOOLS: ReadonlySet<string> = new Set([
  "standard_parts",
  "plugins",
  "flat_pattern",
  "pmi_annotation",
  "pmi_show",
]);

/** Tools a workspace holds beyond its catalogue panels; the ribbon shows them under "More". */
export const BEYOND_CATALOGUE: Partial<Record<RibbonWorkspace, readonly string[]>> = {
  FEA: ["new_buckling", "new_topology"],
};

export function toolMap(workspace: RibbonWorkspace, catalogueTypes: readonly string[]): Map<string, string> {
  const map = new Map<string, string>();
  if (isModelling(workspace)) {
    const offered = offeredTypes(workspace, catalogueTypes);
    for (const type of offered) map.set(type, featureCommandId(type));
    for (const id of extraTools(workspace, offered)) map.set(id, toolCommandId(workspace, id));
  } else {
    for (const panel of RIBBON_CATALOGUE[workspace]) {
      for (const family of panel.families) {
        for (const id of family.ids) if (!MODEL_IDS.has(id)) map.set(id, toolCommandId(workspace, id));
      }
    }
    for (const id of BEYOND_CATALOGUE[workspace] ?? []) map.set(id, toolCommandId(workspace, id));
  }
  if (workspace !== "Sketch Edit") for (const id of MODEL_TOOLS) map.set(id, toolCommandId(workspace, id));
  return map;
}
