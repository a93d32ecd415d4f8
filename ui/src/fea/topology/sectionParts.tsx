// What the topology sections of the study dialog's Model tab share: their texts,
// the draft's topology record with a way to rewrite it, setting records, and the
// framed entry with its remove button that listed records stand in.

import type { ReactNode } from "react";
import { X } from "lucide-react";
import { IconButton } from "../../ui/Button";
import { useSettings, type SettingSpec } from "../settingFields";

export type Rec = Record<string, unknown>;

export const TOPOLOGY_DIALOG_TEXTS = {
  designSpace: "Design space",
  rolesUnknown: "every body of the study is design space (save the study to choose per body)",
  preserve: "Preserve",
  addFaces: "Add faces",
  faces: "Faces",
  meshSize: "the mesh size",
  preserveRegions: "Preserve regions",
  addRegion: "Add sketch region",
  noSketches: "draw a sketch of the regions to keep first",
  wholeSketch: "none picked: the whole sketch",
  throughAll: "through all",
  loadFaces: "keep material at the load and support faces",
  obstacles: "Obstacles",
  addObstacle: "Add obstacle",
  preview: "Preview",
  previewRegions: "Preview regions",
  timeIteration: "Time an iteration",
  saveFirst: "save the study to preview its regions",
  loadCases: "Load cases",
  remove: "Remove",
  objective: "Objective and constraints",
  addConstraint: "Add constraint",
  loadCase: "Load case",
  everyCase: "Every case",
  at: "At",
  pickedTargets: "Picked faces / vertex",
  pickHint: "a vertex or faces (their mean)",
  remoteForce: (name: string) => name + " (its reference point)",
  direction: "Direction",
  manufacturing: "Manufacturing",
  symmetry: "Symmetry",
  addPlane: "Add symmetry plane",
  extrusion: "Extrusion",
  extrusionSwitch: "constant cross-section",
  draw: "Draw",
  drawSwitch: "draw direction (no undercuts)",
  twoSided: "two-sided (parting surface in between)",
  overhang: "Overhang",
  overhangSwitch: "self-supporting (overhang limit)",
  enclosedVoids: "Enclosed voids",
  voidSwitch: "no enclosed void (powder removal)",
  drainFaces: "Drain faces",
} as const;

/** The draft's topology record and a way to rewrite it. */
export function useTopology(): [Rec, (change: (topology: Rec) => Rec) => void] {
  const topology = useSettings((s) => s.draft.topology);
  const update = useSettings((s) => s.update);
  return [topology, (change) => update((d) => ({ ...d, topology: change(d.topology) }))];
}

export const spec = (key: string, label: string, extra: Partial<SettingSpec> = {}): SettingSpec => ({
  key,
  label,
  ...extra,
});

export function RemoveButton({ label, onPress }: { label: string; onPress: () => void }) {
  return <IconButton icon={<X size={12} />} label={label} size="sq-xs" intent="ghost" onPress={onPress} />;
}

export function Entry({ children }: { children: ReactNode }) {
  return <div className="flex flex-col gap-1 rounded-control border border-hairline p-1.5">{children}</div>;
}
