// The document record and the records of its lists that are not features,
// sketches or parameters.

import {
  anyJson,
  bool,
  type Defs,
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

/** The naming systems a material's designation may belong to. */
export const MATERIAL_DESIGNATION_SYSTEMS = [
  "EN",
  "EN_number",
  "DIN",
  "ISO",
  "ASTM",
  "AISI",
  "SAE",
  "UNS",
  "JIS",
  "GB",
  "trade",
] as const;

/** The elastic constants of a material with axes, in the order the record lists them. */
export const MATERIAL_ELASTIC_NAMES = [
  "e1",
  "e2",
  "e3",
  "g12",
  "g13",
  "g23",
  "nu12",
  "nu13",
  "nu23",
  "alpha1",
  "alpha2",
  "alpha3",
  "k1",
  "k2",
  "k3",
] as const;

const listOf = (name: string) => list(ref(name), { default: [] });

/** Motion fields of a joint that both turns about and slides along its axis. */
const TURN_AND_SLIDE: Record<string, "angle" | "length"> = {
  angle: "angle",
  min: "angle",
  max: "angle",
  rest: "angle",
  distance: "length",
  distance_min: "length",
  distance_max: "length",
  distance_rest: "length",
};

/** Joint type -> its title and the motion fields of its degrees of freedom (expression kinds). */
const JOINT_MOTIONS: Record<string, [string, Record<string, "angle" | "length">]> = {
  rigid: ["Rigid", {}],
  revolute: ["Revolute", { angle: "angle", min: "angle", max: "angle", rest: "angle" }],
  slider: ["Slider", { distance: "length", min: "length", max: "length", rest: "length" }],
  cylindrical: ["Cylindrical", TURN_AND_SLIDE],
  pin_slot: ["Pin-slot", TURN_AND_SLIDE],
  planar: [
    "Planar",
    {
      x: "length",
      x_min: "length",
      x_max: "length",
      y: "length",
      y_min: "length",
      y_max: "length",
      angle: "angle",
      min: "angle",
      max: "angle",
    },
  ],
  ball: ["Ball", {}],
};

/** What a note is attached to. */
export function commentAnchor(): SchemaNode {
  return tagged("kind", {
    topo: "TopoAnchor",
    feature: "FeatureAnchor",
    parameter: "ParameterAnchor",
    sketch_entity: "SketchEntityAnchor",
  });
}

/** A placement stored as a rotation and translation, or as a full matrix when it scales or mirrors. */
export function placementTransform(): SchemaNode {
  return tagged("kind", { quat: "Transform", matrix: "MatrixTransform" });
}

export function pmiItem(): SchemaNode {
  return tagged("kind", {
    datum: "PmiDatum",
    geometric_tolerance: "PmiGeometricTolerance",
    dimension: "PmiDimension",
    surface_finish: "PmiSurfaceFinish",
    datum_system: "PmiDatumSystem",
  });
}

/** Fields every 3D annotation has besides its kind. */
function pmiCommon(): Record<string, SchemaNode> {
  return { id: str({ default: "" }), label: str({ default: "" }), offset: nullable(vec(3)) };
}

function pmiTargets(pick: string[]): SchemaNode {
  return list(ref("PmiTarget"), { minItems: 1, "x-kelda-pick": pick });
}

/** none, symmetric, deviation, limits or a fit; carried as it is. */
const tolerance = () => nullable(anyJson());

function valueGroup(): SchemaNode {
  return { type: "object", additionalProperties: ref("MaterialValue"), default: {} };
}

function jointMotionName(type: string): string {
  return (
    type
      .split("_")
      .map((w) => w[0].toUpperCase() + w.slice(1))
      .join("") + "JointMotion"
  );
}

export const documentDefs: Defs = {
  Document: record(
    {
      schema_version: { type: "integer", const: 1, default: 1 },
      id: str(),
      name: str({ default: "" }),
      revision: int({ minimum: 0, default: 0 }),
      units: ref("Units", { default: { length: "mm", angle: "deg" } }),
      name_scopes: int({ default: 2 }),
      component_model: int({ default: 2 }),
      parameters: listOf("Parameter"),
      features: listOf("Feature"),
      sketches: listOf("Sketch"),
      rollback_index: nullable(int({ minimum: 0 })),
      timeline_groups: listOf("FeatureGroup"),
      components: listOf("Component"),
      occurrences: listOf("Occurrence"),
      joints: listOf("Joint"),
      configurations: listOf("ConfigurationTable"),
      browser_folders: listOf("BrowserFolder"),
      hidden_bodies: list(str(), { default: [] }),
      hidden_occurrences: list(str(), { default: [] }),
      materials: listOf("Material"),
      fea_studies: listOf("FeaStudy"),
      drawings: listOf("Drawing"),
      pmi: list(pmiItem(), { default: [] }),
      comments: listOf("Comment"),
      motion_links: listOf("MotionLink"),
      motion_studies: listOf("MotionStudy"),
      contact_sets: listOf("ContactSet"),
      exploded_views: listOf("ExplodedView"),
      storyboards: listOf("Storyboard"),
      routes: listOf("Route"),
      route_specs: list(anyJson(), { default: [] }),
      routing_rules: anyJson({ default: null }),
      build_jobs: listOf("BuildJob"),
      // Migration and timing markers the page never reads; carried as they are.
      root_times: anyJson({ default: null }),
      tree_migration: anyJson({ default: null }),
      normal_semantics: anyJson({ default: null }),
      profile_fill: anyJson({ default: null }),
      sketch_semantics: anyJson({ default: null }),
    },
    { required: ["schema_version", "id"] },
  ),

  AnchorStatus: record({
    state: ref("AnchorState", { default: "pending" }),
    position: nullable(vec(3)),
    normal: nullable(vec(3)),
    name: nullable(str()),
    score: nullable(num({ minimum: 0, maximum: 1 })),
    message: str({ default: "" }),
    candidates: list(
      record({ ref: ref("TopoRef"), score: num({ minimum: 0, maximum: 1 }) }, { required: ["ref", "score"] }),
      { default: [] },
    ),
  }),

  TopoAnchor: variant("kind", "topo", { ref: ref("TopoRef") }, { required: ["ref"] }),
  FeatureAnchor: variant("kind", "feature", { feature_id: refId("feature") }, { required: ["feature_id"] }),
  ParameterAnchor: variant("kind", "parameter", { name: str() }, { required: ["name"] }),
  SketchEntityAnchor: variant(
    "kind",
    "sketch_entity",
    { sketch_id: refId("sketch"), entity_id: refId("sketch_entity") },
    {
      required: ["sketch_id", "entity_id"],
    },
  ),

  NoteReply: record(
    { id: str(), author: ref("Actor"), text: str(), created_at: str(), edited_at: nullable(str()) },
    { required: ["id", "author", "text"] },
  ),

  Comment: record(
    {
      id: str(),
      number: int({ minimum: 1 }),
      text: str(),
      author: ref("Actor"),
      created_at: str(),
      status: oneOfText(["open", "resolved"], { default: "open" }),
      anchors: list(commentAnchor(), { default: [] }),
      anchor_status: list(ref("AnchorStatus"), { default: [] }),
      replies: list(ref("NoteReply"), { default: [] }),
      screenshot: nullable(ref("BlobRef")),
      session_id: nullable(str()),
    },
    { required: ["id", "text"] },
  ),

  ExplodedStep: record({
    id: str({ default: "" }),
    occurrences: list(str(), { default: [] }),
    translation: vec(3, { default: [0, 0, 20] }),
    rotation: nullable(
      record({ origin: vec(3), axis: vec(3, { default: [0, 0, 1] }), angle: num({ default: 0 }) }),
    ),
  }),

  ExplodedView: record({
    id: str({ default: "" }),
    name: str({ default: "" }),
    steps: list(ref("ExplodedStep"), { default: [] }),
    trails: bool({ default: true }),
  }),

  JointDegree: record({ joint_id: str(), dof: nullable(str()) }, { required: ["joint_id"] }),

  MotionLink: record(
    {
      id: str({ default: "" }),
      name: str({ default: "" }),
      kind: oneOfText(["gear", "rack_pinion", "screw", "cam"], {
        "x-kelda-titles": { gear: "Gear", rack_pinion: "Rack & pinion", screw: "Screw", cam: "Cam" },
      }),
      a: ref("JointDegree"),
      b: ref("JointDegree"),
      ratio: nullable(str({ "x-kelda-expr": "scalar" })),
      travel: nullable(str({ "x-kelda-expr": "length" })),
      reverse: bool({ default: false }),
      follower: nullable(oneOfText(["knife", "roller", "flat"])),
      radius: nullable(str({ "x-kelda-expr": "length" })),
      width: nullable(str({ "x-kelda-expr": "length" })),
      suppressed: bool({ default: false }),
    },
    { required: ["kind", "a", "b"] },
  ),

  MotionStudy: record({
    id: str({ default: "" }),
    name: str({ default: "" }),
    duration: num({ exclusiveMinimum: 0, default: 2 }),
    frames: int({ minimum: 2, default: 49 }),
    drivers: list(anyJson(), { default: [] }),
    contact: bool({ default: true }),
    gravity: nullable(vec(3)),
    inertia: bool({ default: true }),
  }),

  CameraKey: record(
    {
      time: num({ minimum: 0 }),
      eye: vec(3),
      target: vec(3),
      up: vec(3),
      projection: oneOfText(["perspective", "orthographic"], { default: "perspective" }),
      fov: num({ default: 35 }),
    },
    { required: ["time", "eye", "target", "up"] },
  ),

  Storyboard: record({
    id: str({ default: "" }),
    name: str({ default: "" }),
    duration: num({ exclusiveMinimum: 0, default: 4 }),
    fps: int({ minimum: 1, maximum: 60, default: 24 }),
    drivers: list(anyJson(), { default: [] }),
    camera: list(ref("CameraKey"), { default: [] }),
    contact: bool({ default: false }),
    explode: nullable(
      record(
        {
          view_id: str(),
          keys: list(
            record(
              { time: num({ minimum: 0 }), value: num({ minimum: 0, maximum: 1 }) },
              { required: ["time", "value"] },
            ),
          ),
        },
        { required: ["view_id", "keys"] },
      ),
    ),
  }),

  ContactSet: record({
    id: str({ default: "" }),
    name: str({ default: "" }),
    occurrences: list(str(), { default: [] }),
    enabled: bool({ default: true }),
    method: oneOfText(["auto", "mesh", "exact"], {
      default: "auto",
      "x-kelda-titles": { auto: "Auto", mesh: "Fast (mesh)", exact: "Exact" },
    }),
    action: oneOfText(["stop", "report"], {
      default: "stop",
      "x-kelda-titles": { stop: "Stop at contact", report: "Report contacts" },
    }),
  }),

  JointOrigin: record(
    {
      occurrence_id: str(),
      geometry: ref("TopoRef", { "x-kelda-pick": ["face", "edge", "vertex"] }),
      offset: nullable(ref("Transform")),
    },
    { required: ["occurrence_id", "geometry"] },
  ),

  JointSolved: record({
    ok: bool(),
    message: str({ default: "" }),
    redundant: bool({ default: false }),
    value: nullable(num()),
  }),

  Joint: record(
    {
      id: str({ default: "" }),
      name: str({ default: "" }),
      a: ref("JointOrigin"),
      b: ref("JointOrigin"),
      motion: tagged(
        "type",
        Object.fromEntries(Object.keys(JOINT_MOTIONS).map((t) => [t, jointMotionName(t)])),
        {
          default: { type: "rigid" },
        },
      ),
      suppressed: bool({ default: false }),
      as_built: bool({ default: false }),
      visible: bool({ default: true }),
      solved: nullable(ref("JointSolved"), { "x-kelda-hidden": true }),
    },
    { required: ["a", "b", "motion"] },
  ),

  RouteNode: record(
    { id: str(), name: str({ default: "" }), anchor: nullable(ref("JsonValue")), position: vec(3) },
    { required: ["id", "position"] },
  ),
  RouteSegment: record(
    {
      id: str(),
      a: str(),
      b: str(),
      path: oneOfText(["orthogonal", "line", "spline", "curve"], { default: "line" }),
      twist: nullable(str({ "x-kelda-expr": "angle" })),
    },
    { required: ["id", "a", "b"] },
  ),
  RouteFitting: record(
    { node: str(), fitting: str(), flip: bool({ default: false }) },
    { required: ["node", "fitting"] },
  ),
  RouteWire: record(
    {
      id: str({ default: "" }),
      name: str({ default: "" }),
      from_node: str(),
      from_pin: nullable(str()),
      to_node: str(),
      to_pin: nullable(str()),
      wire: nullable(str()),
      od: nullable(str({ "x-kelda-expr": "length" })),
      color: nullable(str()),
      signal: nullable(str()),
    },
    { required: ["from_node", "to_node"] },
  ),
  RouteSpool: record(
    { id: str({ default: "" }), name: str(), segments: list(str(), { default: [] }) },
    { required: ["name"] },
  ),

  Route: record(
    {
      id: str(),
      name: str({ default: "" }),
      kind: oneOfText(["pipe", "tube", "hose", "cable", "harness", "busbar", "duct"], {
        default: "pipe",
        "x-kelda-titles": {
          pipe: "Pipe",
          tube: "Tube",
          hose: "Hose",
          cable: "Cable",
          harness: "Harness",
          busbar: "Busbar",
          duct: "Duct",
        },
      }),
      spec: str({ default: "" }),
      size: str({ default: "" }),
      nodes: list(ref("RouteNode"), { default: [] }),
      segments: list(ref("RouteSegment"), { default: [] }),
      fittings: list(ref("RouteFitting"), { default: [] }),
      constraints: list(anyJson(), { default: [] }),
      wires: list(ref("RouteWire"), { default: [] }),
      spools: list(ref("RouteSpool"), { default: [] }),
      bend_radius: nullable(str({ "x-kelda-expr": "length" })),
      bend_radius_edge: nullable(str({ "x-kelda-expr": "length" })),
      roll: nullable(str({ "x-kelda-expr": "angle" })),
      current: nullable(num({ exclusiveMinimum: 0 })),
      sleeving: nullable(str()),
      visible: bool({ default: true }),
      suppressed: bool({ default: false }),
    },
    { required: ["id"] },
  ),

  MaterialValue: record(
    {
      value: num(),
      unit: str(),
      source: nullable(str()),
      basis: oneOfText(["typical", "minimum"], { default: "typical" }),
    },
    { required: ["value", "unit"] },
  ),

  MaterialSource: record(
    {
      tag: oneOfText(["STD", "SPEC", "REF", "EST", "USER"]),
      standard: nullable(str()),
      document: nullable(str()),
      clause: nullable(str()),
      reference: nullable(str()),
      url: nullable(str()),
      date: nullable(str()),
      author: nullable(str()),
      note: nullable(str()),
      verified: nullable(str()),
    },
    { required: ["tag"] },
  ),

  MaterialDesignation: record(
    {
      system: oneOfText(MATERIAL_DESIGNATION_SYSTEMS),
      value: str(),
    },
    { required: ["system", "value"] },
  ),

  MaterialElastic: record(
    {
      kind: oneOfText(["transversely_isotropic", "orthotropic"]),
      ...Object.fromEntries(MATERIAL_ELASTIC_NAMES.map((name) => [name, nullable(ref("MaterialValue"))])),
    },
    { required: ["kind"] },
  ),

  MaterialStrength: record(
    Object.fromEntries(
      ["xt", "xc", "yt", "yc", "zt", "zc", "s12", "s13", "s23"].map((name) => [
        name,
        nullable(ref("MaterialValue")),
      ]),
    ),
  ),

  MaterialTemperatureTable: record(
    {
      property: str(),
      unit: str(),
      source: nullable(str()),
      basis: oneOfText(["typical", "minimum"], { default: "typical" }),
      points: list(vec(2), { default: [] }),
    },
    { required: ["property", "unit"] },
  ),

  MaterialSectionTable: record(
    {
      property: str(),
      unit: str(),
      source: nullable(str()),
      basis: oneOfText(["typical", "minimum"], { default: "typical" }),
      dimension: oneOfText(["thickness", "diameter"]),
      rows: list(vec(3), { default: [] }),
    },
    { required: ["property", "unit", "dimension"] },
  ),

  StressStrainCurve: record(
    {
      kind: oneOfText(["engineering", "true"]),
      temperature: nullable(num()),
      source: nullable(str()),
      points: list(vec(2), { default: [] }),
    },
    { required: ["kind"] },
  ),

  MaterialCyclic: record(
    {
      backstresses: list(vec(2), { minItems: 1, maxItems: 4 }),
      isotropic: oneOfText(["none", "voce", "curve"], { default: "none" }),
      q: nullable(num()),
      b: nullable(num()),
      curves: list(
        record(
          { temperature: num(), backstresses: list(vec(2)) },
          { required: ["temperature", "backstresses"] },
        ),
        { default: [] },
      ),
      source: nullable(str()),
    },
    { required: ["backstresses"] },
  ),

  MaterialHyperelastic: record(
    {
      model: oneOfText(["neo_hooke", "mooney_rivlin"]),
      c10: num(),
      c01: num({ default: 0 }),
      d1: num(),
      source: nullable(str()),
    },
    { required: ["model", "c10", "d1"] },
  ),

  MaterialAppearance: record({
    color: str({ default: "#9ea7b3" }),
    metallic: num({ minimum: 0, maximum: 1, default: 0 }),
    roughness: num({ minimum: 0, maximum: 1, default: 0.5 }),
    opacity: num({ minimum: 0, maximum: 1, default: 1 }),
  }),

  MaterialProcess: record({
    sheet_metal: nullable(oneOfText(["steel", "stainless", "aluminium"])),
    plastic_rules: nullable(str()),
  }),

  MaterialAnisotropy: record(
    { kind: oneOfText(["orthotropic", "quasi_isotropic", "build_direction"]), note: str({ default: "" }) },
    { required: ["kind"] },
  ),

  Material: record(
    {
      id: str(),
      name: str({ minLength: 1 }),
      category: list(str(), { default: [] }),
      condition: str({ default: "" }),
      aliases: list(str(), { default: [] }),
      description: str({ default: "" }),
      designations: list(ref("MaterialDesignation"), { default: [] }),
      sources: { type: "object", additionalProperties: ref("MaterialSource"), default: {} },
      physical: valueGroup(),
      mechanical: valueGroup(),
      thermal: {
        type: "object",
        additionalProperties: { anyOf: [ref("MaterialValue"), { type: "number" }] },
        default: {},
        description:
          "values by name; expansion_reference is the temperature (°C) the secant expansion is measured from",
      },
      extra: valueGroup(),
      elastic: nullable(ref("MaterialElastic")),
      strength: nullable(ref("MaterialStrength")),
      temperature_tables: list(ref("MaterialTemperatureTable"), { default: [] }),
      section_tables: list(ref("MaterialSectionTable"), { default: [] }),
      stress_strain: list(ref("StressStrainCurve"), { default: [] }),
      cyclic: nullable(ref("MaterialCyclic")),
      hyperelastic: nullable(ref("MaterialHyperelastic")),
      appearance: ref("MaterialAppearance", { default: {} }),
      process: ref("MaterialProcess", { default: {} }),
      anisotropy: nullable(ref("MaterialAnisotropy")),
      legacy_keys: anyJson({ default: null, "x-kelda-hidden": true }),
      version: anyJson({ default: null, "x-kelda-hidden": true }),
    },
    { required: ["id", "name"] },
  ),

  PmiTarget: record({ ref: ref("TopoRef") }, { required: ["ref"] }),
  PmiDatum: variant(
    "kind",
    "datum",
    { ...pmiCommon(), letter: str({ minLength: 1 }), targets: pmiTargets(["face"]) },
    {
      required: ["letter", "targets"],
    },
  ),
  PmiGeometricTolerance: variant(
    "kind",
    "geometric_tolerance",
    {
      ...pmiCommon(),
      targets: pmiTargets(["face", "edge"]),
      rows: list(anyJson(), { minItems: 1 }),
      above: str({ default: "" }),
    },
    { required: ["targets", "rows"] },
  ),
  PmiDimension: variant(
    "kind",
    "dimension",
    {
      ...pmiCommon(),
      type: oneOfText(["distance", "angle", "diameter", "radius"], { default: "distance" }),
      a: ref("PmiTarget"),
      b: nullable(ref("PmiTarget")),
      tolerance: tolerance(),
    },
    { required: ["type", "a"] },
  ),
  PmiSurfaceFinish: variant(
    "kind",
    "surface_finish",
    { ...pmiCommon(), targets: pmiTargets(["face"]), texture: anyJson() },
    {
      required: ["targets", "texture"],
    },
  ),
  PmiDatumSystem: variant(
    "kind",
    "datum_system",
    { ...pmiCommon(), datums: list(str(), { minItems: 1, maxItems: 3 }), csys: refId("csys") },
    { required: ["datums", "csys"] },
  ),

  DrawingSheet: record({
    size: oneOfText(["A4", "A3", "A2", "A1", "A0", "ANSI_A", "ANSI_B", "ANSI_C", "ANSI_D", "ANSI_E"], {
      default: "A3",
    }),
    orientation: oneOfText(["landscape", "portrait"], { default: "landscape" }),
    scale: str({ default: "1:1" }),
    projection: oneOfText(["first_angle", "third_angle"], { default: "first_angle" }),
    standard: oneOfText(["iso", "asme"], { default: "iso" }),
  }),
  TitleBlock: record({
    template: oneOfText(["iso7200", "asme_y14_1"], { default: "iso7200" }),
    fields: { type: "object", additionalProperties: { type: "string" }, default: {} },
  }),
  Drawing: record(
    {
      id: str(),
      name: str({ default: "" }),
      sheet: ref("DrawingSheet", { default: {} }),
      title_block: ref("TitleBlock", { default: {} }),
      views: list(anyJson(), { default: [] }),
      annotations: list(anyJson(), { default: [] }),
      parts_list: nullable({ type: "object" }),
    },
    { required: ["id"] },
  ),

  MatrixTransform: variant(
    "kind",
    "matrix",
    { matrix: list(num(), { minItems: 16, maxItems: 16 }) },
    { required: ["matrix"] },
  ),
  ProfileChoice: record({ id: str(), version: nullable(int()) }, { required: ["id"] }),
  BuildPart: record({
    id: str({ default: "" }),
    name: str({ default: "" }),
    body: nullable(str()),
    occurrence: nullable(str()),
    // Absent: the part sits unmoved (identity).
    transform: placementTransform(),
    csys: nullable(refId("csys")),
    overrides: { type: "object", additionalProperties: ref("JsonValue"), default: {} },
  }),
  BuildPlate: record(
    { id: str(), name: str({ default: "" }), parts: list(ref("BuildPart"), { default: [] }) },
    { required: ["id"] },
  ),
  BuildJob: record(
    {
      id: str(),
      name: str({ default: "" }),
      family: str(),
      machine: nullable(ref("ProfileChoice")),
      material: nullable(ref("ProfileChoice")),
      process: nullable(ref("ProfileChoice")),
      overrides: { type: "object", additionalProperties: ref("JsonValue"), default: {} },
      plates: list(ref("BuildPlate"), { default: [] }),
    },
    { required: ["id", "family"] },
  ),

  BrowserFolder: record(
    { id: str(), name: str(), items: list(str(), { default: [] }), parent: nullable(str()) },
    { required: ["id", "name"] },
  ),
};

for (const [type, [title, fields]] of Object.entries(JOINT_MOTIONS)) {
  const motion: Record<string, SchemaNode> = {};
  for (const [field, kind] of Object.entries(fields)) motion[field] = nullable(str({ "x-kelda-expr": kind }));
  const axis: Record<string, SchemaNode> =
    Object.keys(fields).length > 0 ? { axis: oneOfText(["Z", "X", "Y"], { default: "Z" }) } : {};
  documentDefs[jointMotionName(type)] = variant("type", type, { ...axis, ...motion }, { title });
}
