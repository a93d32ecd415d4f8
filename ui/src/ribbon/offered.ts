// Which tools the modelling workspaces (Solid, Surface, Sheet Metal, Sketch)
// offer: the feature types whose records place them on the workspace's ribbon,
// the tools of the workspaces that are not feature types, and the model tools
// every workspace shows.

import {
  FEATURE_TYPE_RECORDS,
  FEATURE_WORKSPACES,
  featureTypeRecord,
  type FeatureWorkspace,
  type RibbonPlaces,
} from "../schema";
import type { Workspace } from "../store";

export type ModellingWorkspace = FeatureWorkspace & Workspace;
export const MODELLING_WORKSPACES: readonly ModellingWorkspace[] = FEATURE_WORKSPACES;

export const isModelling = (w: string): w is ModellingWorkspace =>
  (MODELLING_WORKSPACES as readonly string[]).includes(w);

/**
 * The modelling workspaces' tools that are not feature types, placed as the
 * feature type records place theirs. A tool that feature types bring along
 * (`bringsTools`) shows only beside one of them.
 */
export const MODELLING_TOOLS: Readonly<Record<string, RibbonPlaces>> = {
  standard_parts: { Solid: ["Insert", "standard parts", 0] },
  plugins: { Solid: ["Insert", "import", 6] },
  flat_pattern: { "Sheet Metal": ["Flat Pattern", "flat pattern", 0] },
  pmi_annotation: { Solid: ["Annotate", "annotation", 0] },
  pmi_show: { Solid: ["Annotate", "show pmi", 0] },
};

const BROUGHT: ReadonlySet<string> = new Set(FEATURE_TYPE_RECORDS.flatMap((r) => r.bringsTools ?? []));

/** The feature types a modelling workspace offers, in catalogue order. */
export function offeredTypes(workspace: ModellingWorkspace, catalogue: readonly string[]): string[] {
  return catalogue.filter((t) => featureTypeRecord(t)?.ribbon?.[workspace] !== undefined);
}

/** The workspace's other tools that show beside a set of offered types. */
export function extraTools(workspace: ModellingWorkspace, offered: readonly string[]): string[] {
  const brought = new Set(offered.flatMap((t) => featureTypeRecord(t)?.bringsTools ?? []));
  return Object.entries(MODELLING_TOOLS)
    .filter(([id, places]) => places[workspace] !== undefined && (!BROUGHT.has(id) || brought.has(id)))
    .map(([id]) => id);
}

export const MODEL_TOOLS = ["parameters", "configurations", "material_browser", "optimize"] as const;
