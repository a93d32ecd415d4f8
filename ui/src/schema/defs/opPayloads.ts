// Each op's payload: one closed record tagged by "op", its properties after the tag and those
// that must be present (all of them when left out), with the records payloads carry. The
// schema's payload definitions derive from these and the op records in ops.ts; they load with
// the schema, apart from the records and titles the first screen reads. In a payload the ids of
// the objects an op works on come first; records the op carries follow.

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
  variant,
  vec,
} from "../build";
import { sketchConstraintUnion, sketchDimensionUnion, sketchEntityUnion } from "./contract";
import { commentAnchor, placementTransform, pmiItem } from "./document";
import { feaDefs } from "./fea";
import { featureInputsUnion } from "./featureInputs";
import { OP_RECORDS_BY_NAME, payloadDefName } from "./ops";

export type OpPayload = {
  /** The payload's properties after its "op" tag. */
  payload: Record<string, SchemaNode>;
  /** The properties that must be present; all of `payload` when left out. */
  required?: readonly string[];
};

const text = () => str();
const ids = () => list(str());
const textMap = () => ({ type: "object", additionalProperties: { type: "string" } });
const nullableTextMap = () => ({
  type: "object",
  additionalProperties: { anyOf: [{ type: "string" }, { type: "null" }] },
});
const point2 = () => vec(2);
const point3 = () => vec(3);
const sketchId = () => refId("sketch");
const featureId = () => refId("feature");
const entityId = () => refId("sketch_entity");
const lengthText = () => str({ "x-kelda-expr": "length" });
const angleText = () => str({ "x-kelda-expr": "angle" });
const countText = () => str({ "x-kelda-expr": "count" });
const cageIndices = () => list(int({ minimum: 0 }), { default: [] });

/**
 * Settings records an update merges into the stored study: a key sent as null
 * goes back to its default, so these travel as partial records.
 */
const MERGED_STUDY_RECORDS = ["mesh", "solver", "connections", "exclusion", "defeature", "topology", "cfd"];

/** The fields of a study record, all optional, for an update that sends only what changed. */
function studyChanges(): Record<string, SchemaNode> {
  const study = feaDefs.FeaStudy as { properties: Record<string, SchemaNode> };
  const changes: Record<string, SchemaNode> = {};
  for (const [name, node] of Object.entries(study.properties)) {
    if (name === "id") continue;
    if (MERGED_STUDY_RECORDS.includes(name)) {
      changes[name] = {
        type: ["object", "null"],
        description: "changed settings; a null value resets that setting",
      };
      continue;
    }
    const copy = { ...node };
    delete copy.default;
    changes[name] = copy;
  }
  return changes;
}

/** Every op's payload, by op name. */
export const OP_PAYLOADS: Readonly<Record<string, OpPayload>> = {
  "am.job_create": {
    payload: {
      name: text(),
      family: text(),
      machine: nullable(ref("ProfileChoice")),
      material: nullable(ref("ProfileChoice")),
      process: nullable(ref("ProfileChoice")),
    },
    required: ["name", "family"],
  },
  "am.job_delete": { payload: { job_id: text() } },
  "am.job_update": { payload: { job_id: text(), name: text() }, required: ["job_id"] },
  "am.plate_add": { payload: { job_id: text(), plate: record({ name: text() }, { required: ["name"] }) } },
  "am.plate_update": {
    payload: { job_id: text(), plate_id: text(), name: text() },
    required: ["job_id", "plate_id"],
  },
  "am.plate_delete": { payload: { job_id: text(), plate_id: text() } },
  "am.part_add": {
    payload: {
      job_id: text(),
      plate_id: text(),
      parts: list(ref("BuildPart"), { minItems: 1 }),
    },
  },
  "am.part_update": {
    payload: {
      job_id: text(),
      part_id: text(),
      name: text(),
      plate_id: text(),
      transform: placementTransform(),
      csys: refId("csys"),
      clear_csys: bool(),
      overrides: { type: "object", additionalProperties: ref("JsonValue") },
    },
    required: ["job_id", "part_id"],
  },
  "am.part_remove": { payload: { job_id: text(), part_ids: list(str(), { minItems: 1 }) } },
  "assembly.move_occurrences": { payload: { occurrence_ids: ids() } },
  "assembly.rigid_group": { payload: { occurrence_ids: list(str(), { minItems: 2 }) } },
  "assembly.set_solved": { payload: {} },
  "assembly.ungroup": { payload: { group_id: text() } },
  "browser.folder": { payload: { name: text() } },
  "browser.edit_folder": { payload: { folder_id: text(), name: text() }, required: ["folder_id"] },
  "browser.delete_folder": { payload: { folder_id: text() } },
  "comment.create": {
    payload: {
      text: str({ minLength: 1 }),
      anchors: list(commentAnchor(), { default: [] }),
      screenshot: nullable(ref("BlobRef")),
    },
    required: ["text"],
  },
  "comment.reply": { payload: { thread_id: text(), text: str({ minLength: 1 }) } },
  "comment.resolve": { payload: { thread_id: text(), text: text() }, required: ["thread_id"] },
  "comment.reopen": { payload: { thread_id: text() } },
  "comment.delete": { payload: { thread_id: text(), reply_id: text() }, required: ["thread_id"] },
  "comment.edit": { payload: { thread_id: text(), anchors: list(commentAnchor()) }, required: ["thread_id"] },
  "comment.set_anchor_status": { payload: { thread_id: text(), anchor_status: list(ref("AnchorStatus")) } },
  "component.create": {
    payload: {
      name: text(),
      parent: nullable(str()),
      place: bool({ default: true }),
      grounded: bool({ default: false }),
      features: ids(),
      bodies: list(ref("TopoRef")),
      source: nullable(ref("ComponentSource")),
    },
    required: ["name"],
  },
  "component.add_occurrence": {
    payload: { component_id: text(), parent_component: nullable(str()), transform: ref("Transform") },
    required: ["component_id"],
  },
  "component.copy": { payload: { component_id: text(), occurrence_id: text() } },
  "component.edit": {
    payload: {
      component_id: text(),
      name: text(),
      lightweight: bool(),
      part_number: text(),
      item_type: oneOfText(["auto", "make", "buy", "phantom", "reference"]),
      raw_stock: text(),
      clear_raw_stock: bool(),
      cost: text(),
      clear_cost: bool(),
    },
    required: ["component_id"],
  },
  "component.delete": {
    payload: { component_id: text(), cascade: bool({ default: false }) },
    required: ["component_id"],
  },
  "component.delete_occurrence": {
    payload: { occurrence_id: text(), cascade: bool({ default: false }) },
    required: ["occurrence_id"],
  },
  "component.rename_occurrence": { payload: { occurrence_id: text(), name: str({ minLength: 1 }) } },
  "component.move_occurrence": {
    payload: { occurrence_id: text(), transform: ref("Transform"), grounded: bool() },
    required: ["occurrence_id"],
  },
  "component.mirror": {
    payload: {
      occurrence_ids: list(str(), { minItems: 1 }),
      origin: point3(),
      normal: point3(),
      mode: oneOfText(["instance", "copy"], { default: "instance" }),
    },
    required: ["occurrence_ids", "origin", "normal"],
  },
  "component.pattern": {
    payload: {
      occurrence_ids: list(str(), { minItems: 1 }),
      kind: oneOfText(["linear", "circular"], { default: "linear" }),
      count: countText(),
      direction: point3(),
      spacing: lengthText(),
      axis_origin: point3(),
      axis: point3(),
      angle: angleText(),
    },
    required: ["occurrence_ids", "kind", "count"],
  },
  "component.set_times": {
    payload: {
      component_id: text(),
      path: text(),
      configuration: nullable(str()),
      times: { type: "object", additionalProperties: ref("JsonValue") },
    },
    required: ["times"],
  },
  "component.externalise": { payload: { component_id: text(), path: text() } },
  "component.break_link": { payload: { component_id: text() } },
  "component.import": { payload: {} },
  "component.move_features": {
    payload: {
      component_id: nullable(str()),
      feature_ids: list(str(), { minItems: 1 }),
    },
  },
  "component.migrate_tree": { payload: {} },
  "configuration.create": {
    payload: { name: str({ minLength: 1 }), component: nullable(str()) },
    required: ["name"],
  },
  "configuration.edit": {
    payload: {
      configuration_id: text(),
      name: text(),
      values: nullableTextMap(),
      suppressed: { type: "object", additionalProperties: { type: "boolean" } },
      materials: nullableTextMap(),
      properties: nullableTextMap(),
      suppressed_occurrences: ids(),
    },
    required: ["configuration_id"],
  },
  "configuration.activate": {
    payload: { configuration_id: nullable(str()), component: nullable(str()) },
    required: ["configuration_id"],
  },
  "configuration.delete": {
    payload: { configuration_id: text(), cascade: bool({ default: false }) },
    required: ["configuration_id"],
  },
  "configuration.set_columns": {
    payload: {
      component: nullable(str()),
      parameters: ids(),
      features: ids(),
      materials: ids(),
      properties: ids(),
      occurrences: ids(),
    },
    required: [],
  },
  "configuration.set_family": {
    payload: { component: nullable(str()), family: anyJson() },
    required: ["family"],
  },
  "contact_set.create": { payload: { contact_set: ref("ContactSet") } },
  "contact_set.edit": { payload: { contact_set: ref("ContactSet") } },
  "contact_set.delete": { payload: { contact_set_id: text() } },
  "exploded_view.create": { payload: { view: ref("ExplodedView") } },
  "exploded_view.edit": { payload: { view: ref("ExplodedView") } },
  "exploded_view.delete": { payload: { view_id: text() } },
  "motion_link.create": { payload: { link: ref("MotionLink") } },
  "motion_link.edit": { payload: { link: ref("MotionLink") } },
  "motion_link.delete": { payload: { link_id: text() } },
  "motion_study.create": { payload: { study: ref("MotionStudy") } },
  "motion_study.edit": { payload: { study: ref("MotionStudy") } },
  "motion_study.delete": { payload: { study_id: text() } },
  "storyboard.create": { payload: { storyboard: ref("Storyboard") } },
  "storyboard.edit": { payload: { storyboard: ref("Storyboard") } },
  "storyboard.delete": { payload: { storyboard_id: text() } },
  "joint.create": {
    payload: { joint: ref("Joint"), as_built: bool({ default: false }) },
    required: ["joint"],
  },
  "joint.edit": { payload: { joint: ref("Joint"), as_built: bool({ default: false }) }, required: ["joint"] },
  "joint.delete": { payload: { joint_id: text() } },
  "document.rename": { payload: { name: str({ minLength: 1 }) } },
  "document.restore": {
    payload: { revision: int({ minimum: 0 }), version: nullable(str()) },
    required: ["revision"],
  },
  "merge.resolve": {
    payload: {
      key: list({ type: ["string", "integer"] }, { minItems: 1 }),
      take: oneOfText(["branch", "target", "custom"]),
      value: anyJson({ default: null }),
    },
    required: ["key", "take"],
  },
  "drawing.create": {
    payload: {
      drawing_id: text(),
      name: text(),
      sheet: ref("DrawingSheet"),
      template: oneOfText(["iso", "asme"], { default: "iso" }),
      title_block: ref("TitleBlock"),
    },
    required: ["drawing_id", "name"],
  },
  "drawing.edit": {
    payload: {
      drawing_id: text(),
      name: text(),
      sheet: ref("DrawingSheet"),
      title_template: text(),
      title_fields: textMap(),
      parts_list: { type: "object" },
      clear_parts_list: bool(),
    },
    required: ["drawing_id"],
  },
  "drawing.delete": { payload: { drawing_id: text() } },
  "drawing.add_view": { payload: { drawing_id: text(), view: { type: "object" } } },
  "drawing.edit_view": { payload: { drawing_id: text(), view_id: text(), set: { type: "object" } } },
  "drawing.delete_view": { payload: { drawing_id: text(), view_id: text() } },
  "drawing.add_annotation": { payload: { drawing_id: text(), item: { type: "object" } } },
  "drawing.edit_annotation": {
    payload: { drawing_id: text(), annotation_id: text(), set: { type: "object" } },
  },
  "drawing.delete_annotation": { payload: { drawing_id: text(), annotation_id: text() } },
  "drawing.set_ref_fingerprints": { payload: { drawing_id: text() } },
  "fastener.insert": { payload: {} },
  "fastener.resize": {
    payload: {
      occurrence: text(),
      size: text(),
      length: lengthText(),
      all_instances: bool({ default: true }),
      holes: bool({ default: false }),
    },
    required: ["occurrence"],
  },
  "fea.study_create": { payload: { study: ref("FeaStudy") } },
  "fea.study_update": { payload: { study_id: text(), ...studyChanges() }, required: ["study_id"] },
  "fea.study_delete": { payload: { study_id: text() } },
  "fea.load_add": { payload: { study_id: text(), load: ref("FeaLoad") } },
  "fea.load_edit": { payload: { study_id: text(), load: ref("FeaLoad") } },
  "fea.load_delete": { payload: { study_id: text(), load_id: text() } },
  "fea.loads_set": {
    payload: { study_id: text(), loads: list(ref("FeaLoad")), replace_prefix: text() },
    required: ["study_id", "loads"],
  },
  "fea.load_case_add": { payload: { study_id: text(), load_case: ref("FeaLoadCase") } },
  "fea.load_case_edit": { payload: { study_id: text(), load_case: ref("FeaLoadCase") } },
  "fea.load_case_delete": { payload: { study_id: text(), load_case_id: text() } },
  "fea.connector_add": { payload: { study_id: text(), connector: ref("FeaConnector") } },
  "fea.connector_edit": { payload: { study_id: text(), connector: ref("FeaConnector") } },
  "fea.connector_delete": { payload: { study_id: text(), connector_id: text() } },
  "fea.weld_add": { payload: { study_id: text(), weld: ref("FeaWeld") } },
  "fea.weld_edit": { payload: { study_id: text(), weld: ref("FeaWeld") } },
  "fea.weld_delete": { payload: { study_id: text(), weld_id: text() } },
  "fea.material_assign": {
    payload: {
      study_id: text(),
      bodies: list(str(), { minItems: 1 }),
      material: nullable(str()),
      csys: nullable(str()),
      cylinder: nullable(ref("CylindricalAxes")),
      orientation: nullable(ref("MaterialOrientation")),
    },
    required: ["study_id", "bodies", "material"],
  },
  "fea.set_fingerprints": { payload: { study_id: text() } },
  "feature.create": {
    payload: {
      feature_id: text(),
      name: text(),
      inputs: featureInputsUnion(),
      index: int({ minimum: 0 }),
      component: nullable(str()),
    },
    required: ["inputs"],
  },
  "feature.edit": {
    payload: { feature_id: featureId(), inputs: featureInputsUnion(), name: text() },
    required: ["feature_id", "inputs"],
  },
  "feature.delete": {
    payload: { feature_id: featureId(), cascade: bool({ default: false }) },
    required: ["feature_id"],
  },
  "feature.suppress": {
    payload: { feature_id: featureId(), suppressed: bool({ default: true }) },
    required: ["feature_id"],
  },
  "feature.rename": { payload: { feature_id: featureId(), name: str({ minLength: 1 }) } },
  "feature.rename_body": {
    payload: { feature_id: featureId(), body: text(), name: nullable(str()) },
    required: ["feature_id", "body", "name"],
  },
  "feature.reorder": { payload: { feature_id: featureId(), index: int({ minimum: 0 }) } },
  "feature.set_material": {
    payload: { feature_id: featureId(), body: text(), material: nullable(str()) },
    required: ["feature_id", "material"],
  },
  "feature.set_status": { payload: { feature_id: featureId(), status: ref("FeatureStatus") } },
  "feature.set_ref_fingerprints": { payload: { feature_id: featureId() } },
  "feature.migrate_face_normals": { payload: {} },
  "form.move": {
    payload: {
      feature_id: featureId(),
      vertices: cageIndices(),
      edges: cageIndices(),
      faces: cageIndices(),
      translate: point3(),
      scale: point3(),
    },
    required: ["feature_id"],
  },
  "form.move_vertices": {
    payload: {
      feature_id: featureId(),
      vertices: list(int({ minimum: 0 })),
      offsets: list(point3()),
    },
  },
  "form.insert_edge_loop": {
    payload: {
      feature_id: featureId(),
      edge: list(int({ minimum: 0 }), { minItems: 2, maxItems: 2 }),
      position: num({ minimum: 0.05, maximum: 0.95, default: 0.5 }),
    },
  },
  "form.extrude": {
    payload: {
      feature_id: featureId(),
      faces: list(int({ minimum: 0 }), { minItems: 1 }),
      distance: num(),
    },
  },
  "form.crease": {
    payload: {
      feature_id: featureId(),
      edges: list(int({ minimum: 0 }), { minItems: 1 }),
      crease: bool(),
    },
  },
  "form.make_handle": {
    payload: {
      feature_id: featureId(),
      vertices: cageIndices(),
      edges: cageIndices(),
      faces: cageIndices(),
      mode: oneOfText(["translate", "offset", "scale", "rotate"], { default: "offset" }),
      parameter: text(),
      falloff: num({ minimum: 0, default: 0 }),
      amount: text(),
      direction: point3(),
      axis: point3(),
    },
    required: ["feature_id", "mode", "parameter"],
  },
  "form.remove_handle": { payload: { feature_id: featureId(), name: text() } },
  "form.reloft": { payload: { feature_id: featureId() } },
  "form.sync_cage": { payload: { feature_id: featureId() } },
  "freeform.move": {
    payload: {
      feature_id: featureId(),
      vertices: cageIndices(),
      edges: cageIndices(),
      faces: cageIndices(),
      translate: point3(),
      rotate_axis: point3(),
      rotate_angle: num(),
      scale: point3(),
      falloff: num({ minimum: 0, default: 0 }),
    },
    required: ["feature_id"],
  },
  "freeform.crease": {
    payload: {
      feature_id: featureId(),
      edges: list(int({ minimum: 0 }), { minItems: 1 }),
      crease: bool(),
      sharpness: num({ minimum: 0.1, maximum: 10, default: 10 }),
    },
    required: ["feature_id", "edges", "crease"],
  },
  "freeform.refine": {
    payload: { feature_id: featureId(), faces: list(int({ minimum: 0 }), { minItems: 1 }) },
  },
  "material.create": { payload: { material: ref("Material") } },
  "material.update": { payload: { material: ref("Material") } },
  "material.delete": { payload: { material_id: text(), replace_with: text() }, required: ["material_id"] },
  "occurrence.set_parameters": {
    payload: {
      occurrence_id: text(),
      parameters: nullableTextMap(),
      configuration: nullable(str()),
      clear: bool({ default: false }),
    },
    required: ["occurrence_id"],
  },
  "occurrence.set_configuration": { payload: { occurrence_id: text(), configuration_id: nullable(str()) } },
  "occurrence.set_flexible": { payload: { occurrence_id: text(), flexible: bool() } },
  "param.create": {
    payload: {
      name: str({ minLength: 1 }),
      expression: str({ minLength: 1 }),
      unit: oneOfText(["", "mm", "cm", "m", "in", "deg", "rad"], { default: "mm" }),
      source: nullable(ref("ParameterSource")),
      comment: str({ default: "" }),
      component: nullable(str()),
      exposed: bool({ default: false }),
    },
    required: ["name", "expression"],
  },
  "param.set": {
    payload: {
      name: text(),
      component: nullable(str()),
      expression: str({ minLength: 1 }),
      unit: oneOfText(["", "mm", "cm", "m", "in", "deg", "rad"]),
      min: text(),
      max: text(),
      step: num({ minimum: 0 }),
      design_variable: bool(),
      make_independent: bool(),
      source: ref("ParameterSource"),
      clear_source: bool(),
      comment: text(),
    },
    required: ["name"],
  },
  "param.set_exposed": {
    payload: { name: text(), component: nullable(str()), exposed: bool() },
    required: ["name", "exposed"],
  },
  "param.delete": { payload: { name: text(), component: nullable(str()) }, required: ["name"] },
  "param.promote": { payload: { name: str({ minLength: 1 }), sketch_id: sketchId(), dimension_id: text() } },
  "param.migrate_scopes": { payload: {} },
  "part.mount": { payload: {} },
  "pmi.add": { payload: { item: pmiItem() } },
  "pmi.edit": { payload: { pmi_id: text(), set: { type: "object" } } },
  "pmi.delete": { payload: { pmi_id: text() } },
  "pmi.set_ref_fingerprints": { payload: { pmi_id: text() } },
  "route.create": { payload: { route: ref("Route") } },
  "route.connect": {
    payload: {
      name: text(),
      kind: text(),
      spec: text(),
      size: text(),
      start: anyJson(),
      end: anyJson(),
      path: text(),
      curve: anyJson(),
      avoid: bool(),
      clearance: lengthText(),
      length: lengthText(),
    },
    required: ["kind", "spec", "start", "end", "path"],
  },
  "route.edit": {
    payload: {
      route_id: text(),
      visible: bool(),
      suppressed: bool(),
      spec: text(),
      size: text(),
      bend_radius: lengthText(),
      bend_radius_edge: lengthText(),
      roll: angleText(),
      current: num({ exclusiveMinimum: 0 }),
      sleeving: text(),
      clear: ids(),
    },
    required: ["route_id"],
  },
  "route.delete": { payload: { route_id: text() } },
  "route.replace": { payload: { route_id: text(), route: ref("Route") } },
  "route.add_node": {
    payload: {
      route_id: text(),
      node: record({ position: point3(), anchor: anyJson() }, { required: ["position"] }),
      from_node: text(),
      path: text(),
    },
    required: ["route_id", "node"],
  },
  "route.edit_node": { payload: { route_id: text(), node_id: text() } },
  "route.move_node": { payload: { route_id: text(), node_id: text(), position: point3() } },
  "route.delete_node": { payload: { route_id: text(), node_id: text() } },
  "route.add_segment": { payload: { route_id: text() } },
  "route.edit_segment": {
    payload: {
      route_id: text(),
      segment_id: text(),
      path: text(),
      avoid: bool(),
      clearance: lengthText(),
      twist: angleText(),
      clear: ids(),
    },
    required: ["route_id", "segment_id"],
  },
  "route.split_segment": { payload: { route_id: text(), segment_id: text(), position: point3() } },
  "route.delete_segment": { payload: { route_id: text(), segment_id: text() } },
  "route.set_fitting": {
    payload: { route_id: text(), node_id: text(), fitting: text(), flip: bool({ default: false }) },
    required: ["route_id", "node_id", "fitting"],
  },
  "route.add_clip": {
    payload: {
      route_id: text(),
      clip: record(
        { segment: text(), at: lengthText(), kind: text() },
        { required: ["segment", "at", "kind"] },
      ),
    },
  },
  "route.delete_clip": { payload: { route_id: text(), clip_id: text() } },
  "route.set_constraint": { payload: { route_id: text(), constraint: { type: "object" } } },
  "route.delete_constraint": { payload: { route_id: text(), constraint_id: text() } },
  "route.set_wire": { payload: { route_id: text(), wire: ref("RouteWire") } },
  "route.delete_wire": { payload: { route_id: text(), wire_id: text() } },
  "route.set_spool": {
    payload: {
      route_id: text(),
      spool: ref("RouteSpool"),
    },
  },
  "route.delete_spool": { payload: { route_id: text(), spool_id: text() } },
  "route.spec_define": { payload: { spec: anyJson() } },
  "route.spec_delete": { payload: { spec_id: text() } },
  "routing.set_rules": { payload: { rules: anyJson() } },
  "sketch.add_entity": { payload: { sketch_id: sketchId(), entity: sketchEntityUnion() } },
  "sketch.edit_entity": { payload: { sketch_id: sketchId(), entity: sketchEntityUnion() } },
  "sketch.delete_entity": {
    payload: { sketch_id: sketchId(), entity_id: entityId(), cascade: bool({ default: false }) },
    required: ["sketch_id", "entity_id"],
  },
  "sketch.add_constraint": { payload: { sketch_id: sketchId(), constraint: sketchConstraintUnion() } },
  "sketch.delete_constraint": { payload: { sketch_id: sketchId(), constraint_id: text() } },
  "sketch.add_dimension": { payload: { sketch_id: sketchId(), dimension: sketchDimensionUnion() } },
  "sketch.set_dimension": {
    payload: {
      sketch_id: sketchId(),
      dimension_id: text(),
      name: text(),
      expression: text(),
      driving: bool(),
    },
    required: ["sketch_id", "dimension_id"],
  },
  "sketch.delete_dimension": { payload: { sketch_id: sketchId(), dimension_id: text() } },
  "sketch.trim": { payload: { sketch_id: sketchId(), entity_id: entityId(), pick: point2() } },
  "sketch.extend": { payload: { sketch_id: sketchId(), entity_id: entityId(), pick: point2() } },
  "sketch.break": {
    payload: {
      sketch_id: sketchId(),
      entity_id: entityId(),
      at: point2(),
      at_intersections: bool({ default: false }),
    },
    required: ["sketch_id", "entity_id"],
  },
  "sketch.offset": {
    payload: {
      sketch_id: sketchId(),
      entity_ids: list(entityId(), { minItems: 1 }),
      distance: lengthText(),
      pick: point2(),
      construction: bool({ default: false }),
    },
    required: ["sketch_id", "entity_ids", "distance", "pick"],
  },
  "sketch.fillet": {
    payload: {
      sketch_id: sketchId(),
      point_id: entityId(),
      curve_a: entityId(),
      curve_b: entityId(),
      radius: lengthText(),
    },
    required: ["sketch_id", "radius"],
  },
  "sketch.chamfer": {
    payload: {
      sketch_id: sketchId(),
      point_id: entityId(),
      curve_a: entityId(),
      curve_b: entityId(),
      distance: lengthText(),
      distance2: lengthText(),
    },
    required: ["sketch_id", "distance"],
  },
  "sketch.mirror": {
    payload: {
      sketch_id: sketchId(),
      entity_ids: list(entityId(), { minItems: 1 }),
      axis_line_id: entityId(),
    },
  },
  "sketch.transform": {
    payload: {
      sketch_id: sketchId(),
      entity_ids: list(entityId(), { minItems: 1 }),
      translate: point2(),
      rotate: record({ center: point2(), angle: angleText() }, { required: ["center", "angle"] }),
      scale: record(
        { center: point2(), factor: str({ "x-kelda-expr": "scalar" }) },
        { required: ["center", "factor"] },
      ),
      duplicate: bool({ default: false }),
    },
    required: ["sketch_id", "entity_ids"],
  },
  "sketch.pattern": {
    payload: {
      sketch_id: sketchId(),
      entity_ids: list(entityId(), { minItems: 1 }),
      kind: oneOfText(["circular", "rectangular"]),
      count: countText(),
      center: point2(),
      angle: angleText(),
      directions: list(ref("SketchPatternDirection"), { minItems: 1, maxItems: 2 }),
    },
    required: ["sketch_id", "entity_ids", "kind"],
  },
  "sketch.include": {
    payload: {
      sketch_id: sketchId(),
      source_sketch_id: sketchId(),
      entity_ids: list(str(), { minItems: 1 }),
    },
  },
  "sketch.add_text": {
    payload: {
      sketch_id: sketchId(),
      text: str({ minLength: 1 }),
      size: lengthText(),
      angle: str({ "x-kelda-expr": "angle", default: "0 deg" }),
      position: point2(),
      construction: bool({ default: false }),
      path: nullable(entityId()),
      reverse: bool({ default: false }),
    },
    required: ["sketch_id", "text", "size", "position"],
  },
  "sketch.add_implicit": { payload: { sketch_id: sketchId() } },
  "sketch.project": { payload: { sketch_id: sketchId() } },
  "sketch.set_solved": { payload: { sketch_id: sketchId(), solve: ref("SolveStatus") } },
  "sketch.migrate_signed_distances": { payload: {} },
  "timeline.rollback": {
    payload: { index: nullable(int({ minimum: 0 })), component: nullable(str()) },
    required: ["index"],
  },
  "timeline.group": { payload: { name: text(), feature_ids: list(str(), { minItems: 1 }) } },
  "timeline.edit_group": {
    payload: { group_id: text(), name: text(), collapsed: bool() },
    required: ["group_id"],
  },
  "timeline.ungroup": { payload: { group_id: text() } },
  "visibility.set": { payload: { targets: list(str(), { minItems: 1 }), visible: bool() } },
};

/** Records that op payloads carry and that no document list holds. */
const PAYLOAD_RECORDS: Defs = {
  SketchPatternDirection: record(
    { direction: point2(), count: countText(), spacing: lengthText() },
    { required: ["direction", "count", "spacing"] },
  ),
};

export const opDefs: Defs = {
  ...PAYLOAD_RECORDS,
  ...Object.fromEntries(
    OP_RECORDS_BY_NAME.map((r) => {
      const { payload, required = Object.keys(payload) } = OP_PAYLOADS[r.op];
      return [payloadDefName(r.op), variant("op", r.op, payload, { required })];
    }),
  ),
};
