// The public contract records: the document, its features and sketches,
// parameters, apply results, errors, history entries and branches.

import {
  anyJson,
  bool,
  constTag,
  type Defs,
  int,
  list,
  nullable,
  num,
  oneOfText,
  record,
  ref,
  refId,
  str,
  tagged,
  variant,
} from "../build";
import { featureInputsUnion } from "./featureInputs";

export const ERROR_CODES = [
  "invalid_input",
  "not_found",
  "duplicate_id",
  "duplicate_name",
  "invalid_name",
  "expr_syntax",
  "unknown_reference",
  "unit_mismatch",
  "cycle",
  "domain",
  "in_use",
  "type_mismatch",
  "order_violation",
  "invalid_value",
  "conflict",
  "nothing_to_undo",
  "nothing_to_redo",
  "branch",
] as const;

export const FEATURE_STATES = [
  "pending",
  "ok",
  "error",
  "suppressed",
  "upstream_suppressed",
  "upstream_error",
] as const;

export const FEATURE_ERROR_CODES = ["invalid_input", "geometry_failed", "upstream"] as const;

export const PROBLEM_REASONS = [
  "radius_too_large",
  "blend_failed",
  "corner_failed",
  "setback_failed",
  "draft_failed",
  "offset_failed",
  "not_removable",
  "not_planar",
  "no_intersection",
  "invalid_result",
] as const;

export const ANCHOR_STATES = ["ok", "pending", "moved", "lost"] as const;

export const SOURCE_KINDS = ["SPEC", "DRAWING", "RENDER", "PHOTO", "STD", "EST"] as const;

export const SOLVE_STATES = [
  "unsolved",
  "fully_constrained",
  "under_constrained",
  "over_constrained",
  "failed",
] as const;

export const TOPO_KINDS = ["body", "face", "edge", "vertex", "sketch_entity", "sketch_region"] as const;

export const PARAMETER_UNITS = ["", "mm", "cm", "m", "in", "deg", "rad"] as const;

const idList = () => list(str(), { default: [] });

// ---- sketch entities, constraints and dimensions -------------------------------

const ENTITY_FIELDS: Record<string, [Record<string, object>, string[]]> = {
  point: [{ x: num(), y: num() }, ["x", "y"]],
  line: [{ start: sketchPoint(), end: sketchPoint() }, ["start", "end"]],
  circle: [{ center: sketchPoint(), radius: num({ exclusiveMinimum: 0 }) }, ["center", "radius"]],
  arc: [{ center: sketchPoint(), start: sketchPoint(), end: sketchPoint() }, ["center", "start", "end"]],
  ellipse: [
    {
      center: sketchPoint(),
      major_radius: num({ exclusiveMinimum: 0 }),
      minor_radius: num({ exclusiveMinimum: 0 }),
      rotation: num({ default: 0 }),
    },
    ["center", "major_radius", "minor_radius"],
  ],
  elliptical_arc: [
    {
      center: sketchPoint(),
      start: sketchPoint(),
      end: sketchPoint(),
      major_radius: num({ exclusiveMinimum: 0 }),
      minor_radius: num({ exclusiveMinimum: 0 }),
      rotation: num({ default: 0 }),
    },
    ["center", "start", "end", "major_radius", "minor_radius"],
  ],
  conic: [
    {
      start: sketchPoint(),
      apex: sketchPoint(),
      end: sketchPoint(),
      rho: num({ exclusiveMinimum: 0, exclusiveMaximum: 1, default: 0.5 }),
    },
    ["start", "apex", "end"],
  ],
  spline: [
    {
      control_points: list(sketchPoint(), { minItems: 2 }),
      degree: int({ minimum: 1, maximum: 9, default: 3 }),
      closed: bool({ default: false }),
      weights: nullable(list(num())),
    },
    ["control_points"],
  ],
  text: [
    {
      text: str(),
      size: { type: "string", "x-kelda-expr": "length" },
      angle: { type: "string", "x-kelda-expr": "angle", default: "0 deg" },
      position: sketchPoint(),
      path: nullable(refId("sketch_entity")),
      reverse: bool({ default: false }),
      font: nullable(str()),
    },
    ["text", "size", "position"],
  ],
};

const CONSTRAINT_FIELDS: Record<string, [Record<string, object>, string[]]> = {
  coincident: [{ a: entityRef(), b: entityRef() }, ["a", "b"]],
  horizontal: [{ a: entityRef(), b: nullable(entityRef()) }, ["a"]],
  vertical: [{ a: entityRef(), b: nullable(entityRef()) }, ["a"]],
  parallel: [{ a: entityRef(), b: entityRef() }, ["a", "b"]],
  perpendicular: [{ a: entityRef(), b: entityRef() }, ["a", "b"]],
  collinear: [{ a: entityRef(), b: entityRef() }, ["a", "b"]],
  tangent: [{ a: entityRef(), b: entityRef(), at: nullable(entityRef()) }, ["a", "b"]],
  curvature: [{ a: entityRef(), b: entityRef(), at: nullable(entityRef()) }, ["a", "b"]],
  smooth: [{ a: entityRef(), b: entityRef(), at: nullable(entityRef()) }, ["a", "b"]],
  equal_curvature: [{ a: entityRef(), b: entityRef(), at: nullable(entityRef()) }, ["a", "b"]],
  equal: [{ a: entityRef(), b: entityRef() }, ["a", "b"]],
  concentric: [{ a: entityRef(), b: entityRef() }, ["a", "b"]],
  midpoint: [{ point: entityRef(), line: entityRef() }, ["point", "line"]],
  point_on_curve: [{ point: entityRef(), curve: entityRef() }, ["point", "curve"]],
  symmetric: [{ a: entityRef(), b: entityRef(), axis: entityRef() }, ["a", "b", "axis"]],
  fix: [{ entity: entityRef() }, ["entity"]],
};

const DIMENSION_FIELDS: Record<string, [Record<string, object>, string[]]> = {
  distance: [{ a: entityRef(), b: nullable(entityRef()) }, ["a"]],
  horizontal_distance: [{ a: entityRef(), b: nullable(entityRef()) }, ["a"]],
  vertical_distance: [{ a: entityRef(), b: nullable(entityRef()) }, ["a"]],
  angle: [{ a: entityRef(), b: entityRef() }, ["a", "b"]],
  radius: [{ curve: entityRef() }, ["curve"]],
  diameter: [{ curve: entityRef() }, ["curve"]],
  offset: [{ a: entityRef(), b: entityRef() }, ["a", "b"]],
};

function sketchPoint() {
  return refId("sketch_entity", { "x-kelda-entity-types": ["point"] });
}

function entityRef() {
  return refId("sketch_entity");
}

/** "elliptical_arc" -> "SketchEllipticalArc" + suffix. */
function defName(prefix: string, tag: string, suffix: string): string {
  return (
    prefix +
    tag
      .split("_")
      .map((w) => w[0].toUpperCase() + w.slice(1))
      .join("") +
    suffix
  );
}

export function sketchEntityUnion() {
  return tagged(
    "type",
    Object.fromEntries(Object.keys(ENTITY_FIELDS).map((t) => [t, defName("Sketch", t, "Entity")])),
  );
}

export function sketchConstraintUnion() {
  return tagged(
    "type",
    Object.fromEntries(Object.keys(CONSTRAINT_FIELDS).map((t) => [t, defName("", t, "Constraint")])),
  );
}

export function sketchDimensionUnion() {
  return tagged(
    "type",
    Object.fromEntries(Object.keys(DIMENSION_FIELDS).map((t) => [t, defName("", t, "Dimension")])),
  );
}

export const contractDefs: Defs = {
  JsonValue: {
    title: "JsonValue",
    description: "Any JSON value.",
    type: ["object", "array", "string", "number", "integer", "boolean", "null"],
  },

  ErrorCode: oneOfText(ERROR_CODES),
  FeatureState: oneOfText(FEATURE_STATES),
  FeatureErrorCode: oneOfText(FEATURE_ERROR_CODES),
  ProblemReason: oneOfText(PROBLEM_REASONS),
  AnchorState: oneOfText(ANCHOR_STATES),
  SourceKind: oneOfText(SOURCE_KINDS),

  Actor: record({ kind: oneOfText(["user", "agent", "system"]), id: str() }, { required: ["kind", "id"] }),

  Units: record({
    length: oneOfText(["mm", "cm", "m", "in"], { default: "mm" }),
    angle: oneOfText(["deg", "rad"], { default: "deg" }),
  }),

  BlobRef: record({ sha256: str(), filename: str(), size: int({ minimum: 0 }) }, { required: ["sha256"] }),

  OpError: record(
    {
      code: ref("ErrorCode"),
      message: str(),
      path: list({ type: ["string", "integer"] }, { default: [] }),
      target: nullable(list({ type: ["string", "integer"] })),
      details: anyJson({ default: null }),
    },
    { required: ["code", "message"] },
  ),

  // ---- references into the model -------------------------------------------

  Fingerprint: record(
    {
      centroid: nullable(list(num())),
      normal: nullable(list(num())),
      size: nullable(num()),
    },
    { extra: { "x-kelda-hidden": true } },
  ),

  TopoRef: record(
    {
      feature_id: refId("feature"),
      role: str(),
      kind: oneOfText(TOPO_KINDS),
      fingerprint: nullable(ref("Fingerprint"), { "x-kelda-hidden": true }),
      occurrence: nullable(str()),
    },
    { required: ["feature_id", "role", "kind"] },
  ),

  ProfileRef: record(
    {
      sketch_id: refId("sketch"),
      regions: list(str(), { default: [] }),
      fill: oneOfText(["even_odd", "all"], { default: "even_odd" }),
    },
    { required: ["sketch_id"] },
  ),

  StandardPlaneRef: variant(
    "kind",
    "standard",
    { plane: oneOfText(["XY", "XZ", "YZ"], { default: "XY" }) },
    { required: ["plane"] },
  ),
  FeaturePlaneRef: variant("kind", "feature", { feature_id: refId("plane") }, { required: ["feature_id"] }),
  FacePlaneRef: variant(
    "kind",
    "face",
    { face: ref("TopoRef"), reverse: bool({ default: false }) },
    { required: ["face"] },
  ),

  StandardAxisRef: variant(
    "kind",
    "standard",
    { axis: oneOfText(["X", "Y", "Z"], { default: "Z" }) },
    { required: ["axis"] },
  ),
  FeatureAxisRef: variant("kind", "feature", { feature_id: refId("axis") }, { required: ["feature_id"] }),
  EdgeAxisRef: variant(
    "kind",
    "edge",
    { edge: ref("TopoRef"), reverse: bool({ default: false }) },
    { required: ["edge"] },
  ),

  // ---- parameters -----------------------------------------------------------

  ParameterSource: record({ kind: ref("SourceKind"), text: str({ default: "" }) }, { required: ["kind"] }),

  Parameter: record(
    {
      name: str({ minLength: 1 }),
      expression: str({ minLength: 1 }),
      unit: oneOfText(PARAMETER_UNITS, { default: "mm" }),
      value: nullable(num()),
      component: nullable(str()),
      exposed: bool({ default: false }),
      min: nullable(str()),
      max: nullable(str()),
      step: nullable(num()),
      integer: bool({ default: false }),
      design_variable: bool({ default: false }),
      bounds_note: str({ default: "" }),
      min_value: nullable(num()),
      max_value: nullable(num()),
      source: nullable(ref("ParameterSource")),
      comment: str({ default: "" }),
    },
    { required: ["name", "expression"] },
  ),

  // ---- features -------------------------------------------------------------

  FeatureError: record(
    {
      code: ref("FeatureErrorCode"),
      message: str(),
      input_path: list({ type: ["string", "integer"] }, { default: [] }),
    },
    { required: ["code", "message"] },
  ),

  FeatureStatus: record({
    state: ref("FeatureState", { default: "pending" }),
    error: nullable(ref("FeatureError")),
    warnings: list(str(), { default: [] }),
  }),

  Feature: record(
    {
      id: str(),
      name: str(),
      inputs: featureInputsUnion(),
      created_by: ref("Actor"),
      suppressed: bool({ default: false }),
      status: ref("FeatureStatus", { default: { state: "pending" } }),
      material: nullable(str()),
      body_materials: { type: "object", additionalProperties: { type: "string" }, default: {} },
      body_names: { type: "object", additionalProperties: { type: "string" }, default: {} },
      visible: nullable(bool()),
      component: nullable(str()),
    },
    { required: ["id", "name", "inputs", "created_by"] },
  ),

  FeatureGroup: record(
    { id: str(), name: str(), feature_ids: idList(), collapsed: bool({ default: false }) },
    { required: ["id", "name"] },
  ),

  // ---- sketches -------------------------------------------------------------

  SolveStatus: record({
    state: oneOfText(SOLVE_STATES, { default: "unsolved" }),
    dof: nullable(int()),
    conflicting: idList(),
    redundant: idList(),
    ignored: { type: "object", additionalProperties: { type: "string" }, default: {} },
    message: str({ default: "" }),
    warnings: list(str(), { default: [] }),
  }),

  Sketch: record(
    {
      id: str(),
      entities: list(sketchEntityUnion(), { default: [] }),
      constraints: list(sketchConstraintUnion(), { default: [] }),
      dimensions: list(sketchDimensionUnion(), { default: [] }),
      solve: ref("SolveStatus", { default: { state: "unsolved" } }),
    },
    { required: ["id"] },
  ),

  // ---- components and configurations ------------------------------------------

  Component: record(
    {
      id: str(),
      name: str(),
      in_context: bool({ default: false }),
      rollback_index: nullable(int({ minimum: 0 })),
      bodies: idList(),
      features: idList(),
      source: nullable(ref("ComponentSource")),
      lightweight: bool({ default: false }),
      item_type: nullable(oneOfText(["auto", "make", "buy", "phantom", "reference"])),
      part_number: nullable(str()),
      raw_stock: nullable(str()),
      cost: nullable(str()),
    },
    { required: ["id", "name"] },
  ),

  ComponentSource: record({ path: str(), revision: nullable(int()) }, { required: ["path"] }),

  Transform: record(
    {
      kind: constTag("quat"),
      rotation: list(num(), { default: [1, 0, 0, 0] }),
      translation: list(num(), { default: [0, 0, 0] }),
    },
    { required: ["kind"] },
  ),

  Occurrence: record(
    {
      id: str(),
      component_id: str(),
      name: str(),
      parent_component: nullable(str()),
      parent_id: nullable(str()),
      transform: nullable(ref("Transform")),
      grounded: bool({ default: false }),
      visible: bool({ default: true }),
      configuration: nullable(str()),
      parameters: { type: "object", additionalProperties: { type: "string" }, default: {} },
      flexible: bool({ default: false }),
      rigid_group: nullable(str()),
      flex_poses: anyJson({ default: null }),
    },
    { required: ["id", "component_id", "name"] },
  ),

  ConfigurationRow: record(
    {
      id: str(),
      name: str(),
      values: {
        type: "object",
        additionalProperties: { anyOf: [{ type: "string" }, { type: "null" }] },
        default: {},
      },
      suppressed: idList(),
      materials: {
        type: "object",
        additionalProperties: { anyOf: [{ type: "string" }, { type: "null" }] },
        default: {},
      },
      properties: { type: "object", additionalProperties: { type: "string" }, default: {} },
      suppressed_occurrences: idList(),
      description: str({ default: "" }),
    },
    { required: ["id", "name"] },
  ),

  ConfigurationTable: record({
    component: nullable(str()),
    active: nullable(str()),
    rows: list(ref("ConfigurationRow"), { default: [] }),
    parameters: list(str(), { default: [] }),
    features: list(str(), { default: [] }),
    materials: list(str(), { default: [] }),
    occurrences: list(str(), { default: [] }),
    properties: list(str(), { default: [] }),
    family: anyJson({ default: null }),
  }),

  // ---- answers and history --------------------------------------------------

  ApplyResult: record(
    {
      ok: bool(),
      document: ref("Document"),
      revision: int({ minimum: 0 }),
      op: nullable(anyJson()),
      errors: list(ref("OpError"), { default: [] }),
      affected_feature_ids: idList(),
      dirty_feature_ids: idList(),
      dirty_variants: list(anyJson(), { default: [] }),
      report: { type: "object", default: {} },
    },
    { required: ["ok", "document", "revision"] },
  ),

  LogEntry: record(
    {
      seq: int({ minimum: 0 }),
      doc_id: str(),
      branch: str(),
      parent_rev: int({ minimum: 0 }),
      kind: oneOfText(["op", "undo", "redo"]),
      actor: ref("Actor"),
      timestamp: str(),
      op: nullable(anyJson()),
      caused_by: nullable(int()),
      snapshot_seq: nullable(int()),
      target_seq: nullable(int()),
    },
    { required: ["seq", "doc_id", "branch", "parent_rev", "kind", "actor", "timestamp"] },
  ),

  BranchInfo: record(
    {
      name: str(),
      base_branch: nullable(str()),
      base_rev: int({ minimum: 0 }),
      status: oneOfText(["open", "accepted", "rejected"]),
      created: str(),
      head_rev: int({ minimum: 0 }),
      closed_rev: nullable(int()),
    },
    { required: ["name", "base_branch", "base_rev", "status", "created", "head_rev"] },
  ),

  Conflict: record(
    {
      kind: oneOfText(["replay_failed", "edit_edit", "resolution_failed"]),
      message: str(),
      errors: list(ref("OpError"), { default: [] }),
      key: nullable(list({ type: ["string", "integer"] })),
      resolvable: bool({ default: false }),
      seq: nullable(int()),
      values: anyJson({ default: null }),
    },
    { required: ["kind", "message"] },
  ),

  AcceptResult: record(
    {
      ok: bool(),
      document: ref("Document"),
      revision: int({ minimum: 0 }),
      applied: list(int(), { default: [] }),
      conflicts: list(ref("Conflict"), { default: [] }),
      resolved: list(anyJson(), { default: [] }),
      revisions: list(int(), { default: [] }),
      target: nullable(str()),
    },
    { required: ["ok", "document", "revision"] },
  ),

  Resolution: record(
    {
      key: list({ type: ["string", "integer"] }),
      take: oneOfText(["branch", "target", "custom"]),
      value: anyJson({ default: null }),
    },
    { required: ["key", "take"] },
  ),

  VersionInfo: record(
    {
      name: str(),
      branch: str(),
      revision: int({ minimum: 0 }),
      actor: ref("Actor"),
      created: str(),
      note: str({ default: "" }),
    },
    { required: ["name", "branch", "revision", "actor", "created"] },
  ),
};

for (const [tag, [fields, required]] of Object.entries(ENTITY_FIELDS)) {
  contractDefs[defName("Sketch", tag, "Entity")] = variant(
    "type",
    tag,
    {
      id: str(),
      ...(fields as Defs),
      construction: bool({ default: false }),
      projected_from: nullable(ref("TopoRef")),
    },
    { required: ["id", ...required] },
  );
}

for (const [tag, [fields, required]] of Object.entries(CONSTRAINT_FIELDS)) {
  contractDefs[defName("", tag, "Constraint")] = variant(
    "type",
    tag,
    { id: str({ default: "" }), ...(fields as Defs) },
    { required },
  );
}

for (const [tag, [fields, required]] of Object.entries(DIMENSION_FIELDS)) {
  contractDefs[defName("", tag, "Dimension")] = variant(
    "type",
    tag,
    {
      id: str({ default: "" }),
      name: str({ default: "" }),
      driving: bool({ default: true }),
      expression: nullable(str({ "x-kelda-expr": tag === "angle" ? "angle" : "length" })),
      value: nullable(num()),
      ...(fields as Defs),
    },
    { required },
  );
}
