// Every feature type the page knows, one record each: its tag, its title, what it
// produces, its inputs definition and the summary that op titles show. The
// catalogue, the schema's inputs definitions and the title tables all derive from
// these records, so a type is added or changed here alone. Types whose inputs no
// dialog of the page builds carry only their tag.

import {
  anyJson,
  bool,
  type Defs,
  expr,
  inputsDefName,
  int,
  list,
  nullable,
  num,
  oneOfText,
  record,
  ref,
  refId,
  type SchemaNode,
  str,
  tagged,
  variant,
  vec,
} from "../build";
import { featureName, text } from "../docNames";
import { asList, asRecord, isRecord } from "../json";
import type { DocumentLike } from "../types";

export type Produces = "body" | "curve" | "axis" | "plane" | "point" | "csys" | "sketch" | "mesh" | "field";

export type FeatureSummary = (
  inputs: Record<string, unknown>,
  doc: DocumentLike | null | undefined,
) => string;

export type FeatureTypeRecord = {
  /** The tag of the feature's inputs, their "type". */
  type: string;
  /** The catalogue's display title. */
  title: string;
  /** What the feature makes; the browser groups features by it. */
  produces: readonly Produces[];
  /** Op titles and change lists call the type by its title; other types show their key. */
  named?: true;
  /** The inputs record's properties after its tag, in the order forms show them. */
  inputs?: Record<string, SchemaNode>;
  /** The properties that must be present; all of `inputs` when left out. */
  required?: readonly string[];
  /** The short summary inside a feature op's title; empty for types without one. */
  summary?: FeatureSummary;
  /** The type's icon in the icon map, once the page has one. */
  icon?: string;
};

export const DEFAULT_OPERATION = "new";
export const DEFAULT_REVOLVE_EXTENT = "full";
export const FULL_TURN = "360 deg";
export const COSMETIC = "cosmetic";

const OPERATIONS = ["new", "join", "cut", "intersect"] as const;

const plane = (extra: SchemaNode = {}) =>
  tagged(
    "kind",
    { standard: "StandardPlaneRef", feature: "FeaturePlaneRef", face: "FacePlaneRef" },
    {
      default: { kind: "standard", plane: "XY" },
      ...extra,
    },
  );
const axis = (extra: SchemaNode = {}) =>
  tagged(
    "kind",
    { standard: "StandardAxisRef", feature: "FeatureAxisRef", edge: "EdgeAxisRef" },
    {
      default: { kind: "standard", axis: "Z" },
      ...extra,
    },
  );
const operation = () => oneOfText(OPERATIONS, { default: DEFAULT_OPERATION });
const profiles = () => list(ref("ProfileRef"), { minItems: 1, "x-kelda-pick": ["profile"] });
const topoList = (pick: string[], minItems = 1) => list(ref("TopoRef"), { minItems, "x-kelda-pick": pick });
const topo = (pick: string[], extra: SchemaNode = {}) => ref("TopoRef", { "x-kelda-pick": pick, ...extra });
const patternObjects = () => list(refId("feature"), { minItems: 1, "x-kelda-pick": ["feature"] });
/** Instances the user removed by clicking their markers in the preview. */
const skip = () => list(int({ minimum: 0 }), { default: [], "x-kelda-hidden": true });
const sheetRule = () => ref("SheetRule");
const file = () => ref("BlobRef");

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
  { type: "boss", title: "Boss", produces: ["body"] },
  { type: "boundary_fill", title: "Boundary Fill", produces: ["body"] },
  {
    type: "canvas",
    title: "Canvas",
    produces: [],
    inputs: {
      plane: plane({ default: { kind: "standard", plane: "XZ" }, "x-kelda-pick": ["plane"] }),
      image: nullable(file()),
      pixel_size: vec(2, { "x-kelda-hidden": true }),
      anchor: vec(2, { "x-kelda-hidden": true }),
      position: vec(2, { default: [0, 0] }),
      scale: num({ exclusiveMinimum: 0, default: 0.1, description: "mm per pixel" }),
      rotation: expr("angle", { default: "0 deg" }),
      flip: bool({ default: false }),
      opacity: num({ minimum: 0, maximum: 1, default: 0.5 }),
      calibration: nullable(ref("CanvasCalibration")),
    },
    required: ["plane"],
  },
  {
    type: "chamfer",
    title: "Chamfer",
    produces: ["body"],
    named: true,
    inputs: {
      edges: topoList(["edge"]),
      kind: oneOfText(["equal_distance", "two_distances", "distance_angle"], { default: "equal_distance" }),
      distance: expr("length", { default: "1 mm" }),
      distance2: expr("length", {
        default: "1 mm",
        "x-kelda-hide-when": { kind: ["equal_distance", "distance_angle"] },
      }),
      angle: expr("angle", {
        default: "45 deg",
        "x-kelda-hide-when": { kind: ["equal_distance", "two_distances"] },
      }),
    },
    required: ["edges", "kind", "distance"],
    summary: (inputs) => text(inputs.kind).replace("_", " ") + ", " + edgeCount(inputs),
  },
  { type: "coil", title: "Coil", produces: ["body"] },
  { type: "combine", title: "Combine", produces: ["body"] },
  { type: "compression_spring", title: "Compression Spring", produces: ["body"] },
  {
    type: "connection_point",
    title: "Connection Point",
    produces: ["point"],
    inputs: {
      anchor: topo(["point"]),
      route_type: oneOfText(["any", "pipe", "tube", "hose", "cable", "harness", "busbar", "duct"], {
        default: "any",
      }),
      size: nullable(str()),
    },
    required: ["anchor"],
  },
  { type: "construction_axis", title: "Axis", produces: ["axis"] },
  {
    type: "construction_csys",
    title: "Coordinate System",
    produces: ["csys", "plane", "point"],
    named: true,
  },
  { type: "construction_curve", title: "Curve", produces: ["curve"] },
  { type: "construction_plane", title: "Plane", produces: ["plane"], named: true },
  { type: "construction_point", title: "Point", produces: ["point"] },
  { type: "corner_bracket", title: "Corner Bracket", produces: ["body"] },
  { type: "delete_body", title: "Delete Body", produces: ["body"], inputs: { bodies: topoList(["body"]) } },
  { type: "delete_face", title: "Delete Face", produces: ["body"] },
  { type: "derive", title: "Derive", produces: ["body"] },
  { type: "draft", title: "Draft", produces: ["body"] },
  { type: "emboss", title: "Emboss", produces: ["body"] },
  { type: "extend", title: "Extend", produces: ["body"] },
  {
    type: "extrude",
    title: "Extrude",
    produces: ["body"],
    named: true,
    inputs: {
      profiles: profiles(),
      operation: operation(),
      extent: tagged(
        "kind",
        {
          distance: "ExtrudeDistanceExtent",
          symmetric: "ExtrudeSymmetricExtent",
          two_sides: "ExtrudeTwoSidesExtent",
          to_object: "ExtrudeToObjectExtent",
        },
        { default: { kind: "distance", distance: "10 mm" } },
      ),
    },
    required: ["profiles", "extent"],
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
    inputs: { faces: topoList(["face"]), operation: operation() },
    required: ["faces"],
  },
  { type: "field_surface", title: "Field Surface", produces: ["body"] },
  {
    type: "fillet",
    title: "Fillet",
    produces: ["body"],
    named: true,
    inputs: { edges: topoList(["edge"]), radius: expr("length", { default: "1 mm" }) },
    summary: (inputs) => "r = " + text(inputs.radius) + ", " + edgeCount(inputs),
  },
  {
    type: "form",
    title: "Form",
    produces: ["body"],
    inputs: {
      // The start shape exists only while the feature is being created.
      primitive: nullable(anyJson(), { "x-kelda-hidden": true }),
      cage: ref("FormCage", { "x-kelda-hidden": true }),
      edits: list(anyJson(), { default: [], "x-kelda-hidden": true }),
      loft: nullable(anyJson(), { "x-kelda-hidden": true }),
      symmetry: oneOfText(["none", "x", "y", "z"], { default: "none" }),
      levels: int({ minimum: 1, maximum: 4, default: 2 }),
    },
    required: [],
  },
  { type: "frame", title: "Frame", produces: ["body"] },
  {
    type: "freeform",
    title: "Freeform",
    produces: ["body"],
    inputs: {
      cage: ref("FreeformCage", { "x-kelda-hidden": true }),
      file: nullable(file()),
      fit: ref("FreeformFit", { default: { crease_angle: 30 } }),
      source: anyJson({ default: null, "x-kelda-hidden": true }),
      interfaces: anyJson({ default: null, "x-kelda-hidden": true }),
      reference: anyJson({ default: null, "x-kelda-hidden": true }),
    },
    required: [],
  },
  { type: "groove", title: "Groove", produces: ["body"] },
  { type: "half_space", title: "Half-Space", produces: ["body"] },
  {
    type: "hole",
    title: "Hole",
    produces: ["body"],
    inputs: {
      points: topoList(["point"]),
      shape: tagged(
        "kind",
        { simple: "SimpleHoleShape", standard: "StandardHoleShape" },
        {
          default: { kind: "simple", diameter: "5 mm", depth: "10 mm" },
        },
      ),
    },
  },
  {
    type: "implicit_surface",
    title: "Implicit Surface",
    produces: ["body", "field"],
    inputs: {
      equation: expr("scalar", { "x-kelda-expr-variables": ["x", "y", "z"], "x-kelda-expr-implicit": true }),
    },
  },
  // Imports are made by the backend's exchange; the page reads only a mesh import's file.
  {
    type: "import_iges",
    title: "Import IGES",
    produces: ["body"],
    named: true,
    inputs: { file: file() },
    required: [],
  },
  {
    type: "import_mesh",
    title: "Import Mesh",
    produces: ["mesh"],
    named: true,
    inputs: {
      file: file(),
      format: nullable(str()),
      unit: oneOfText(["mm", "cm", "m", "in"], { default: "mm" }),
    },
    required: ["file"],
  },
  {
    type: "import_step",
    title: "Import STEP",
    produces: ["body"],
    named: true,
    inputs: { file: file() },
    required: [],
  },
  { type: "keyway", title: "Keyway", produces: ["body"] },
  { type: "lattice", title: "Lattice", produces: ["body"] },
  { type: "lip_groove", title: "Lip / Groove", produces: ["body"] },
  { type: "loft", title: "Loft", produces: ["body"] },
  {
    type: "mesh_to_brep",
    title: "Mesh to B-rep",
    produces: ["body"],
    inputs: {
      file: file(),
      format: nullable(str()),
      unit: oneOfText(["mm", "cm", "m", "in"], { default: "mm" }),
    },
    required: ["file"],
  },
  {
    type: "mirror",
    title: "Mirror",
    produces: ["body"],
    named: true,
    inputs: { objects: patternObjects(), plane: plane({ "x-kelda-pick": ["plane"] }) },
  },
  { type: "move_body", title: "Move/Copy", produces: ["body"] },
  { type: "move_face", title: "Move Face", produces: ["body"] },
  { type: "offset_face", title: "Offset Face", produces: ["body"] },
  { type: "offset_surface", title: "Offset Surface", produces: ["body"] },
  { type: "patch", title: "Patch", produces: ["body"] },
  {
    type: "pattern_circular",
    title: "Circular Pattern",
    produces: ["body"],
    named: true,
    inputs: {
      objects: patternObjects(),
      axis: axis({ "x-kelda-pick": ["axis"] }),
      count: expr("count", { default: "4" }),
      angle: expr("angle", { default: "360 deg" }),
      skip: skip(),
    },
    required: ["objects", "axis", "count"],
    summary: (inputs) => text(inputs.count) + " × " + text(inputs.angle ?? FULL_TURN),
  },
  {
    type: "pattern_path",
    title: "Path Pattern",
    produces: ["body"],
    named: true,
    inputs: {
      objects: patternObjects(),
      path: topoList(["path"]),
      count: expr("count", { default: "3" }),
      spacing: expr("length", { default: "10 mm" }),
      skip: skip(),
    },
    required: ["objects", "path", "count", "spacing"],
    summary: (inputs) => text(inputs.count) + " × " + text(inputs.spacing) + " along the path",
  },
  {
    type: "pattern_rectangular",
    title: "Rectangular Pattern",
    produces: ["body"],
    named: true,
    inputs: {
      objects: patternObjects(),
      directions: list(ref("PatternDirection"), { minItems: 1, maxItems: 2 }),
      skip: skip(),
    },
    required: ["objects", "directions"],
    summary: (inputs) => {
      const first = asRecord(asList(inputs.directions)[0]);
      return text(first.count) + " × " + text(first.spacing);
    },
  },
  {
    type: "pattern_sketch",
    title: "Sketch Point Pattern",
    produces: ["body"],
    named: true,
    inputs: { objects: patternObjects(), points: topoList(["sketch_point"]), skip: skip() },
    required: ["objects", "points"],
    summary: (inputs) => "at " + asList(inputs.points).length + " point(s)",
  },
  { type: "plastic_rule", title: "Plastic Rule", produces: ["body"] },
  {
    type: "plugin",
    title: "Plugin feature",
    produces: ["body"],
    inputs: {
      params: list(anyJson(), { default: [] }),
      placement: plane({ "x-kelda-pick": ["plane"] }),
      operation: operation(),
    },
    required: [],
  },
  { type: "press_pull", title: "Press Pull", produces: ["body"] },
  { type: "profile", title: "Profile", produces: ["body"] },
  { type: "reference_surface", title: "Reference Surface", produces: ["body"] },
  { type: "replace_face", title: "Replace Face", produces: ["body"] },
  { type: "rest", title: "Rest", produces: ["body"] },
  { type: "reverse_normal", title: "Reverse Normal", produces: ["body"] },
  {
    type: "revolve",
    title: "Revolve",
    produces: ["body"],
    named: true,
    inputs: {
      profiles: profiles(),
      axis: axis({ "x-kelda-pick": ["axis"] }),
      extent: tagged(
        "kind",
        { full: "RevolveFullExtent", angle: "RevolveAngleExtent" },
        { default: { kind: "full" } },
      ),
      operation: operation(),
    },
    required: ["profiles", "axis"],
    summary: (inputs) =>
      text(asRecord(inputs.extent).kind ?? DEFAULT_REVOLVE_EXTENT) +
      " " +
      text(inputs.operation ?? DEFAULT_OPERATION),
  },
  { type: "rib", title: "Rib", produces: ["body"] },
  { type: "roller_chain", title: "Roller Chain", produces: ["body"] },
  { type: "rule_draft", title: "Rule Draft", produces: ["body"] },
  { type: "rule_fillet", title: "Rule Fillet", produces: ["body"] },
  { type: "ruled_surface", title: "Ruled Surface", produces: ["body"] },
  { type: "scale_body", title: "Scale", produces: ["body"] },
  { type: "shaft_coupling", title: "Shaft Coupling", produces: ["body"] },
  { type: "sheet_bend", title: "Bend", produces: ["body"] },
  {
    type: "sheet_contour_flange",
    title: "Contour Flange",
    produces: ["body"],
    inputs: { profiles: profiles(), rule: sheetRule() },
  },
  {
    type: "sheet_convert",
    title: "Convert to Sheet Metal",
    produces: ["body"],
    inputs: { face: topo(["face"]), rule: sheetRule() },
  },
  { type: "sheet_corner_relief", title: "Corner Relief", produces: ["body"] },
  {
    type: "sheet_face",
    title: "Sheet Face",
    produces: ["body"],
    inputs: { profiles: profiles(), rule: sheetRule() },
  },
  { type: "sheet_flange", title: "Flange", produces: ["body"] },
  { type: "sheet_hem", title: "Hem", produces: ["body"] },
  { type: "sheet_refold", title: "Refold", produces: ["body"] },
  { type: "sheet_unfold", title: "Unfold", produces: ["body"], inputs: { face: topo(["face"]) } },
  { type: "shell", title: "Shell", produces: ["body"] },
  {
    type: "sketch",
    title: "Sketch",
    produces: ["sketch"],
    named: true,
    inputs: { plane: plane({ "x-kelda-pick": ["plane"] }) },
    summary: (inputs) => {
      const plane = asRecord(inputs.plane);
      return "on " + (plane.kind === "standard" ? text(plane.plane) : text(plane.kind));
    },
  },
  {
    type: "sketch3d",
    title: "3D Sketch",
    produces: ["curve"],
    inputs: {
      points: list(ref("Sketch3dPoint"), { default: [] }),
      curves: list(tagged("type", { line: "Sketch3dLine", arc: "Sketch3dArc", spline: "Sketch3dSpline" }), {
        default: [],
      }),
      constraints: list(
        tagged("type", {
          coincident: "Sketch3dCoincident",
          distance: "Sketch3dDistance",
          fix: "Sketch3dFix",
          on_surface: "Sketch3dOnSurface",
          parallel_axis: "Sketch3dParallelAxis",
          parallel_plane: "Sketch3dParallelPlane",
          tangent: "Sketch3dTangent",
          angle: "Sketch3dAngle",
          on_curve: "Sketch3dOnCurve",
        }),
        { default: [] },
      ),
      // Only previews of a point drag carry it; it is never stored.
      drag: nullable(ref("Sketch3dDrag"), { "x-kelda-hidden": true }),
    },
    required: [],
  },
  { type: "slot_nut", title: "Slot Nut", produces: ["body"] },
  { type: "snap_fit", title: "Snap Fit", produces: ["body"] },
  { type: "split_body", title: "Split Body", produces: ["body"] },
  {
    type: "split_face",
    title: "Split Face",
    produces: ["body"],
    inputs: {
      faces: topoList(["face"]),
      tool: tagged(
        "kind",
        { plane: "SplitPlaneTool", field: "SplitFieldTool" },
        { default: { kind: "plane", plane: { kind: "standard", plane: "XY" } } },
      ),
    },
  },
  { type: "sprocket", title: "Sprocket", produces: ["body"] },
  { type: "spur_gear", title: "Spur Gear", produces: ["body"] },
  {
    type: "standard_part",
    title: "Standard Part",
    produces: ["body"],
    named: true,
    inputs: {
      part: record(
        {
          family: str({ minLength: 1 }),
          size: str({ minLength: 1 }),
          grade: nullable(str()),
          length: nullable(expr("length")),
        },
        { required: ["family", "size"] },
      ),
      lod: str({ default: "cosmetic" }),
    },
    required: ["part"],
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
  { type: "stepper_motor", title: "Stepper Motor", produces: ["body"] },
  { type: "stitch", title: "Stitch", produces: ["body"] },
  { type: "surface_fillet", title: "Surface Fillet", produces: ["body"] },
  { type: "surface_loft", title: "Surface Loft", produces: ["body"] },
  { type: "surface_sweep", title: "Surface Sweep", produces: ["body"] },
  { type: "surface_to_solid", title: "Surface to Solid", produces: ["body"] },
  { type: "sweep", title: "Sweep", produces: ["body"] },
  {
    type: "thicken",
    title: "Thicken",
    produces: ["body"],
    inputs: { faces: topoList(["face"]), operation: operation() },
    required: ["faces"],
  },
  { type: "thread", title: "Thread", produces: ["body"] },
  { type: "timing_belt", title: "Timing Belt", produces: ["body"] },
  { type: "timing_pulley", title: "Timing Pulley", produces: ["body"] },
  { type: "trim", title: "Trim", produces: ["body"] },
  { type: "unstitch", title: "Unstitch", produces: ["body"] },
  { type: "untrim", title: "Untrim", produces: ["body"] },
  { type: "web", title: "Web", produces: ["body"] },
];

/** Records the inputs above are made of. */
const INPUT_RECORDS: Defs = {
  ExtrudeDistanceExtent: variant(
    "kind",
    "distance",
    { distance: expr("length", { default: "10 mm" }) },
    { required: ["distance"] },
  ),
  ExtrudeSymmetricExtent: variant(
    "kind",
    "symmetric",
    { distance: expr("length", { default: "10 mm" }) },
    { required: ["distance"] },
  ),
  ExtrudeTwoSidesExtent: variant(
    "kind",
    "two_sides",
    { side1: expr("length", { default: "10 mm" }), side2: expr("length", { default: "10 mm" }) },
    { required: ["side1", "side2"] },
  ),
  ExtrudeToObjectExtent: variant(
    "kind",
    "to_object",
    { target: topo(["face", "body"]) },
    { required: ["target"] },
  ),
  RevolveFullExtent: variant("kind", "full", {}),
  RevolveAngleExtent: variant(
    "kind",
    "angle",
    { angle: expr("angle", { default: "90 deg" }) },
    { required: ["angle"] },
  ),

  PatternDirection: record(
    {
      direction: axis({ "x-kelda-pick": ["axis"] }),
      count: expr("count", { default: "3" }),
      spacing: expr("length", { default: "10 mm" }),
    },
    { required: ["direction", "count", "spacing"] },
  ),

  CanvasCalibration: record(
    { a: vec(2), b: vec(2), distance: expr("length") },
    { required: ["a", "b", "distance"] },
  ),

  Sketch3dPoint: record(
    { id: str(), x: num({ default: 0 }), y: num({ default: 0 }), z: num({ default: 0 }) },
    { required: ["id"] },
  ),
  Sketch3dLine: variant(
    "type",
    "line",
    { id: str(), start: refId("sketch3d_point"), end: refId("sketch3d_point") },
    {
      required: ["id", "start", "end"],
    },
  ),
  Sketch3dArc: variant(
    "type",
    "arc",
    { id: str(), start: refId("sketch3d_point"), via: refId("sketch3d_point"), end: refId("sketch3d_point") },
    { required: ["id", "start", "via", "end"] },
  ),
  Sketch3dSpline: variant(
    "type",
    "spline",
    { id: str(), points: list(refId("sketch3d_point"), { minItems: 2 }), closed: bool({ default: false }) },
    { required: ["id", "points"] },
  ),
  Sketch3dCoincident: variant(
    "type",
    "coincident",
    { id: str(), a: refId("sketch3d_point"), b: refId("sketch3d_point") },
    {
      required: ["id", "a", "b"],
    },
  ),
  Sketch3dDistance: variant(
    "type",
    "distance",
    { id: str(), a: refId("sketch3d_point"), b: refId("sketch3d_point"), value: expr("length") },
    { required: ["id", "a", "b", "value"] },
  ),
  Sketch3dFix: variant(
    "type",
    "fix",
    { id: str(), point: refId("sketch3d_point"), to: nullable(vec(3)) },
    {
      required: ["id", "point"],
    },
  ),
  Sketch3dOnSurface: variant(
    "type",
    "on_surface",
    {
      id: str(),
      point: refId("sketch3d_point"),
      surface: record(
        {
          kind: { type: "string", const: "face", default: "face" },
          face: topo(["face"], { "x-kelda-pick-point": "position" }),
          position: nullable(vec(3)),
        },
        { required: ["kind", "face"] },
      ),
    },
    { required: ["id", "point", "surface"] },
  ),
  Sketch3dParallelAxis: variant(
    "type",
    "parallel_axis",
    { id: str(), line: refId("sketch3d_line"), axis: axis({ "x-kelda-pick": ["axis"] }) },
    {
      required: ["id", "line", "axis"],
    },
  ),
  Sketch3dParallelPlane: variant(
    "type",
    "parallel_plane",
    { id: str(), line: refId("sketch3d_line"), plane: plane({ "x-kelda-pick": ["plane"] }) },
    {
      required: ["id", "line", "plane"],
    },
  ),
  Sketch3dTangent: variant(
    "type",
    "tangent",
    { id: str(), a: refId("sketch3d_curve"), b: refId("sketch3d_curve") },
    {
      required: ["id", "a", "b"],
    },
  ),
  Sketch3dAngle: variant(
    "type",
    "angle",
    { id: str(), a: refId("sketch3d_line"), b: refId("sketch3d_line"), value: expr("angle") },
    { required: ["id", "a", "b", "value"] },
  ),
  Sketch3dOnCurve: variant(
    "type",
    "on_curve",
    { id: str(), point: refId("sketch3d_point"), curve: topo(["path"]) },
    {
      required: ["id", "point", "curve"],
    },
  ),
  Sketch3dDrag: record({ point: refId("sketch3d_point"), to: vec(3) }, { required: ["point", "to"] }),

  FormCage: record({
    vertices: list(vec(3), { default: [] }),
    faces: list(list(int({ minimum: 0 })), { default: [] }),
    creases: list(list(int({ minimum: 0 }), { minItems: 2, maxItems: 2 }), { default: [] }),
  }),
  FreeformCage: record({
    vertices: list(vec(3), { default: [] }),
    quads: list(list(int({ minimum: 0 }), { minItems: 4, maxItems: 4 }), { default: [] }),
    creases: list(vec(3), { default: [] }),
  }),
  FreeformFit: record({
    tolerance: nullable(num({ exclusiveMinimum: 0 })),
    patch_size: nullable(num({ exclusiveMinimum: 0 })),
    crease_angle: num({ minimum: 0, maximum: 180, default: 30 }),
  }),

  SheetRule: record(
    {
      thickness: expr("length", { default: "1 mm" }),
      bend_radius: expr("length", { default: "1 mm" }),
      k_factor: tagged(
        "kind",
        {
          material: "MaterialKFactor",
          value: "ValueKFactor",
          din6935: "Din6935KFactor",
          table: "TableKFactor",
        },
        { default: { kind: "material" } },
      ),
    },
    { required: ["thickness", "bend_radius"] },
  ),
  MaterialKFactor: variant("kind", "material", {}),
  ValueKFactor: variant("kind", "value", { k: expr("scalar", { default: "0.44" }) }, { required: ["k"] }),
  Din6935KFactor: variant("kind", "din6935", {}),
  TableKFactor: variant(
    "kind",
    "table",
    { material: oneOfText(["steel", "aluminium", "stainless"], { default: "steel" }) },
    { required: ["material"] },
  ),

  SplitPlaneTool: variant(
    "kind",
    "plane",
    { plane: plane({ "x-kelda-pick": ["plane"] }) },
    { required: ["plane"] },
  ),
  SplitFieldTool: variant("kind", "field", { source: nullable(ref("FieldSplitSource")) }),
  FieldSplitSource: record(
    {
      study_id: str(),
      job_id: nullable(str()),
      field: str(),
      component: nullable(int({ minimum: 0 })),
      level: num(),
      unit: str({ default: "" }),
      smoothing: int({ minimum: 0, default: 0 }),
    },
    { required: ["study_id", "field", "level"], extra: { "x-kelda-hidden": true } },
  ),

  SimpleHoleShape: variant(
    "kind",
    "simple",
    { diameter: expr("length", { default: "5 mm" }), depth: nullable(expr("length")) },
    { required: ["diameter"] },
  ),
  StandardHoleShape: variant(
    "kind",
    "standard",
    {
      system: oneOfText(["iso_metric", "unified"], { default: "iso_metric" }),
      size: str({ minLength: 1 }),
      fit: oneOfText(["tapped", "clearance"], { default: "clearance" }),
      tolerance_class: nullable(str(), { "x-kelda-hide-when": { fit: ["clearance"] } }),
      series: str({ default: "medium", "x-kelda-hide-when": { fit: ["tapped"] } }),
      head: str({ default: "none", "x-kelda-hide-when": { fit: ["tapped"] } }),
      depth: nullable(expr("length")),
    },
    { required: ["system", "size", "fit"] },
  ),
};

const RECORDS_BY_TYPE: ReadonlyMap<string, FeatureTypeRecord> = new Map(
  FEATURE_TYPE_RECORDS.map((r) => [r.type, r]),
);

export function featureTypeRecord(type: string): FeatureTypeRecord | undefined {
  return RECORDS_BY_TYPE.get(type);
}

/** A feature's inputs: the union of every type's inputs record, tagged by "type". */
export function featureInputsUnion(): SchemaNode {
  return tagged(
    "type",
    Object.fromEntries(FEATURE_TYPE_RECORDS.map((r) => [r.type, inputsDefName(r.type)])),
    {
      title: "Inputs",
    },
  );
}

export const featureDefs: Defs = {
  ...INPUT_RECORDS,
  ...Object.fromEntries(
    FEATURE_TYPE_RECORDS.map((r) => {
      const inputs = r.inputs ?? {};
      const required = r.required ?? Object.keys(inputs);
      return [inputsDefName(r.type), variant("type", r.type, inputs, { required })];
    }),
  ),
};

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
