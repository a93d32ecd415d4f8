// Every feature type the page knows, one record each: its tag, its title, what it
// produces and the summary that op titles show, where the ribbons offer it and how
// it starts, how the feature dialog treats it and what the feature menu offers on
// one; its inputs record stands in featureInputs.ts, which loads with the schema.
// The catalogue, the schema's inputs definitions, the title tables, the ribbons'
// feature tools and shortcuts, the dialog's hooks and the feature menu's entries
// all derive from these records, so a type is added or changed here and there
// alone. Types whose inputs no dialog of the page builds carry only their tag.

import { featureName, text } from "../docNames";
import { asList, asRecord, isRecord } from "../../base/json";
import type { DocumentLike } from "../types";

export type Produces = "body" | "curve" | "axis" | "plane" | "point" | "csys" | "sketch" | "mesh" | "field";

export type FeatureSummary = (
  inputs: Record<string, unknown>,
  doc: DocumentLike | null | undefined,
) => string;

/** The workspaces whose ribbons offer feature types. */
export const FEATURE_WORKSPACES = ["Solid", "Surface", "Sheet Metal", "Sketch"] as const;
export type FeatureWorkspace = (typeof FEATURE_WORKSPACES)[number];

/** Where a workspace's ribbon shows a tool: its panel, its family there and its place in the family, from 0. */
export type RibbonPlace = readonly [panel: string, family: string, position: number];
export type RibbonPlaces = Partial<Record<FeatureWorkspace, RibbonPlace>>;

/** The extra panels the feature dialog shows under a group of the form. */
export type DialogExtra = "hole" | "part" | "kFactor" | "fieldSplit";

/** Editors the feature dialog shows above the form, with their own overlay in the viewport. */
export type DialogEditor = "sketch3d";

/** Which preview a feature dialog asks for: the feature's own, or the form editor's for a form loft. */
export type PreviewKind = "feature" | "form";

/** How the feature dialog treats a type beyond its inputs definition. */
export type FeatureDialogHooks = {
  /** Extra panels by the input they stand under. */
  extras?: Readonly<Record<string, DialogExtra>>;
  editor?: DialogEditor;
  /** The preview for these inputs; the feature's own when left out. */
  preview?: (inputs: Record<string, unknown>) => PreviewKind;
  /** The inputs an edit starts from, made from a copy of the stored ones. */
  editInputs?: (inputs: Record<string, unknown>) => Record<string, unknown>;
  /** The input holding the picked face whose body the feature reworks. */
  bodyFace?: string;
  /** A feature of the type stays shown while an open dialog's inputs refer to it, even once consumed. */
  revealed?: true;
};

export type FeatureTypeRecord = {
  /** The tag of the feature's inputs, their "type"; also the name of its icon. */
  type: string;
  /** The catalogue's display title. */
  title: string;
  /** What the feature makes; the browser groups features by it. */
  produces: readonly Produces[];
  /** Each workspace whose ribbon offers the type, with the tool's place there. */
  ribbon?: RibbonPlaces;
  /** Op titles and change lists call the type by its title; other types show their key. */
  named?: true;
  /** The short summary inside a feature op's title; empty for types without one. */
  summary?: FeatureSummary;
  /** The ribbon tool's label where it is not the title. */
  toolLabel?: string;
  /** The single key that starts a new one where no text field, dialog or sketch takes keys ("e"). */
  shortcut?: string;
  /** The File menu's import command the ribbon tool runs instead of opening the dialog. */
  importCommand?: string;
  /** A new one starts by picking its plane in the viewport, not in the dialog. */
  picksPlane?: true;
  /** Ribbon tools that show wherever the type is offered. */
  bringsTools?: readonly string[];
  /** The command of the editor that edits one in place of the feature dialog. */
  editedBy?: string;
  /** The feature menu's edit entry where it is not "Edit Feature". */
  editLabel?: string;
  /** Its features carry no material (construction geometry never does). */
  takesMaterial?: false;
  /** The feature menu's commands for this type alone, after Roll Back To Here. */
  menuCommands?: readonly string[];
  dialog?: FeatureDialogHooks;
};

/** The commands of the editors that edit a feature in place of the dialog. */
export const EDIT_SKETCH = "sketch.edit";
export const EDIT_FORM = "form.edit";

const LIBRARY_TOOLS = ["standard_parts", "plugins"] as const;
const REVEALED: FeatureDialogHooks = { revealed: true };
const K_FACTOR: FeatureDialogHooks = { extras: { rule: "kFactor" } };

export const DEFAULT_OPERATION = "new";
export const DEFAULT_REVOLVE_EXTENT = "full";
export const FULL_TURN = "360 deg";
export const COSMETIC = "cosmetic";

/** A form whose start shape is a loft previews through the form editor's method. */
function formPreview(inputs: Record<string, unknown>): PreviewKind {
  return asRecord(inputs.primitive).kind === "loft" ? "form" : "feature";
}

/** A form loft being edited starts from its recipe. */
function formEditInputs(inputs: Record<string, unknown>): Record<string, unknown> {
  if (isRecord(inputs.loft) && (inputs.primitive === undefined || inputs.primitive === null))
    inputs.primitive = structuredClone(inputs.loft.recipe ?? null);
  return inputs;
}

function extrudeExtent(extent: Record<string, unknown>): string {
  const kind = extent.kind;
  if (kind === "distance" || kind === "symmetric") return text(extent.distance);
  if (kind === "two_sides") return sideText(extent.side1) + " / " + sideText(extent.side2);
  return "to object";
}

/** A side of a two-sided extent is a distance expression or a record holding one. */
function sideText(side: unknown): string {
  return isRecord(side) ? text(side.distance) : text(side);
}

function edgeCount(inputs: Record<string, unknown>): string {
  return asList(inputs.edges).length + " edge(s)";
}

/** In catalogue order, by type. */
export const FEATURE_TYPE_RECORDS: readonly FeatureTypeRecord[] = [
  { type: "boss", title: "Boss", produces: ["body"], ribbon: { Solid: ["Plastic", "plastic", 0] } },
  {
    type: "boundary_fill",
    title: "Boundary Fill",
    produces: ["body"],
    ribbon: { Solid: ["Create", "extrude", 7], Surface: ["Create", "thicken", 1] },
  },
  {
    type: "canvas",
    title: "Canvas",
    produces: [],
    ribbon: { Solid: ["Insert", "import", 4] },
    bringsTools: LIBRARY_TOOLS,
    takesMaterial: false,
  },
  {
    type: "chamfer",
    title: "Chamfer",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "fillet", 1] },
    named: true,
    summary: (inputs) => text(inputs.kind).replace("_", " ") + ", " + edgeCount(inputs),
  },
  { type: "coil", title: "Coil", produces: ["body"], ribbon: { Solid: ["Create", "extrude", 4] } },
  { type: "combine", title: "Combine", produces: ["body"], ribbon: { Solid: ["Modify", "combine", 0] } },
  {
    type: "compression_spring",
    title: "Compression Spring",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 8] },
  },
  { type: "connection_point", title: "Connection Point", produces: ["point"] },
  {
    type: "construction_axis",
    title: "Axis",
    produces: ["axis"],
    ribbon: { Solid: ["Construct", "plane", 1], Surface: ["Construct", "plane", 1] },
    dialog: REVEALED,
  },
  {
    type: "construction_csys",
    title: "Coordinate System",
    produces: ["csys", "plane", "point"],
    ribbon: { Solid: ["Construct", "plane", 3], Surface: ["Construct", "plane", 3] },
    dialog: REVEALED,
    named: true,
  },
  {
    type: "construction_curve",
    title: "Curve",
    produces: ["curve"],
    ribbon: { Solid: ["Construct", "plane", 4], Surface: ["Construct", "plane", 4] },
  },
  {
    type: "construction_plane",
    title: "Plane",
    produces: ["plane"],
    ribbon: { Solid: ["Construct", "plane", 0], Surface: ["Construct", "plane", 0] },
    dialog: REVEALED,
    named: true,
  },
  {
    type: "construction_point",
    title: "Point",
    produces: ["point"],
    ribbon: { Solid: ["Construct", "plane", 2], Surface: ["Construct", "plane", 2] },
    dialog: REVEALED,
  },
  {
    type: "corner_bracket",
    title: "Corner Bracket",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 12] },
  },
  {
    type: "delete_body",
    title: "Delete Body",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "combine", 4] },
  },
  {
    type: "delete_face",
    title: "Delete Face",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "press pull", 4] },
  },
  { type: "derive", title: "Derive", produces: ["body"], ribbon: { Solid: ["Insert", "import", 5] } },
  { type: "draft", title: "Draft", produces: ["body"], ribbon: { Solid: ["Modify", "shell", 1] } },
  { type: "emboss", title: "Emboss", produces: ["body"], ribbon: { Solid: ["Create", "rib", 2] } },
  { type: "extend", title: "Extend", produces: ["body"], ribbon: { Surface: ["Modify", "trim", 2] } },
  {
    type: "extrude",
    title: "Extrude",
    produces: ["body"],
    ribbon: { Solid: ["Create", "extrude", 0], "Sheet Metal": ["Create", "extrude", 0] },
    shortcut: "e",
    named: true,
    summary: (inputs, doc) => {
      const profiles = asList(inputs.profiles);
      const from =
        profiles.length > 0
          ? " from " + profiles.map((p) => featureName(doc, asRecord(p).sketch_id)).join(", ")
          : "";
      return (
        text(inputs.operation ?? DEFAULT_OPERATION) + " " + extrudeExtent(asRecord(inputs.extent)) + from
      );
    },
  },
  {
    type: "face_extrude",
    title: "Face Extrude",
    produces: ["body"],
    ribbon: { Solid: ["Create", "extrude", 6] },
  },
  { type: "field_surface", title: "Field Surface", produces: ["body"] },
  {
    type: "fillet",
    title: "Fillet",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "fillet", 0] },
    shortcut: "f",
    named: true,
    summary: (inputs) => "r = " + text(inputs.radius) + ", " + edgeCount(inputs),
  },
  {
    type: "form",
    title: "Form",
    produces: ["body"],
    editedBy: EDIT_FORM,
    editLabel: "Edit Form",
    dialog: { preview: formPreview, editInputs: formEditInputs },
  },
  { type: "frame", title: "Frame", produces: ["body"], ribbon: { Solid: ["Insert", "standard parts", 1] } },
  { type: "freeform", title: "Freeform", produces: ["body"], editedBy: EDIT_FORM, editLabel: "Edit Cage" },
  { type: "groove", title: "Groove", produces: ["body"], ribbon: { Solid: ["Create", "groove", 0] } },
  {
    type: "half_space",
    title: "Half-Space",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "combine", 2] },
  },
  {
    type: "hole",
    title: "Hole",
    produces: ["body"],
    ribbon: { Solid: ["Create", "hole", 0], "Sheet Metal": ["Create", "hole", 0] },
    dialog: { extras: { shape: "hole" } },
  },
  {
    type: "implicit_surface",
    title: "Implicit Surface",
    produces: ["body", "field"],
    ribbon: { Solid: ["Construct", "plane", 6], Surface: ["Construct", "plane", 6] },
  },
  // Imports are made by the backend's exchange; the page reads only a mesh import's file.
  {
    type: "import_iges",
    title: "Import IGES",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "import", 1] },
    importCommand: "import.iges",
    bringsTools: LIBRARY_TOOLS,
    named: true,
  },
  {
    type: "import_mesh",
    title: "Import Mesh",
    produces: ["mesh"],
    ribbon: { Solid: ["Insert", "import", 2] },
    importCommand: "import.mesh",
    bringsTools: LIBRARY_TOOLS,
    menuCommands: ["featureMenu.meshTools", "featureMenu.toSmooth", "featureMenu.toBrep"],
    named: true,
  },
  {
    type: "import_step",
    title: "Import STEP",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "import", 0] },
    importCommand: "import.step",
    bringsTools: LIBRARY_TOOLS,
    named: true,
  },
  { type: "keyway", title: "Keyway", produces: ["body"], ribbon: { Solid: ["Create", "groove", 1] } },
  { type: "lattice", title: "Lattice", produces: ["body"], ribbon: { Solid: ["Modify", "shell", 2] } },
  {
    type: "lip_groove",
    title: "Lip / Groove",
    produces: ["body"],
    ribbon: { Solid: ["Plastic", "plastic", 2] },
  },
  { type: "loft", title: "Loft", produces: ["body"], ribbon: { Solid: ["Create", "extrude", 3] } },
  {
    type: "mesh_to_brep",
    title: "Mesh to B-rep",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "import", 3] },
    importCommand: "import.meshToBrep",
    bringsTools: LIBRARY_TOOLS,
  },
  {
    type: "mirror",
    title: "Mirror",
    produces: ["body"],
    ribbon: { Solid: ["Pattern", "pattern", 4] },
    named: true,
  },
  { type: "move_body", title: "Move/Copy", produces: ["body"], ribbon: { Solid: ["Modify", "combine", 3] } },
  {
    type: "move_face",
    title: "Move Face",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "press pull", 2] },
  },
  {
    type: "offset_face",
    title: "Offset Face",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "press pull", 1] },
  },
  {
    type: "offset_surface",
    title: "Offset Surface",
    produces: ["body"],
    ribbon: { Surface: ["Create", "patch", 2] },
  },
  { type: "patch", title: "Patch", produces: ["body"], ribbon: { Surface: ["Create", "patch", 0] } },
  {
    type: "pattern_circular",
    title: "Circular Pattern",
    produces: ["body"],
    ribbon: { Solid: ["Pattern", "pattern", 1] },
    named: true,
    summary: (inputs) => text(inputs.count) + " × " + text(inputs.angle ?? FULL_TURN),
  },
  {
    type: "pattern_path",
    title: "Path Pattern",
    produces: ["body"],
    ribbon: { Solid: ["Pattern", "pattern", 2] },
    named: true,
    summary: (inputs) => text(inputs.count) + " × " + text(inputs.spacing) + " along the path",
  },
  {
    type: "pattern_rectangular",
    title: "Rectangular Pattern",
    produces: ["body"],
    ribbon: { Solid: ["Pattern", "pattern", 0] },
    named: true,
    summary: (inputs) => {
      const first = asRecord(asList(inputs.directions)[0]);
      return text(first.count) + " × " + text(first.spacing);
    },
  },
  {
    type: "pattern_sketch",
    title: "Sketch Point Pattern",
    produces: ["body"],
    ribbon: { Solid: ["Pattern", "pattern", 3] },
    named: true,
    summary: (inputs) => "at " + asList(inputs.points).length + " point(s)",
  },
  {
    type: "plastic_rule",
    title: "Plastic Rule",
    produces: ["body"],
    ribbon: { Solid: ["Plastic", "plastic", 5] },
  },
  { type: "plugin", title: "Plugin feature", produces: ["body"] },
  {
    type: "press_pull",
    title: "Press Pull",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "press pull", 0] },
  },
  {
    type: "profile",
    title: "Profile",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 2] },
  },
  {
    type: "reference_surface",
    title: "Reference Surface",
    produces: ["body"],
    ribbon: { Solid: ["Construct", "plane", 5], Surface: ["Construct", "plane", 5] },
    takesMaterial: false,
  },
  {
    type: "replace_face",
    title: "Replace Face",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "press pull", 3] },
  },
  { type: "rest", title: "Rest", produces: ["body"], ribbon: { Solid: ["Plastic", "plastic", 3] } },
  {
    type: "reverse_normal",
    title: "Reverse Normal",
    produces: ["body"],
    ribbon: { Surface: ["Modify", "normal", 0] },
  },
  {
    type: "revolve",
    title: "Revolve",
    produces: ["body"],
    ribbon: { Solid: ["Create", "extrude", 1] },
    named: true,
    summary: (inputs) =>
      text(asRecord(inputs.extent).kind ?? DEFAULT_REVOLVE_EXTENT) +
      " " +
      text(inputs.operation ?? DEFAULT_OPERATION),
  },
  { type: "rib", title: "Rib", produces: ["body"], ribbon: { Solid: ["Create", "rib", 0] } },
  {
    type: "roller_chain",
    title: "Roller Chain",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 7] },
  },
  {
    type: "rule_draft",
    title: "Rule Draft",
    produces: ["body"],
    ribbon: { Solid: ["Plastic", "plastic", 4] },
  },
  {
    type: "rule_fillet",
    title: "Rule Fillet",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "fillet", 2] },
  },
  {
    type: "ruled_surface",
    title: "Ruled Surface",
    produces: ["body"],
    ribbon: { Surface: ["Create", "patch", 1] },
  },
  { type: "scale_body", title: "Scale", produces: ["body"], ribbon: { Solid: ["Modify", "combine", 5] } },
  {
    type: "shaft_coupling",
    title: "Shaft Coupling",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 10] },
  },
  { type: "sheet_bend", title: "Bend", produces: ["body"], ribbon: { "Sheet Metal": ["Bend", "bend", 0] } },
  {
    type: "sheet_contour_flange",
    title: "Contour Flange",
    produces: ["body"],
    ribbon: { "Sheet Metal": ["Create", "sheet face", 1] },
    dialog: K_FACTOR,
  },
  {
    type: "sheet_convert",
    title: "Convert to Sheet Metal",
    produces: ["body"],
    ribbon: { "Sheet Metal": ["Create", "sheet face", 2] },
    dialog: { extras: { rule: "kFactor" }, bodyFace: "face" },
  },
  {
    type: "sheet_corner_relief",
    title: "Corner Relief",
    produces: ["body"],
    ribbon: { "Sheet Metal": ["Bend", "corner relief", 0] },
  },
  {
    type: "sheet_face",
    title: "Sheet Face",
    produces: ["body"],
    ribbon: { "Sheet Metal": ["Create", "sheet face", 0] },
    dialog: K_FACTOR,
  },
  {
    type: "sheet_flange",
    title: "Flange",
    produces: ["body"],
    ribbon: { "Sheet Metal": ["Bend", "flange", 0] },
  },
  { type: "sheet_hem", title: "Hem", produces: ["body"], ribbon: { "Sheet Metal": ["Bend", "flange", 1] } },
  {
    type: "sheet_refold",
    title: "Refold",
    produces: ["body"],
    ribbon: { "Sheet Metal": ["Flat Pattern", "unfold", 1] },
  },
  {
    type: "sheet_unfold",
    title: "Unfold",
    produces: ["body"],
    ribbon: { "Sheet Metal": ["Flat Pattern", "unfold", 0] },
    bringsTools: ["flat_pattern"],
  },
  { type: "shell", title: "Shell", produces: ["body"], ribbon: { Solid: ["Modify", "shell", 0] } },
  {
    type: "sketch",
    title: "Sketch",
    produces: ["sketch"],
    ribbon: {
      Solid: ["Create", "sketch", 0],
      Surface: ["Create", "sketch", 0],
      "Sheet Metal": ["Create", "sketch", 0],
      Sketch: ["Create", "sketch", 0],
    },
    toolLabel: "Create Sketch",
    shortcut: "s",
    picksPlane: true,
    editedBy: EDIT_SKETCH,
    editLabel: "Edit Sketch",
    takesMaterial: false,
    dialog: REVEALED,
    named: true,
    summary: (inputs) => {
      const plane = asRecord(inputs.plane);
      return "on " + (plane.kind === "standard" ? text(plane.plane) : text(plane.kind));
    },
  },
  {
    type: "sketch3d",
    title: "3D Sketch",
    produces: ["curve"],
    ribbon: { Solid: ["Create", "sketch", 1], Surface: ["Create", "sketch", 1] },
    dialog: { editor: "sketch3d", revealed: true },
    takesMaterial: false,
  },
  {
    type: "slot_nut",
    title: "Slot Nut",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 11] },
  },
  { type: "snap_fit", title: "Snap Fit", produces: ["body"], ribbon: { Solid: ["Plastic", "plastic", 1] } },
  {
    type: "split_body",
    title: "Split Body",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "combine", 1] },
  },
  {
    type: "split_face",
    title: "Split Face",
    produces: ["body"],
    ribbon: { Solid: ["Modify", "press pull", 5] },
    dialog: { extras: { tool: "fieldSplit" } },
  },
  {
    type: "sprocket",
    title: "Sprocket",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 6] },
  },
  {
    type: "spur_gear",
    title: "Spur Gear",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 3] },
  },
  {
    type: "standard_part",
    title: "Standard Part",
    produces: ["body"],
    dialog: { extras: { part: "part" } },
    named: true,
    summary: (inputs) => {
      const part = asRecord(inputs.part);
      const length =
        part.length !== undefined && part.length !== null && part.length !== ""
          ? " x " + text(part.length)
          : "";
      const lod = inputs.lod !== undefined && inputs.lod !== COSMETIC ? ", " + text(inputs.lod) : "";
      return text(part.family) + " " + text(part.size) + length + lod;
    },
  },
  {
    type: "stepper_motor",
    title: "Stepper Motor",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 9] },
  },
  { type: "stitch", title: "Stitch", produces: ["body"], ribbon: { Surface: ["Modify", "stitch", 0] } },
  {
    type: "surface_fillet",
    title: "Surface Fillet",
    produces: ["body"],
    ribbon: { Surface: ["Modify", "fillet", 0] },
  },
  {
    type: "surface_loft",
    title: "Surface Loft",
    produces: ["body"],
    ribbon: { Surface: ["Create", "loft", 0] },
  },
  {
    type: "surface_sweep",
    title: "Surface Sweep",
    produces: ["body"],
    ribbon: { Surface: ["Create", "loft", 1] },
  },
  {
    type: "surface_to_solid",
    title: "Surface to Solid",
    produces: ["body"],
    ribbon: { Surface: ["Modify", "stitch", 2] },
  },
  { type: "sweep", title: "Sweep", produces: ["body"], ribbon: { Solid: ["Create", "extrude", 2] } },
  {
    type: "thicken",
    title: "Thicken",
    produces: ["body"],
    ribbon: { Solid: ["Create", "extrude", 5], Surface: ["Create", "thicken", 0] },
  },
  { type: "thread", title: "Thread", produces: ["body"], ribbon: { Solid: ["Create", "hole", 1] } },
  {
    type: "timing_belt",
    title: "Timing Belt",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 5] },
  },
  {
    type: "timing_pulley",
    title: "Timing Pulley",
    produces: ["body"],
    ribbon: { Solid: ["Insert", "standard parts", 4] },
  },
  { type: "trim", title: "Trim", produces: ["body"], ribbon: { Surface: ["Modify", "trim", 0] } },
  { type: "unstitch", title: "Unstitch", produces: ["body"], ribbon: { Surface: ["Modify", "stitch", 1] } },
  { type: "untrim", title: "Untrim", produces: ["body"], ribbon: { Surface: ["Modify", "trim", 1] } },
  { type: "web", title: "Web", produces: ["body"], ribbon: { Solid: ["Create", "rib", 1] } },
];

const RECORDS_BY_TYPE: ReadonlyMap<string, FeatureTypeRecord> = new Map(
  FEATURE_TYPE_RECORDS.map((r) => [r.type, r]),
);

export function featureTypeRecord(type: string): FeatureTypeRecord | undefined {
  return RECORDS_BY_TYPE.get(type);
}

const NO_HOOKS: FeatureDialogHooks = {};

/** The dialog hooks of a type, none for types without a record. */
export function featureDialogHooks(type: unknown): FeatureDialogHooks {
  return (typeof type === "string" ? RECORDS_BY_TYPE.get(type)?.dialog : undefined) ?? NO_HOOKS;
}

/** The page's own short names of feature types; other types show their key. */
export const FEATURE_DISPLAY_NAMES: Readonly<Record<string, string>> = Object.fromEntries(
  FEATURE_TYPE_RECORDS.filter((r) => r.named).map((r) => [r.type, r.title]),
);

export function featureTypeDisplayName(type: string): string {
  return Object.hasOwn(FEATURE_DISPLAY_NAMES, type) ? FEATURE_DISPLAY_NAMES[type] : type;
}

/** The short summary of a feature's inputs shown inside a feature op's title; empty for most types. */
export function featureInputsSummary(inputs: unknown, doc?: DocumentLike | null): string {
  const record = asRecord(inputs);
  const summary = typeof record.type === "string" ? featureTypeRecord(record.type)?.summary : undefined;
  return summary === undefined ? "" : summary(record, doc);
}
