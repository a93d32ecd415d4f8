// The document record and the records of its lists that are not features,
// sketches or parameters.

import {
  anyJson, bool, type Defs, int, list, nullable, num, oneOfText, record, ref, str, tagged, vec,
} from "../build";

const listOf = (name: string) => list(ref(name), { default: [] });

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
      timeline_groups: listOf("TimelineGroup"),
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
      pmi: listOf("PmiAnnotation"),
      comments: listOf("Comment"),
      motion_links: listOf("MotionLink"),
      motion_studies: listOf("MotionStudy"),
      contact_sets: listOf("ContactSet"),
      exploded_views: listOf("ExplodedView"),
      storyboards: listOf("Storyboard"),
      routes: listOf("Route"),
      route_specs: listOf("RouteSpec"),
      routing_rules: nullable(ref("RoutingRules")),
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
    candidates: list(record({ ref: ref("TopoRef"), score: num({ minimum: 0, maximum: 1 }) }, { required: ["ref", "score"] }), { default: [] }),
  }),

  CommentReply: record(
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
      anchors: list(tagged("kind", {
        topo: "TopoAnchor", feature: "FeatureAnchor", parameter: "ParameterAnchor", sketch_entity: "SketchEntityAnchor",
      }), { default: [] }),
      anchor_status: list(ref("AnchorStatus"), { default: [] }),
      replies: list(ref("CommentReply"), { default: [] }),
      screenshot: nullable(ref("BlobRef")),
      session_id: nullable(str()),
    },
    { required: ["id", "text"] },
  ),

  ExplodedStep: record(
    {
      id: str({ default: "" }),
      occurrences: list(str(), { default: [] }),
      translation: vec(3, { default: [0, 0, 20] }),
      rotation: nullable(record({ origin: vec(3), axis: vec(3, { default: [0, 0, 1] }), angle: num({ default: 0 }) })),
    },
  ),

  ExplodedView: record(
    { id: str({ default: "" }), name: str({ default: "" }), steps: list(ref("ExplodedStep"), { default: [] }), trails: bool({ default: true }) },
  ),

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
    explode: nullable(record({
      view_id: str(),
      keys: list(record({ time: num({ minimum: 0 }), value: num({ minimum: 0, maximum: 1 }) }, { required: ["time", "value"] })),
    }, { required: ["view_id", "keys"] })),
  }),

  ContactSet: record({
    id: str({ default: "" }),
    name: str({ default: "" }),
    occurrences: list(str(), { default: [] }),
    enabled: bool({ default: true }),
    method: oneOfText(["auto", "mesh", "exact"], {
      default: "auto", "x-kelda-titles": { auto: "Auto", mesh: "Fast (mesh)", exact: "Exact" },
    }),
    action: oneOfText(["stop", "report"], {
      default: "stop", "x-kelda-titles": { stop: "Stop at contact", report: "Report contacts" },
    }),
  }),

  BrowserFolder: record(
    { id: str(), name: str(), items: list(str(), { default: [] }), parent: nullable(str()) },
    { required: ["id", "name"] },
  ),
};

/** Document records whose fields the page only passes through: their id and name. */
const NAMED_RECORDS = ["Joint", "Material", "Drawing", "PmiAnnotation", "Route", "RouteSpec", "BuildJob"];

for (const name of NAMED_RECORDS) {
  if (documentDefs[name] === undefined) {
    documentDefs[name] = record({ id: str(), name: str({ default: "" }) }, { required: ["id"] });
  }
}

documentDefs.RoutingRules = record({});
