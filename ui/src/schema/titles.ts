// One-line descriptions of ops for people: the history list, change-set
// entries and the assistant's tool calls.

import type { DocumentLike, Json, JsonRecord } from "./types";

export { errorsText, OPERATION_FAILED } from "./errorsText";

export const NO_OP = "(no op)";
export const NO_OVERRIDES = "nothing";
export const COMPONENT_CONFIGURATION = "its component's configuration";
export const NO_ACTIVE_CONFIGURATION = "No active configuration";
export const UNKNOWN_STATE = "?";
export const DEFAULT_OPERATION = "new";
export const DEFAULT_REVOLVE_EXTENT = "full";
export const FULL_TURN = "360 deg";
export const COSMETIC = "cosmetic";

/** The page's own short names of feature types; other types show their key. */
export const FEATURE_DISPLAY_NAMES: Readonly<Record<string, string>> = {
  sketch: "Sketch",
  extrude: "Extrude",
  revolve: "Revolve",
  fillet: "Fillet",
  chamfer: "Chamfer",
  construction_plane: "Plane",
  construction_csys: "Coordinate System",
  pattern_rectangular: "Rectangular Pattern",
  pattern_circular: "Circular Pattern",
  pattern_path: "Path Pattern",
  pattern_sketch: "Sketch Point Pattern",
  mirror: "Mirror",
  import_step: "Import STEP",
  import_iges: "Import IGES",
  import_mesh: "Import Mesh",
  standard_part: "Standard Part",
};

export function featureTypeDisplayName(type: string): string {
  return Object.hasOwn(FEATURE_DISPLAY_NAMES, type) ? FEATURE_DISPLAY_NAMES[type] : type;
}

// ---- reading loosely typed JSON -------------------------------------------------

function isRecord(value: unknown): value is JsonRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function asRecord(value: unknown): JsonRecord {
  return isRecord(value) ? value : {};
}

function asList(value: unknown): Json[] {
  return Array.isArray(value) ? value : [];
}

/** Text of a scalar as it is shown inside a title; absent values show as nothing. */
function text(value: unknown): string {
  if (value === undefined || value === null) return "";
  if (typeof value === "string") return value;
  if (typeof value === "number" || typeof value === "boolean") return String(value);
  return JSON.stringify(value);
}

// ---- names looked up in the document --------------------------------------------

function findById(list: unknown, id: unknown): JsonRecord | undefined {
  return asList(list).find((item): item is JsonRecord => isRecord(item) && item.id === id);
}

function nameOr(item: JsonRecord | undefined, fallback: unknown): string {
  return item !== undefined && typeof item.name === "string" ? item.name : text(fallback);
}

function featureName(doc: DocumentLike | null | undefined, id: unknown): string {
  return nameOr(findById(doc?.features, id), id);
}

function componentName(doc: DocumentLike | null | undefined, id: unknown): string {
  return nameOr(findById(doc?.components, id), id);
}

/** An occurrence by id, else by the last element of an occurrence path, else the text given. */
function occurrenceName(doc: DocumentLike | null | undefined, ref: unknown): string {
  const direct = findById(doc?.occurrences, ref);
  if (direct !== undefined) return nameOr(direct, ref);
  if (typeof ref === "string" && ref.includes("/")) {
    const last = ref.slice(ref.lastIndexOf("/") + 1);
    const byPath = findById(doc?.occurrences, last);
    if (byPath !== undefined) return nameOr(byPath, ref);
  }
  return text(ref);
}

function configurationRowName(doc: DocumentLike | null | undefined, id: unknown): string {
  for (const table of asList(doc?.configurations)) {
    const row = findById(asRecord(table).rows, id);
    if (row !== undefined) return nameOr(row, id);
  }
  return text(id);
}

function scopedName(doc: DocumentLike | null | undefined, component: unknown, name: unknown): string {
  const hasComponent = component !== undefined && component !== null && component !== "";
  return (hasComponent ? componentName(doc, component) + "." : "") + text(name);
}

// ---- feature summaries ------------------------------------------------------------

function extrudeExtent(extent: JsonRecord): string {
  const kind = extent.kind;
  if (kind === "distance" || kind === "symmetric") return text(extent.distance);
  if (kind === "two_sides") return sideText(extent.side1) + " / " + sideText(extent.side2);
  return "to object";
}

/** A side of a two-sided extent is a distance expression or a record holding one. */
function sideText(side: unknown): string {
  return isRecord(side) ? text(side.distance) : text(side);
}

function edgeCount(inputs: JsonRecord): string {
  return asList(inputs.edges).length + " edge(s)";
}

type Summary = (inputs: JsonRecord, doc: DocumentLike | null | undefined) => string;

const SUMMARIES: Record<string, Summary> = {
  sketch: (inputs) => {
    const plane = asRecord(inputs.plane);
    return "on " + (plane.kind === "standard" ? text(plane.plane) : text(plane.kind));
  },
  extrude: (inputs, doc) => {
    const profiles = asList(inputs.profiles);
    const from =
      profiles.length > 0
        ? " from " + profiles.map((p) => featureName(doc, asRecord(p).sketch_id)).join(", ")
        : "";
    return text(inputs.operation ?? DEFAULT_OPERATION) + " " + extrudeExtent(asRecord(inputs.extent)) + from;
  },
  revolve: (inputs) =>
    text(asRecord(inputs.extent).kind ?? DEFAULT_REVOLVE_EXTENT) +
    " " +
    text(inputs.operation ?? DEFAULT_OPERATION),
  fillet: (inputs) => "r = " + text(inputs.radius) + ", " + edgeCount(inputs),
  chamfer: (inputs) => text(inputs.kind).replace("_", " ") + ", " + edgeCount(inputs),
  pattern_rectangular: (inputs) => {
    const first = asRecord(asList(inputs.directions)[0]);
    return text(first.count) + " × " + text(first.spacing);
  },
  pattern_circular: (inputs) => text(inputs.count) + " × " + text(inputs.angle ?? FULL_TURN),
  pattern_path: (inputs) => text(inputs.count) + " × " + text(inputs.spacing) + " along the path",
  pattern_sketch: (inputs) => "at " + asList(inputs.points).length + " point(s)",
  standard_part: (inputs) => {
    const part = asRecord(inputs.part);
    const length =
      part.length !== undefined && part.length !== null && part.length !== ""
        ? " x " + text(part.length)
        : "";
    const lod = inputs.lod !== undefined && inputs.lod !== COSMETIC ? ", " + text(inputs.lod) : "";
    return text(part.family) + " " + text(part.size) + length + lod;
  },
};

/** The short summary of a feature's inputs shown inside a feature op's title; empty for most types. */
export function featureInputsSummary(inputs: unknown, doc?: DocumentLike | null): string {
  const record = asRecord(inputs);
  const type = record.type;
  if (typeof type !== "string" || !Object.hasOwn(SUMMARIES, type)) return "";
  return SUMMARIES[type](record, doc);
}

// ---- op titles ----------------------------------------------------------------------

function paramSetChanges(op: JsonRecord): string {
  const parts: string[] = [];
  if (op.expression !== undefined) parts.push("= " + text(op.expression));
  if (typeof op.unit === "string") parts.push("unit " + (op.unit === "" ? "none" : op.unit));
  if (isRecord(op.source)) parts.push("source " + text(op.source.kind));
  if (op.comment !== undefined) parts.push('comment "' + text(op.comment) + '"');
  return parts.join(", ");
}

function overridesText(parameters: unknown): string {
  const entries = Object.entries(asRecord(parameters));
  if (entries.length === 0) return NO_OVERRIDES;
  return entries
    .map(([name, value]) => (value === null ? "reset " + name : name + " = " + text(value)))
    .join(", ");
}

function isEmptyId(id: unknown): boolean {
  return id === undefined || id === null || id === "";
}

type Title = (op: JsonRecord, doc: DocumentLike | null | undefined) => string;

const TITLES: Record<string, Title> = {
  "param.create": (op, doc) =>
    "Create parameter " +
    scopedName(doc, op.component, op.name) +
    " = " +
    text(op.expression) +
    (isRecord(op.source) ? " [" + text(op.source.kind) + "]" : "") +
    (op.exposed === true ? " (exposed)" : ""),
  "param.set_exposed": (op, doc) =>
    (op.exposed === false ? "Unexpose" : "Expose") + " parameter " + scopedName(doc, op.component, op.name),
  "param.set": (op) => ("Set parameter " + text(op.name) + " " + paramSetChanges(op)).trim(),
  "param.delete": (op) => "Delete parameter " + text(op.name),
  "occurrence.set_parameters": (op, doc) =>
    "Override " +
    occurrenceName(doc, op.occurrence_id) +
    ": " +
    (op.clear === true ? "clear, " : "") +
    overridesText(op.parameters),
  "occurrence.set_configuration": (op, doc) =>
    occurrenceName(doc, op.occurrence_id) +
    " uses " +
    (isEmptyId(op.configuration_id)
      ? COMPONENT_CONFIGURATION
      : configurationRowName(doc, op.configuration_id)),
  "configuration.create": (op, doc) =>
    "Create configuration " +
    text(op.name) +
    (isEmptyId(op.component) ? "" : " of " + componentName(doc, op.component)),
  "configuration.edit": (op, doc) => "Edit configuration " + configurationRowName(doc, op.configuration_id),
  "configuration.activate": (op, doc) =>
    isEmptyId(op.configuration_id)
      ? NO_ACTIVE_CONFIGURATION
      : "Activate configuration " + configurationRowName(doc, op.configuration_id),
  "configuration.delete": (op, doc) =>
    "Delete configuration " + configurationRowName(doc, op.configuration_id),
  "feature.create": (op, doc) => {
    const inputs = asRecord(op.inputs);
    const named = typeof op.name === "string" && op.name !== "" ? ' "' + op.name + '"' : "";
    return (
      "Create " +
      featureTypeDisplayName(text(inputs.type)) +
      named +
      " (" +
      featureInputsSummary(inputs, doc) +
      ")"
    );
  },
  "feature.edit": (op, doc) =>
    "Edit " + featureName(doc, op.feature_id) + " (" + featureInputsSummary(op.inputs, doc) + ")",
  "feature.delete": (op, doc) =>
    "Delete " + featureName(doc, op.feature_id) + (op.cascade === true ? " and dependents" : ""),
  "feature.suppress": (op, doc) =>
    (op.suppressed === false ? "Unsuppress" : "Suppress") + " " + featureName(doc, op.feature_id),
  "feature.rename": (op, doc) => "Rename " + featureName(doc, op.feature_id) + " to " + text(op.name),
  "feature.reorder": (op, doc) =>
    "Move " + featureName(doc, op.feature_id) + " to position " + (Number(op.index) + 1),
  "feature.set_status": (op, doc) =>
    "Status of " + featureName(doc, op.feature_id) + ": " + text(asRecord(op.status).state ?? UNKNOWN_STATE),
  "timeline.rollback": (op) =>
    op.index === null || op.index === undefined
      ? "Roll timeline forward"
      : "Roll timeline back to position " + text(op.index),
};

/** "sketch.add_entity" -> "sketch add entity". */
function plainTitle(name: string): string {
  return name.replace(".", " ").replaceAll("_", " ");
}

/** One line that describes an op for people. */
export function opTitle(op: unknown, doc?: DocumentLike | null): string {
  if (!isRecord(op)) return NO_OP;
  const name = text(op.op);
  return Object.hasOwn(TITLES, name) ? TITLES[name](op, doc) : plainTitle(name);
}
