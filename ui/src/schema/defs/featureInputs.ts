// Each feature type's inputs record: its properties after the "type" tag, in the order forms
// show them, and those that must be present (all of them when left out), with the records they
// are made of. The schema's inputs definitions derive from these and the type records in
// features.ts; they load with the schema, apart from the records the first screen reads.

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
import { DEFAULT_OPERATION, FEATURE_TYPE_RECORDS } from "./features";

export type FeatureInputs = {
  /** The inputs record's properties after its tag, in the order forms show them. */
  inputs: Record<string, SchemaNode>;
  /** The properties that must be present; all of `inputs` when left out. */
  required?: readonly string[];
};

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

/** The inputs of the types whose inputs a dialog of the page builds, by type. */
export const FEATURE_INPUTS: Readonly<Record<string, FeatureInputs>> = {
  canvas: {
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
  chamfer: {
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
  },
  connection_point: {
    inputs: {
      anchor: topo(["point"]),
      route_type: oneOfText(["any", "pipe", "tube", "hose", "cable", "harness", "busbar", "duct"], {
        default: "any",
      }),
      size: nullable(str()),
    },
    required: ["anchor"],
  },
  delete_body: { inputs: { bodies: topoList(["body"]) } },
  extrude: {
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
  },
  face_extrude: { inputs: { faces: topoList(["face"]), operation: operation() }, required: ["faces"] },
  fillet: { inputs: { edges: topoList(["edge"]), radius: expr("length", { default: "1 mm" }) } },
  form: {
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
  freeform: {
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
  hole: {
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
  implicit_surface: {
    inputs: {
      equation: expr("scalar", { "x-kelda-expr-variables": ["x", "y", "z"], "x-kelda-expr-implicit": true }),
    },
  },
  import_iges: { inputs: { file: file() }, required: [] },
  import_mesh: {
    inputs: {
      file: file(),
      format: nullable(str()),
      unit: oneOfText(["mm", "cm", "m", "in"], { default: "mm" }),
    },
    required: ["file"],
  },
  import_step: { inputs: { file: file() }, required: [] },
  mesh_to_brep: {
    inputs: {
      file: file(),
      format: nullable(str()),
      unit: oneOfText(["mm", "cm", "m", "in"], { default: "mm" }),
    },
    required: ["file"],
  },
  mirror: { inputs: { objects: patternObjects(), plane: plane({ "x-kelda-pick": ["plane"] }) } },
  pattern_circular: {
    inputs: {
      objects: patternObjects(),
      axis: axis({ "x-kelda-pick": ["axis"] }),
      count: expr("count", { default: "4" }),
      angle: expr("angle", { default: "360 deg" }),
      skip: skip(),
    },
    required: ["objects", "axis", "count"],
  },
  pattern_path: {
    inputs: {
      objects: patternObjects(),
      path: topoList(["path"]),
      count: expr("count", { default: "3" }),
      spacing: expr("length", { default: "10 mm" }),
      skip: skip(),
    },
    required: ["objects", "path", "count", "spacing"],
  },
  pattern_rectangular: {
    inputs: {
      objects: patternObjects(),
      directions: list(ref("PatternDirection"), { minItems: 1, maxItems: 2 }),
      skip: skip(),
    },
    required: ["objects", "directions"],
  },
  pattern_sketch: {
    inputs: { objects: patternObjects(), points: topoList(["sketch_point"]), skip: skip() },
    required: ["objects", "points"],
  },
  plugin: {
    inputs: {
      params: list(anyJson(), { default: [] }),
      placement: plane({ "x-kelda-pick": ["plane"] }),
      operation: operation(),
    },
    required: [],
  },
  revolve: {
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
  },
  sheet_contour_flange: { inputs: { profiles: profiles(), rule: sheetRule() } },
  sheet_convert: { inputs: { face: topo(["face"]), rule: sheetRule() } },
  sheet_face: { inputs: { profiles: profiles(), rule: sheetRule() } },
  sheet_unfold: { inputs: { face: topo(["face"]) } },
  sketch: { inputs: { plane: plane({ "x-kelda-pick": ["plane"] }) } },
  sketch3d: {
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
  split_face: {
    inputs: {
      faces: topoList(["face"]),
      tool: tagged(
        "kind",
        { plane: "SplitPlaneTool", field: "SplitFieldTool" },
        { default: { kind: "plane", plane: { kind: "standard", plane: "XY" } } },
      ),
    },
  },
  standard_part: {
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
  },
  thicken: { inputs: { faces: topoList(["face"]), operation: operation() }, required: ["faces"] },
};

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
      const inputs = FEATURE_INPUTS[r.type]?.inputs ?? {};
      const required = FEATURE_INPUTS[r.type]?.required ?? Object.keys(inputs);
      return [inputsDefName(r.type), variant("type", r.type, inputs, { required })];
    }),
  ),
};
