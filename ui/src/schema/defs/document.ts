// The document record and the records of its lists that are not features,
// sketches or parameters.

import { anyJson, type Defs, int, list, nullable, record, ref, str } from "../build";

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

  BrowserFolder: record(
    { id: str(), name: str(), items: list(str(), { default: [] }), parent: nullable(str()) },
    { required: ["id", "name"] },
  ),
};

/** Document records whose fields the page only passes through: their id and name. */
const NAMED_RECORDS = [
  "Joint", "Material", "Drawing", "PmiAnnotation", "Comment", "MotionLink", "MotionStudy",
  "ContactSet", "ExplodedView", "Storyboard", "Route", "RouteSpec", "BuildJob",
];

for (const name of NAMED_RECORDS) {
  if (documentDefs[name] === undefined) {
    documentDefs[name] = record({ id: str(), name: str({ default: "" }) }, { required: ["id"] });
  }
}

documentDefs.RoutingRules = record({});
