// The joint markers over the viewport and the Joints folder of the browser as
// plain data: which joints show, where, with which classes and texts.

import type { Document } from "../schema";
import { readFrame, type Frame } from "./jointFrames";
import type { StoredJoint } from "./jointDraft";
import {
  problemText,
  rowTitle,
  statusDofs,
  valueText,
  type AssemblyStatus,
  type StatusJoint,
} from "./jointTexts";
import { add, scale, type Vec3 } from "./matrix";
import type { PlacementPreview } from "./placement";

export interface MarkerModel {
  id: string;
  type: string;
  frame: Frame;
  classes: string[];
  label: string;
}

const storedById = (doc: Pick<Document, "joints"> | null) =>
  new Map(((doc?.joints ?? []) as unknown as StoredJoint[]).map((j) => [j.id, j]));

/** The value text of a joint now: the preview's values when it gives them, else the status's. */
export function currentValueText(entry: StatusJoint, preview: PlacementPreview | null): string {
  const value = preview?.values[entry.id] ?? entry.value;
  const dofs = preview?.dofValues[entry.id] ?? statusDofs(entry);
  return valueText(entry.type, value, dofs);
}

export function atLimit(entry: StatusJoint, preview: PlacementPreview | null): boolean {
  return preview?.atLimit[entry.id] ?? entry.at_limit === true;
}

/** A marker per status joint that is not suppressed and whose stored joint is not hidden. */
export function markerModels(
  doc: Pick<Document, "joints"> | null,
  status: AssemblyStatus | null,
  preview: PlacementPreview | null,
  selected: string | null,
): MarkerModel[] {
  const stored = storedById(doc);
  return (status?.joints ?? []).flatMap((entry) => {
    const joint = stored.get(entry.id);
    if (!joint || joint.suppressed === true || joint.visible === false) return [];
    const frame = preview?.frames[entry.id] ?? readFrame(entry.frame);
    if (!frame) return [];
    const classes = ["asm-joint", "t-" + entry.type];
    if (entry.id === selected) classes.push("selected");
    if (atLimit(entry, preview)) classes.push("at-limit");
    const value = currentValueText(entry, preview);
    return [
      {
        id: entry.id,
        type: entry.type,
        frame,
        classes,
        label: (joint.name ?? "") + (value ? " " + value : ""),
      },
    ];
  });
}

/** Where a line along a world direction ends on screen: 34 px from the projected origin. */
export function screenEnd(
  project: (p: Vec3) => { x: number; y: number },
  origin: Vec3,
  direction: Vec3,
  lengthPx = 34,
): { x: number; y: number } {
  const o = project(origin);
  const p = project(add(origin, scale(direction, 1)));
  const dx = p.x - o.x;
  const dy = p.y - o.y;
  const len = Math.hypot(dx, dy);
  if (len < 1e-9) return o;
  return { x: o.x + (dx / len) * lengthPx, y: o.y + (dy / len) * lengthPx };
}

// ---- the Joints folder ------------------------------------------------------------------------------------

export interface JointRow {
  id: string;
  name: string;
  type: string;
  value: string;
  title: string;
  problem: string | null;
  atLimit: boolean;
  suppressed: boolean;
  /** Animate/Stop is offered for joints that move. */
  animatable: boolean;
  /** The joint touches a focused occurrence. */
  referenced: boolean;
}

const touches = (spec: { occurrence_id?: string } | undefined, paths: ReadonlySet<string>) => {
  const id = spec?.occurrence_id;
  if (!id) return false;
  // The origin is on the focused occurrence (by path, or by id below the root) or inside it.
  for (const path of paths)
    if (path === id || path.endsWith("/" + id) || id.startsWith(path + "/")) return true;
  return false;
};

export function jointRows(
  doc: Pick<Document, "joints"> | null,
  status: AssemblyStatus | null,
  preview: PlacementPreview | null,
  focused: ReadonlySet<string>,
): JointRow[] {
  const entries = new Map((status?.joints ?? []).map((j) => [j.id, j]));
  return [...storedById(doc).values()].map((joint) => {
    const entry = entries.get(joint.id);
    const type = joint.motion?.type ?? entry?.type ?? "rigid";
    return {
      id: joint.id,
      name: joint.name || joint.id,
      type,
      value: entry ? currentValueText(entry, preview) : "",
      title: rowTitle(joint, entry),
      problem: problemText(joint, entry),
      atLimit: entry ? atLimit(entry, preview) : false,
      suppressed: joint.suppressed === true,
      animatable: type !== "rigid",
      referenced: touches(joint.a, focused) || touches(joint.b, focused),
    };
  });
}

export interface FolderWarning {
  mark: string;
  tooltip: string;
  label: string;
}

/** The folder's "· ⚠" mark: a count and one tooltip line per problem joint. */
export function folderWarning(rows: readonly JointRow[]): FolderWarning | null {
  const problems = rows.filter((r) => r.problem !== null);
  if (problems.length === 0) return null;
  return {
    mark: "· ⚠" + problems.length,
    tooltip: problems.map((r) => r.name + ": " + r.problem).join("\n"),
    label: problems.length + " failed or over-constrained",
  };
}

/** The joint menu's entries for a joint, in order. */
export function jointMenuEntries(joint: StoredJoint, animating: boolean): string[] {
  const entries = ["edit", "rename"];
  const type = joint.motion?.type ?? "rigid";
  if (type !== "rigid" && joint.suppressed !== true) entries.push(animating ? "stop" : "animate");
  entries.push(joint.suppressed === true ? "unsuppress" : "suppress", "delete");
  return entries;
}
