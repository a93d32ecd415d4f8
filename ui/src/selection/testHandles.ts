// The test hook's handles that set the viewport selection as clicks would:
// picks as they are, or one entity of a feature named as the browser names it.

import type { Document } from "../schema";
import { mainState } from "../store";
import { meshIndex } from "./meshIndex";
import { selectionState } from "./selectionStore";
import type { PickKind, PickRef } from "./types";

export const PICK_TEXTS = {
  noDocument: "no document",
  noFeature: (name: string) => "no feature " + name,
} as const;

/**
 * The pick of an entity of the feature named `featureName` (its name, else its id). The body
 * is the feature's body that holds the entity in the shown mesh, else its first body there,
 * else the body the backend would give it ("/body[0]"): mock mode has no meshes.
 */
export function featurePick(
  document: Document | null,
  bodyFeatures: Readonly<Record<string, string>>,
  featureName: string,
  kind: PickKind,
  entityName: string,
  owner: (kind: PickKind, name: string) => string | undefined = () => undefined,
): PickRef {
  if (!document) throw new Error(PICK_TEXTS.noDocument);
  const features = document.features ?? [];
  const feature = features.find((f) => f.name === featureName) ?? features.find((f) => f.id === featureName);
  if (!feature) throw new Error(PICK_TEXTS.noFeature(featureName));
  const bodies = Object.keys(bodyFeatures).filter((id) => bodyFeatures[id] === feature.id);
  const holder = kind === "body" ? undefined : owner(kind, entityName);
  const bodyId =
    holder !== undefined && bodies.includes(holder) ? holder : (bodies[0] ?? feature.id + "/body[0]");
  return { bodyId, kind, name: kind === "body" ? bodyId : entityName };
}

export interface SelectionHandles {
  /** Sets the viewport selection to these picks. */
  select(picks: PickRef[]): void;
  /** Selects one entity of a feature; gives its pick. */
  pickFeature(featureName: string, kind: PickKind, entityName?: string): PickRef;
}

export const selectionHandles: SelectionHandles = {
  select: (picks) => selectionState().setSelection(picks),
  pickFeature: (featureName, kind, entityName = "") => {
    const main = mainState();
    const index = meshIndex(main.heldQovr ?? main.qovr);
    const pick = featurePick(main.document, main.bodyFeatures, featureName, kind, entityName, index.bodyOf);
    selectionState().setSelection([pick]);
    return pick;
  },
};
