// How a generated form's selection field uses a selection input: its pick
// targets, the word on its button, its codec, and how the field's stored value
// becomes the input's list of values and back.

import type { SelectionSpec } from "./fieldSpec";
import type { ProfileRef } from "../schema";
import {
  axisCodec,
  featureCodec,
  mergeProfiles,
  planeCodec,
  profileCodec,
  splitProfiles,
  topologyCodec,
  type PickCodec,
  isPickTarget,
} from "../selection";

export const FORM_INPUT_PREFIX = "form:";

export function formInputId(pathKey: string): string {
  return FORM_INPUT_PREFIX + pathKey;
}

/** The targets a field picks: its own list, else by its target, else guessed from the property name. */
export function fieldTargets(spec: SelectionSpec, propertyName = ""): string[] {
  const own = spec.pick.filter(isPickTarget);
  if (own.length > 0) return own;
  if (spec.target !== "topo") return [spec.target];
  const name = propertyName.toLowerCase();
  if (name.includes("edge")) return ["edge"];
  if (name.includes("face")) return ["face"];
  if (name.includes("body") || name.includes("bodies") || name.includes("targets")) return ["body"];
  if (name.endsWith("point") || name.endsWith("points")) return ["point"];
  return ["face", "edge", "point", "body"];
}

/** What the button asks the user to select. */
export function targetsText(spec: SelectionSpec, targets: readonly string[]): string {
  if (spec.target === "profile") return "profile";
  return targets.join(" / ");
}

export interface FormSelectionModel {
  targets: string[];
  what: string;
  codec: PickCodec<unknown>;
  /** How the input behaves in the registry. */
  multiple: boolean;
  max?: number;
  /** The field's stored value as the input's values. */
  toValues(stored: unknown): unknown[];
  /** The input's values as the field's stored value. */
  fromValues(values: unknown[]): unknown;
}

const list = (stored: unknown): unknown[] =>
  Array.isArray(stored) ? stored : stored === null || stored === undefined ? [] : [stored];

export function formSelectionModel(
  spec: SelectionSpec,
  propertyName: string,
  featureCandidate: (id: string) => boolean = () => true,
): FormSelectionModel {
  const targets = fieldTargets(spec, propertyName);
  const what = targetsText(spec, targets);
  const base = { targets, what };
  switch (spec.target) {
    case "profile":
      // A profile field always collects; picks of one sketch merge into one value.
      return {
        ...base,
        codec: profileCodec as PickCodec<unknown>,
        multiple: true,
        toValues: (stored) => splitProfiles(list(stored) as ProfileRef[]),
        fromValues: (values) => {
          const merged = mergeProfiles(values as ProfileRef[]);
          return spec.multiple ? merged : (merged[0] ?? null);
        },
      };
    case "plane":
    case "axis":
      return {
        ...base,
        codec: (spec.target === "plane" ? planeCodec : axisCodec) as PickCodec<unknown>,
        multiple: false,
        toValues: list,
        fromValues: (values) => values[values.length - 1] ?? null,
      };
    case "feature":
      return {
        ...base,
        codec: featureCodec(featureCandidate) as PickCodec<unknown>,
        multiple: spec.multiple,
        toValues: list,
        fromValues: (values) => (spec.multiple ? values : (values[values.length - 1] ?? null)),
      };
    case "topo":
      return {
        ...base,
        codec: topologyCodec as PickCodec<unknown>,
        multiple: spec.multiple,
        ...(spec.count !== undefined ? { max: spec.count } : {}),
        toValues: list,
        fromValues: (values) => (spec.multiple ? values : (values[values.length - 1] ?? null)),
      };
  }
}

export const ORIGIN_PLANES = ["XY", "XZ", "YZ"] as const;
export const ORIGIN_AXES = ["X", "Y", "Z"] as const;

export const SELECTION_TEXTS = {
  addSketch: "Add sketch",
  addSketchTo: (label: string) => "Add sketch to " + label,
  choosePlane: "Choose plane",
  chooseAxis: "Choose axis",
  origin: "Origin",
  construction: "Construction",
  addFeature: "Add feature",
  addFeatureTo: (label: string) => "Add feature to " + label,
  planeName: (plane: string) => plane + " plane",
  axisName: (axis: string) => axis + " axis",
  listName: (label: string) => label + " selection",
  remove: (label: string) => "Remove " + label,
} as const;
