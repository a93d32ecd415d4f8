// The study browser's texts: study groups by component, the rows of the active
// study's contents (bodies, model preparation, conditions, contacts, bolts,
// connectors, welds, mesh) with their badges and tooltips.

import { asList, asRecord, isRecord, isFiniteNumber } from "../base/json";
import { conditionKind, weldKind } from "./catalogue";

type Rec = Record<string, unknown>;

export const BROWSER_TEXTS = {
  title: "Studies",
  empty:
    "No study yet: start one from the Study panel of the ribbon (Static stress, Modal, Thermal, Topology optimisation, CFD).",
  document: "Document",
  deleteStudy: "Delete study",
  bodies: "Bodies",
  assigned: "assigned in this study",
  own: "the body's own material",
  noAxes: "direction-dependent material without material axes: the body's x, y, z are used",
  axesOf: (body: string) => "Material axes of " + body,
  axesOfAll: "Material axes of all direction-dependent bodies…",
  assign: "Assign materials…",
  preparation: "Model preparation",
  removed: "removed",
  flow: "Flow",
  mesh: "Mesh",
  settings: "Settings…",
  generate: "Generate",
  conditions: "Supports and loads",
  contacts: "Contacts",
  bolts: "Bolts",
  connectors: "Connectors",
  welds: "Welds",
  solution: "Solution",
  solve: "Solve",
  edit: "Edit",
  delete: "Delete",
  lost: (n: number) => n + " lost",
  lostTip: (n: number) => n + " reference(s) lost: the model changed, pick the targets again",
  pairLostTip: (n: number) => n + " face(s) lost: the model changed, pick them again",
  displacementBadge: "displacement",
  numericsBadge: "numerics",
  leftOut: "left out",
  check: "check",
  fastener: " (fastener insert)",
  customBadge: "modified from profile",
  customTip: "the settings are none of the profiles (Auto / Robust / Fast)",
} as const;

export const RESOLUTIONS = (a: string, b: string) => [
  { id: "", label: "Unresolved" },
  { id: "bonded", label: "Bonded" },
  { id: "press_fit", label: "Press fit" },
  { id: "exclude_a", label: "Exclude " + a },
  { id: "exclude_b", label: "Exclude " + b },
  { id: "ignore", label: "Ignore" },
];

/** Three significant digits, as the browser shows volumes and masses. */
export const sig3 = (value: unknown) => (isFiniteNumber(value) ? String(Number(value.toPrecision(3))) : "-");

export const interferenceText = (entry: Rec) =>
  String(entry.a_label ?? entry.a) +
  " / " +
  String(entry.b_label ?? entry.b) +
  " overlap (" +
  sig3(entry.volume) +
  " mm³)";

export const excludedText = (entry: Rec) =>
  String(entry.label ?? entry.id) +
  (typeof entry.reason === "string" ? ": " + entry.reason : "") +
  (isFiniteNumber(entry.mass) ? ", " + sig3(entry.mass) + " kg kept" : "");

export function defeaturedText(entry: Rec): string {
  const kinds = Object.entries(asRecord(entry.kinds))
    .filter(([, count]) => isFiniteNumber(count) && count > 0)
    .map(([kind, count]) => count + " " + kind.replaceAll("_", " ") + "(s)");
  return String(entry.label ?? entry.id) + ": " + kinds.join(", ") + " " + BROWSER_TEXTS.removed;
}

/** How many of a record's references no longer resolve, from the study status. */
export function lostCount(statusList: unknown, id: unknown, keys: readonly string[] = ["targets"]): number {
  const entry = asList(statusList).find((e) => isRecord(e) && e.id === id);
  if (!isRecord(entry)) return 0;
  let lost = 0;
  for (const key of keys) {
    const value = entry[key];
    const refs = isRecord(value) && Array.isArray(value.targets) ? value.targets : asList(value);
    for (const ref of refs) if (isRecord(ref) && ref.state === "lost") lost++;
  }
  return lost;
}

/** A condition's name in the browser: its own, else its kind's label. */
export const conditionName = (load: Rec) =>
  typeof load.name === "string" && load.name !== ""
    ? load.name
    : (conditionKind(String(load.kind))?.label ?? String(load.kind));

export const itemName = (record: Rec, fallback: string) =>
  typeof record.name === "string" && record.name !== "" ? record.name : fallback;

/** A found pair's text and tooltip. */
export function autoPairText(pair: Rec): { text: string; tip: string } {
  const how =
    pair.kind === "bonded" || pair.kind === "tied"
      ? "tied"
      : isFiniteNumber(pair.friction) && pair.friction > 0
        ? "μ " + pair.friction
        : "frictionless";
  const faces = isFiniteNumber(pair.faces) ? pair.faces : asList(pair.faces).length;
  const overridden = isFiniteNumber(pair.overridden) ? pair.overridden : asList(pair.overridden).length;
  return {
    text: String(pair.name ?? pair.id) + ", " + how + ", " + faces + " face(s)",
    tip:
      "found: " +
      faces +
      " touching face pair(s)" +
      (overridden > 0 ? ", " + overridden + " taken over by explicit pairs" : ""),
  };
}

/** The contact mode's line: touching faces and how they touch. */
export function contactModeText(connections: Rec): string {
  const friction = isFiniteNumber(connections.friction) ? connections.friction : 0;
  return "touching faces: " + (friction > 0 ? "frictional, μ " + friction : "frictionless");
}

export function boltText(bolt: Rec): string {
  let text = String(bolt.size ?? "-") + " " + String(bolt.level ?? "connector");
  if (isFiniteNumber(bolt.preload)) text += ", " + Math.round(bolt.preload) + " N";
  else if (isFiniteNumber(bolt.magnitude)) text += ", " + Math.round(bolt.magnitude) + " N";
  if (bolt.fastener === true) text += BROWSER_TEXTS.fastener;
  return text;
}

/** A weld's badge from its status message: "check" where it has a path or point, else "left out". */
export function weldBadge(statusWeld: Rec | undefined): string | null {
  if (!statusWeld || typeof statusWeld.message !== "string" || statusWeld.message === "") return null;
  return asList(statusWeld.paths).length > 0 || Array.isArray(statusWeld.point)
    ? BROWSER_TEXTS.check
    : BROWSER_TEXTS.leftOut;
}

export const weldName = (weld: Rec) => itemName(weld, weldKind(weld.kind).label);

/** The mesh group's line: size, order, refinements and the convergence check. */
export function meshText(mesh: Rec): string {
  let text = isFiniteNumber(mesh.size) && mesh.size > 0 ? mesh.size + " mm" : "automatic size";
  text += ", order " + (isFiniteNumber(mesh.order) ? mesh.order : 2);
  const refinements = asList(mesh.refinements).length;
  if (refinements > 0) text += ", " + refinements + " refinement(s)";
  if (isRecord(mesh.adaptive))
    text +=
      ", convergence check (" +
      String(mesh.adaptive.method ?? "adaptive") +
      ", " +
      (mesh.adaptive.tolerance ?? 2) +
      " %)";
  return text;
}
