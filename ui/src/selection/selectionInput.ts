// What a selection input does with a pick and how it shows its values, apart
// from React: the hook in useSelectionInput.ts and tool panels share it.

import type { PickCodec, FeatureNames } from "./codecs";
import type { MeshIndex } from "./meshIndex";
import type { BodyInfo, PickRef, Point3 } from "./types";

export interface Chip<V> {
  key: string;
  label: string;
  value: V;
  refs: PickRef[];
}

export function chipsOf<V>(
  values: readonly V[],
  codec: PickCodec<V>,
  index: MeshIndex,
  names: FeatureNames,
): Chip<V>[] {
  return values.map((value) => ({
    key: codec.key(value),
    label: codec.label(value, names),
    value,
    refs: codec.toRefs(value, index),
  }));
}

/** Features of the document, as far as picks need them to stand in for a body that is not displayed. */
export interface FeatureLookup {
  (featureId: string): { id: string; inputs?: { type?: unknown } } | undefined;
}

/** A pick's body meta: the displayed body's, else one made from the document feature of that id. */
export function bodyMetaFor(bodyId: string, index: MeshIndex, feature: FeatureLookup): BodyInfo {
  const displayed = index.meta.get(bodyId);
  if (displayed) return displayed;
  const found = feature(bodyId);
  if (found)
    return {
      id: bodyId,
      feature_id: found.id,
      ...(found.inputs?.type === "sketch" ? { kind: "sketch" } : {}),
    };
  return { id: bodyId, feature_id: null };
}

export interface PickRules<V> {
  codec: PickCodec<V>;
  multiple: boolean;
  resolve?: (pick: PickRef) => V | null;
  /** A second pick of a listed value removes it. */
  toggle?: boolean;
  /** Keep only the last N values. */
  max?: number;
}

export type PickOutcome<V> =
  { kind: "ignored" } | { kind: "change"; values: V[]; point: Point3 | null; disarm: boolean };

/** The values after a pick: a single input takes the value and disarms, a multiple one toggles or appends. */
export function receivePick<V>(
  rules: PickRules<V>,
  values: readonly V[],
  pick: PickRef,
  meta: BodyInfo,
  point: Point3 | null,
): PickOutcome<V> {
  const value = rules.resolve ? rules.resolve(pick) : rules.codec.fromRef(pick, meta);
  if (value === null || value === undefined) return { kind: "ignored" };
  if (!rules.multiple) return { kind: "change", values: [value], point, disarm: true };
  const key = rules.codec.key(value);
  const at = values.findIndex((v) => rules.codec.key(v) === key);
  if (at >= 0) {
    if (rules.toggle === false) return { kind: "ignored" };
    return { kind: "change", values: values.filter((_, i) => i !== at), point, disarm: false };
  }
  let next = [...values, value];
  if (rules.max !== undefined && rules.max > 0 && next.length > rules.max) next = next.slice(-rules.max);
  return { kind: "change", values: next, point, disarm: false };
}

/** The button text of a selection input. */
export function selectionButtonText(armed: boolean, count: number, what: string): string {
  if (armed) return "Select " + what + " in viewport…";
  if (count > 0) return count + " selected";
  return "Click to select " + what;
}
