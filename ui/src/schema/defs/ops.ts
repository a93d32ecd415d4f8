// Every op the backend accepts, one record each: its name, its payload (one
// closed record tagged by "op"), whether only the backend emits it, and the line
// op titles show for it. The op catalogue, the op union and the payload
// definitions derive from these records, so an op is added or changed here alone.
// In a payload the ids of the objects an op works on come first; records the op
// carries follow.

import {
  anyJson,
  bool,
  camelCase,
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
import {
  componentName,
  configurationRowName,
  featureName,
  occurrenceName,
  scopedName,
  text as shown,
} from "../docNames";
import { asRecord, isRecord } from "../../base/json";
import type { DocumentLike } from "../types";
import { sketchConstraintUnion, sketchDimensionUnion, sketchEntityUnion } from "./contract";
import { commentAnchor, placementTransform, pmiItem } from "./document";
import { feaDefs } from "./fea";
import { featureInputsSummary, featureInputsUnion, featureTypeDisplayName } from "./features";

export type OpTitle = (op: Record<string, unknown>, doc: DocumentLike | null | undefined) => string;

export type OpRecord = {
  /** Family + "." + name, e.g. "sketch.add_entity". */
  op: string;
  /** The payload's properties after its "op" tag. */
  payload: Record<string, SchemaNode>;
  /** The properties that must be present; all of `payload` when left out. */
  required?: readonly string[];
  /** The payload definition's name where it is not the op name in CamelCase. */
  payloadName?: string;
  /** Only the backend emits it, while it recomputes or migrates a document. */
  derived?: true;
  /** The server accepts it only from its own history and merge machinery. */
  serverOnly?: true;
  /** The op's line for people; ops without one show their name in words. */
  title?: OpTitle;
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

export const NO_OVERRIDES = "nothing";
export const COMPONENT_CONFIGURATION = "its component's configuration";
export const NO_ACTIVE_CONFIGURATION = "No active configuration";
export const UNKNOWN_STATE = "?";

function paramSetChanges(op: Record<string, unknown>): string {
  const parts: string[] = [];
  if (op.expression !== undefined) parts.push("= " + shown(op.expression));
  if (typeof op.unit === "string") parts.push("unit " + (op.unit === "" ? "none" : op.unit));
  if (isRecord(op.source)) parts.push("source " + shown(op.source.kind));
  if (op.comment !== undefined) parts.push('comment "' + shown(op.comment) + '"');
  return parts.join(", ");
}

function overridesText(parameters: unknown): string {
  const entries = Object.entries(asRecord(parameters));
  if (entries.length === 0) return NO_OVERRIDES;
  return entries
    .map(([name, value]) => (value === null ? "reset " + name : name + " = " + shown(value)))
    .join(", ");
}

function isEmptyId(id: unknown): boolean {
  return id === undefined || id === null || id === "";
}

export const OP_RECORDS: readonly OpRecord[] = [
  // ---- print build jobs -----------------------------------------------------------------------------------
  {
    op: "am.job_create",
    payload: {
      name: text(),
      family: text(),
      machine: nullable(ref("ProfileChoice")),
      material: nullable(ref("ProfileChoice")),
      process: nullable(ref("ProfileChoice")),
    },
    required: ["name", "family"],
  },
  { op: "am.job_delete", payload: { job_id: text() } },
  { op: "am.job_update", payload: { job_id: text(), name: text() }, required: ["job_id"] },
  {
    op: "am.plate_add",
    payload: { job_id: text(), plate: record({ name: text() }, { required: ["name"] }) },
  },
  {
    op: "am.plate_update",
    payload: { job_id: text(), plate_id: text(), name: text() },
    required: ["job_id", "plate_id"],
  },
  { op: "am.plate_delete", payload: { job_id: text(), plate_id: text() } },
  {
    op: "am.part_add",
    payload: {
      job_id: text(),
      plate_id: text(),
      parts: list(ref("BuildPart"), { minItems: 1 }),
    },
  },
  {
    op: "am.part_update",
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
  { op: "am.part_remove", payload: { job_id: text(), part_ids: list(str(), { minItems: 1 }) } },
  // ---- assembly -------------------------------------------------------------------------------------------
  { op: "assembly.move_occurrences", payload: { occurrence_ids: ids() } },
  { op: "assembly.rigid_group", payload: { occurrence_ids: list(str(), { minItems: 2 }) } },
  { op: "assembly.set_solved", payload: {}, derived: true },
  { op: "assembly.ungroup", payload: { group_id: text() } },
  // ---- browser folders ------------------------------------------------------------------------------------
  { op: "browser.folder", payload: { name: text() }, payloadName: "BrowserFolderCreate" },
  {
    op: "browser.edit_folder",
    payload: { folder_id: text(), name: text() },
    required: ["folder_id"],
    payloadName: "BrowserFolderEdit",
  },
  { op: "browser.delete_folder", payload: { folder_id: text() }, payloadName: "BrowserFolderDelete" },
  // ---- notes ----------------------------------------------------------------------------------------------
  {
    op: "comment.create",
    payload: {
      text: str({ minLength: 1 }),
      anchors: list(commentAnchor(), { default: [] }),
      screenshot: nullable(ref("BlobRef")),
    },
    required: ["text"],
  },
  { op: "comment.reply", payload: { thread_id: text(), text: str({ minLength: 1 }) } },
  { op: "comment.resolve", payload: { thread_id: text(), text: text() }, required: ["thread_id"] },
  { op: "comment.reopen", payload: { thread_id: text() } },
  { op: "comment.delete", payload: { thread_id: text(), reply_id: text() }, required: ["thread_id"] },
  {
    op: "comment.edit",
    payload: { thread_id: text(), anchors: list(commentAnchor()) },
    required: ["thread_id"],
  },
  {
    op: "comment.set_anchor_status",
    payload: { thread_id: text(), anchor_status: list(ref("AnchorStatus")) },
    derived: true,
  },
  // ---- components and occurrences -------------------------------------------------------------------------
  {
    op: "component.create",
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
  {
    op: "component.add_occurrence",
    payload: { component_id: text(), parent_component: nullable(str()), transform: ref("Transform") },
    required: ["component_id"],
  },
  { op: "component.copy", payload: { component_id: text(), occurrence_id: text() } },
  {
    op: "component.edit",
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
  {
    op: "component.delete",
    payload: { component_id: text(), cascade: bool({ default: false }) },
    required: ["component_id"],
  },
  {
    op: "component.delete_occurrence",
    payload: { occurrence_id: text(), cascade: bool({ default: false }) },
    required: ["occurrence_id"],
  },
  { op: "component.rename_occurrence", payload: { occurrence_id: text(), name: str({ minLength: 1 }) } },
  {
    op: "component.move_occurrence",
    payload: { occurrence_id: text(), transform: ref("Transform"), grounded: bool() },
    required: ["occurrence_id"],
  },
  {
    op: "component.mirror",
    payload: {
      occurrence_ids: list(str(), { minItems: 1 }),
      origin: point3(),
      normal: point3(),
      mode: oneOfText(["instance", "copy"], { default: "instance" }),
    },
    required: ["occurrence_ids", "origin", "normal"],
  },
  {
    op: "component.pattern",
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
  {
    op: "component.set_times",
    payload: {
      component_id: text(),
      path: text(),
      configuration: nullable(str()),
      times: { type: "object", additionalProperties: ref("JsonValue") },
    },
    required: ["times"],
  },
  { op: "component.externalise", payload: { component_id: text(), path: text() } },
  { op: "component.break_link", payload: { component_id: text() } },
  { op: "component.import", payload: {} },
  {
    op: "component.move_features",
    payload: {
      component_id: nullable(str()),
      feature_ids: list(str(), { minItems: 1 }),
    },
  },
  { op: "component.migrate_tree", payload: {}, derived: true },
  // ---- configurations -------------------------------------------------------------------------------------
  {
    op: "configuration.create",
    payload: { name: str({ minLength: 1 }), component: nullable(str()) },
    required: ["name"],
    title: (op, doc) =>
      "Create configuration " +
      shown(op.name) +
      (isEmptyId(op.component) ? "" : " of " + componentName(doc, op.component)),
  },
  {
    op: "configuration.edit",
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
    title: (op, doc) => "Edit configuration " + configurationRowName(doc, op.configuration_id),
  },
  {
    op: "configuration.activate",
    payload: { configuration_id: nullable(str()), component: nullable(str()) },
    required: ["configuration_id"],
    title: (op, doc) =>
      isEmptyId(op.configuration_id)
        ? NO_ACTIVE_CONFIGURATION
        : "Activate configuration " + configurationRowName(doc, op.configuration_id),
  },
  {
    op: "configuration.delete",
    payload: { configuration_id: text(), cascade: bool({ default: false }) },
    required: ["configuration_id"],
    title: (op, doc) => "Delete configuration " + configurationRowName(doc, op.configuration_id),
  },
  {
    op: "configuration.set_columns",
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
  {
    op: "configuration.set_family",
    payload: { component: nullable(str()), family: anyJson() },
    required: ["family"],
  },
  // ---- assembly panels ------------------------------------------------------------------------------------
  { op: "contact_set.create", payload: { contact_set: ref("ContactSet") } },
  { op: "contact_set.edit", payload: { contact_set: ref("ContactSet") } },
  { op: "contact_set.delete", payload: { contact_set_id: text() } },
  { op: "exploded_view.create", payload: { view: ref("ExplodedView") } },
  { op: "exploded_view.edit", payload: { view: ref("ExplodedView") } },
  { op: "exploded_view.delete", payload: { view_id: text() } },
  { op: "motion_link.create", payload: { link: ref("MotionLink") } },
  { op: "motion_link.edit", payload: { link: ref("MotionLink") } },
  { op: "motion_link.delete", payload: { link_id: text() } },
  { op: "motion_study.create", payload: { study: ref("MotionStudy") } },
  { op: "motion_study.edit", payload: { study: ref("MotionStudy") } },
  { op: "motion_study.delete", payload: { study_id: text() } },
  { op: "storyboard.create", payload: { storyboard: ref("Storyboard") } },
  { op: "storyboard.edit", payload: { storyboard: ref("Storyboard") } },
  { op: "storyboard.delete", payload: { storyboard_id: text() } },
  {
    op: "joint.create",
    payload: { joint: ref("Joint"), as_built: bool({ default: false }) },
    required: ["joint"],
  },
  {
    op: "joint.edit",
    payload: { joint: ref("Joint"), as_built: bool({ default: false }) },
    required: ["joint"],
  },
  { op: "joint.delete", payload: { joint_id: text() } },
  // ---- document -------------------------------------------------------------------------------------------
  { op: "document.rename", payload: { name: str({ minLength: 1 }) } },
  {
    op: "document.restore",
    payload: { revision: int({ minimum: 0 }), version: nullable(str()) },
    required: ["revision"],
    serverOnly: true,
  },
  {
    op: "merge.resolve",
    payload: {
      key: list({ type: ["string", "integer"] }, { minItems: 1 }),
      take: oneOfText(["branch", "target", "custom"]),
      value: anyJson({ default: null }),
    },
    required: ["key", "take"],
    serverOnly: true,
  },
  // ---- drawings -------------------------------------------------------------------------------------------
  {
    op: "drawing.create",
    payload: {
      drawing_id: text(),
      name: text(),
      sheet: ref("DrawingSheet"),
      template: oneOfText(["iso", "asme"], { default: "iso" }),
      title_block: ref("TitleBlock"),
    },
    required: ["drawing_id", "name"],
  },
  {
    op: "drawing.edit",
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
  { op: "drawing.delete", payload: { drawing_id: text() } },
  { op: "drawing.add_view", payload: { drawing_id: text(), view: { type: "object" } } },
  { op: "drawing.edit_view", payload: { drawing_id: text(), view_id: text(), set: { type: "object" } } },
  { op: "drawing.delete_view", payload: { drawing_id: text(), view_id: text() } },
  { op: "drawing.add_annotation", payload: { drawing_id: text(), item: { type: "object" } } },
  {
    op: "drawing.edit_annotation",
    payload: { drawing_id: text(), annotation_id: text(), set: { type: "object" } },
  },
  { op: "drawing.delete_annotation", payload: { drawing_id: text(), annotation_id: text() } },
  { op: "drawing.set_ref_fingerprints", payload: { drawing_id: text() }, derived: true },
  // ---- fasteners ------------------------------------------------------------------------------------------
  { op: "fastener.insert", payload: {} },
  {
    op: "fastener.resize",
    payload: {
      occurrence: text(),
      size: text(),
      length: lengthText(),
      all_instances: bool({ default: true }),
      holes: bool({ default: false }),
    },
    required: ["occurrence"],
  },
  // ---- simulation -----------------------------------------------------------------------------------------
  { op: "fea.study_create", payload: { study: ref("FeaStudy") } },
  { op: "fea.study_update", payload: { study_id: text(), ...studyChanges() }, required: ["study_id"] },
  { op: "fea.study_delete", payload: { study_id: text() } },
  { op: "fea.load_add", payload: { study_id: text(), load: ref("FeaLoad") } },
  { op: "fea.load_edit", payload: { study_id: text(), load: ref("FeaLoad") } },
  { op: "fea.load_delete", payload: { study_id: text(), load_id: text() } },
  {
    op: "fea.loads_set",
    payload: { study_id: text(), loads: list(ref("FeaLoad")), replace_prefix: text() },
    required: ["study_id", "loads"],
  },
  { op: "fea.load_case_add", payload: { study_id: text(), load_case: ref("FeaLoadCase") } },
  { op: "fea.load_case_edit", payload: { study_id: text(), load_case: ref("FeaLoadCase") } },
  { op: "fea.load_case_delete", payload: { study_id: text(), load_case_id: text() } },
  { op: "fea.connector_add", payload: { study_id: text(), connector: ref("FeaConnector") } },
  { op: "fea.connector_edit", payload: { study_id: text(), connector: ref("FeaConnector") } },
  { op: "fea.connector_delete", payload: { study_id: text(), connector_id: text() } },
  { op: "fea.weld_add", payload: { study_id: text(), weld: ref("FeaWeld") } },
  { op: "fea.weld_edit", payload: { study_id: text(), weld: ref("FeaWeld") } },
  { op: "fea.weld_delete", payload: { study_id: text(), weld_id: text() } },
  {
    op: "fea.material_assign",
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
  { op: "fea.set_fingerprints", payload: { study_id: text() }, derived: true },
  // ---- features -------------------------------------------------------------------------------------------
  {
    op: "feature.create",
    payload: {
      feature_id: text(),
      name: text(),
      inputs: featureInputsUnion(),
      index: int({ minimum: 0 }),
      component: nullable(str()),
    },
    required: ["inputs"],
    title: (op, doc) => {
      const inputs = asRecord(op.inputs);
      const named = typeof op.name === "string" && op.name !== "" ? ' "' + op.name + '"' : "";
      return (
        "Create " +
        featureTypeDisplayName(shown(inputs.type)) +
        named +
        " (" +
        featureInputsSummary(inputs, doc) +
        ")"
      );
    },
  },
  {
    op: "feature.edit",
    payload: { feature_id: featureId(), inputs: featureInputsUnion(), name: text() },
    required: ["feature_id", "inputs"],
    title: (op, doc) =>
      "Edit " + featureName(doc, op.feature_id) + " (" + featureInputsSummary(op.inputs, doc) + ")",
  },
  {
    op: "feature.delete",
    payload: { feature_id: featureId(), cascade: bool({ default: false }) },
    required: ["feature_id"],
    title: (op, doc) =>
      "Delete " + featureName(doc, op.feature_id) + (op.cascade === true ? " and dependents" : ""),
  },
  {
    op: "feature.suppress",
    payload: { feature_id: featureId(), suppressed: bool({ default: true }) },
    required: ["feature_id"],
    title: (op, doc) =>
      (op.suppressed === false ? "Unsuppress" : "Suppress") + " " + featureName(doc, op.feature_id),
  },
  {
    op: "feature.rename",
    payload: { feature_id: featureId(), name: str({ minLength: 1 }) },
    title: (op, doc) => "Rename " + featureName(doc, op.feature_id) + " to " + shown(op.name),
  },
  {
    op: "feature.rename_body",
    payload: { feature_id: featureId(), body: text(), name: nullable(str()) },
    required: ["feature_id", "body", "name"],
  },
  {
    op: "feature.reorder",
    payload: { feature_id: featureId(), index: int({ minimum: 0 }) },
    title: (op, doc) => "Move " + featureName(doc, op.feature_id) + " to position " + (Number(op.index) + 1),
  },
  {
    op: "feature.set_material",
    payload: { feature_id: featureId(), body: text(), material: nullable(str()) },
    required: ["feature_id", "material"],
  },
  {
    op: "feature.set_status",
    payload: { feature_id: featureId(), status: ref("FeatureStatus") },
    derived: true,
    title: (op, doc) =>
      "Status of " +
      featureName(doc, op.feature_id) +
      ": " +
      shown(asRecord(op.status).state ?? UNKNOWN_STATE),
  },
  { op: "feature.set_ref_fingerprints", payload: { feature_id: featureId() }, derived: true },
  { op: "feature.migrate_face_normals", payload: {}, derived: true },
  // ---- form and freeform editing --------------------------------------------------------------------------
  {
    op: "form.move",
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
  {
    op: "form.move_vertices",
    payload: {
      feature_id: featureId(),
      vertices: list(int({ minimum: 0 })),
      offsets: list(point3()),
    },
  },
  {
    op: "form.insert_edge_loop",
    payload: {
      feature_id: featureId(),
      edge: list(int({ minimum: 0 }), { minItems: 2, maxItems: 2 }),
      position: num({ minimum: 0.05, maximum: 0.95, default: 0.5 }),
    },
  },
  {
    op: "form.extrude",
    payload: {
      feature_id: featureId(),
      faces: list(int({ minimum: 0 }), { minItems: 1 }),
      distance: num(),
    },
  },
  {
    op: "form.crease",
    payload: {
      feature_id: featureId(),
      edges: list(int({ minimum: 0 }), { minItems: 1 }),
      crease: bool(),
    },
  },
  {
    op: "form.make_handle",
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
  { op: "form.remove_handle", payload: { feature_id: featureId(), name: text() } },
  { op: "form.reloft", payload: { feature_id: featureId() } },
  { op: "form.sync_cage", payload: { feature_id: featureId() }, derived: true },
  {
    op: "freeform.move",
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
  {
    op: "freeform.crease",
    payload: {
      feature_id: featureId(),
      edges: list(int({ minimum: 0 }), { minItems: 1 }),
      crease: bool(),
      sharpness: num({ minimum: 0.1, maximum: 10, default: 10 }),
    },
    required: ["feature_id", "edges", "crease"],
  },
  {
    op: "freeform.refine",
    payload: { feature_id: featureId(), faces: list(int({ minimum: 0 }), { minItems: 1 }) },
  },
  // ---- materials ------------------------------------------------------------------------------------------
  { op: "material.create", payload: { material: ref("Material") } },
  { op: "material.update", payload: { material: ref("Material") } },
  {
    op: "material.delete",
    payload: { material_id: text(), replace_with: text() },
    required: ["material_id"],
  },
  // ---- occurrences ----------------------------------------------------------------------------------------
  {
    op: "occurrence.set_parameters",
    payload: {
      occurrence_id: text(),
      parameters: nullableTextMap(),
      configuration: nullable(str()),
      clear: bool({ default: false }),
    },
    required: ["occurrence_id"],
    title: (op, doc) =>
      "Override " +
      occurrenceName(doc, op.occurrence_id) +
      ": " +
      (op.clear === true ? "clear, " : "") +
      overridesText(op.parameters),
  },
  {
    op: "occurrence.set_configuration",
    payload: { occurrence_id: text(), configuration_id: nullable(str()) },
    title: (op, doc) =>
      occurrenceName(doc, op.occurrence_id) +
      " uses " +
      (isEmptyId(op.configuration_id)
        ? COMPONENT_CONFIGURATION
        : configurationRowName(doc, op.configuration_id)),
  },
  { op: "occurrence.set_flexible", payload: { occurrence_id: text(), flexible: bool() } },
  // ---- parameters -----------------------------------------------------------------------------------------
  {
    op: "param.create",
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
    title: (op, doc) =>
      "Create parameter " +
      scopedName(doc, op.component, op.name) +
      " = " +
      shown(op.expression) +
      (isRecord(op.source) ? " [" + shown(op.source.kind) + "]" : "") +
      (op.exposed === true ? " (exposed)" : ""),
  },
  {
    op: "param.set",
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
    title: (op) => ("Set parameter " + shown(op.name) + " " + paramSetChanges(op)).trim(),
  },
  {
    op: "param.set_exposed",
    payload: { name: text(), component: nullable(str()), exposed: bool() },
    required: ["name", "exposed"],
    title: (op, doc) =>
      (op.exposed === false ? "Unexpose" : "Expose") + " parameter " + scopedName(doc, op.component, op.name),
  },
  {
    op: "param.delete",
    payload: { name: text(), component: nullable(str()) },
    required: ["name"],
    title: (op) => "Delete parameter " + shown(op.name),
  },
  {
    op: "param.promote",
    payload: { name: str({ minLength: 1 }), sketch_id: sketchId(), dimension_id: text() },
  },
  { op: "param.migrate_scopes", payload: {}, derived: true },
  { op: "part.mount", payload: {} },
  // ---- 3D annotations -------------------------------------------------------------------------------------
  { op: "pmi.add", payload: { item: pmiItem() } },
  { op: "pmi.edit", payload: { pmi_id: text(), set: { type: "object" } } },
  { op: "pmi.delete", payload: { pmi_id: text() } },
  { op: "pmi.set_ref_fingerprints", payload: { pmi_id: text() }, derived: true },
  // ---- routing --------------------------------------------------------------------------------------------
  { op: "route.create", payload: { route: ref("Route") } },
  {
    op: "route.connect",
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
  {
    op: "route.edit",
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
  { op: "route.delete", payload: { route_id: text() } },
  { op: "route.replace", payload: { route_id: text(), route: ref("Route") } },
  {
    op: "route.add_node",
    payload: {
      route_id: text(),
      node: record({ position: point3(), anchor: anyJson() }, { required: ["position"] }),
      from_node: text(),
      path: text(),
    },
    required: ["route_id", "node"],
  },
  { op: "route.edit_node", payload: { route_id: text(), node_id: text() } },
  { op: "route.move_node", payload: { route_id: text(), node_id: text(), position: point3() } },
  { op: "route.delete_node", payload: { route_id: text(), node_id: text() } },
  { op: "route.add_segment", payload: { route_id: text() } },
  {
    op: "route.edit_segment",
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
  { op: "route.split_segment", payload: { route_id: text(), segment_id: text(), position: point3() } },
  { op: "route.delete_segment", payload: { route_id: text(), segment_id: text() } },
  {
    op: "route.set_fitting",
    payload: { route_id: text(), node_id: text(), fitting: text(), flip: bool({ default: false }) },
    required: ["route_id", "node_id", "fitting"],
  },
  {
    op: "route.add_clip",
    payload: {
      route_id: text(),
      clip: record(
        { segment: text(), at: lengthText(), kind: text() },
        { required: ["segment", "at", "kind"] },
      ),
    },
  },
  { op: "route.delete_clip", payload: { route_id: text(), clip_id: text() } },
  { op: "route.set_constraint", payload: { route_id: text(), constraint: { type: "object" } } },
  { op: "route.delete_constraint", payload: { route_id: text(), constraint_id: text() } },
  { op: "route.set_wire", payload: { route_id: text(), wire: ref("RouteWire") } },
  { op: "route.delete_wire", payload: { route_id: text(), wire_id: text() } },
  {
    op: "route.set_spool",
    payload: {
      route_id: text(),
      spool: ref("RouteSpool"),
    },
  },
  { op: "route.delete_spool", payload: { route_id: text(), spool_id: text() } },
  { op: "route.spec_define", payload: { spec: anyJson() } },
  { op: "route.spec_delete", payload: { spec_id: text() } },
  { op: "routing.set_rules", payload: { rules: anyJson() } },
  // ---- sketches -------------------------------------------------------------------------------------------
  { op: "sketch.add_entity", payload: { sketch_id: sketchId(), entity: sketchEntityUnion() } },
  { op: "sketch.edit_entity", payload: { sketch_id: sketchId(), entity: sketchEntityUnion() } },
  {
    op: "sketch.delete_entity",
    payload: { sketch_id: sketchId(), entity_id: entityId(), cascade: bool({ default: false }) },
    required: ["sketch_id", "entity_id"],
  },
  { op: "sketch.add_constraint", payload: { sketch_id: sketchId(), constraint: sketchConstraintUnion() } },
  { op: "sketch.delete_constraint", payload: { sketch_id: sketchId(), constraint_id: text() } },
  { op: "sketch.add_dimension", payload: { sketch_id: sketchId(), dimension: sketchDimensionUnion() } },
  {
    op: "sketch.set_dimension",
    payload: {
      sketch_id: sketchId(),
      dimension_id: text(),
      name: text(),
      expression: text(),
      driving: bool(),
    },
    required: ["sketch_id", "dimension_id"],
  },
  { op: "sketch.delete_dimension", payload: { sketch_id: sketchId(), dimension_id: text() } },
  { op: "sketch.trim", payload: { sketch_id: sketchId(), entity_id: entityId(), pick: point2() } },
  { op: "sketch.extend", payload: { sketch_id: sketchId(), entity_id: entityId(), pick: point2() } },
  {
    op: "sketch.break",
    payload: {
      sketch_id: sketchId(),
      entity_id: entityId(),
      at: point2(),
      at_intersections: bool({ default: false }),
    },
    required: ["sketch_id", "entity_id"],
  },
  {
    op: "sketch.offset",
    payload: {
      sketch_id: sketchId(),
      entity_ids: list(entityId(), { minItems: 1 }),
      distance: lengthText(),
      pick: point2(),
      construction: bool({ default: false }),
    },
    required: ["sketch_id", "entity_ids", "distance", "pick"],
  },
  {
    op: "sketch.fillet",
    payload: {
      sketch_id: sketchId(),
      point_id: entityId(),
      curve_a: entityId(),
      curve_b: entityId(),
      radius: lengthText(),
    },
    required: ["sketch_id", "radius"],
  },
  {
    op: "sketch.chamfer",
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
  {
    op: "sketch.mirror",
    payload: {
      sketch_id: sketchId(),
      entity_ids: list(entityId(), { minItems: 1 }),
      axis_line_id: entityId(),
    },
  },
  {
    op: "sketch.transform",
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
  {
    op: "sketch.pattern",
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
  {
    op: "sketch.include",
    payload: {
      sketch_id: sketchId(),
      source_sketch_id: sketchId(),
      entity_ids: list(str(), { minItems: 1 }),
    },
  },
  {
    op: "sketch.add_text",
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
  { op: "sketch.add_implicit", payload: { sketch_id: sketchId() } },
  { op: "sketch.project", payload: { sketch_id: sketchId() } },
  { op: "sketch.set_solved", payload: { sketch_id: sketchId(), solve: ref("SolveStatus") }, derived: true },
  { op: "sketch.migrate_signed_distances", payload: {}, derived: true },
  // ---- timeline and visibility ----------------------------------------------------------------------------
  {
    op: "timeline.rollback",
    payload: { index: nullable(int({ minimum: 0 })), component: nullable(str()) },
    required: ["index"],
    title: (op) =>
      op.index === null || op.index === undefined
        ? "Roll timeline forward"
        : "Roll timeline back to position " + shown(op.index),
  },
  { op: "timeline.group", payload: { name: text(), feature_ids: list(str(), { minItems: 1 }) } },
  {
    op: "timeline.edit_group",
    payload: { group_id: text(), name: text(), collapsed: bool() },
    required: ["group_id"],
  },
  { op: "timeline.ungroup", payload: { group_id: text() } },
  { op: "visibility.set", payload: { targets: list(str(), { minItems: 1 }), visible: bool() } },
];

/** Records that op payloads carry and that no document list holds. */
const PAYLOAD_RECORDS: Defs = {
  SketchPatternDirection: record(
    { direction: point2(), count: countText(), spacing: lengthText() },
    { required: ["direction", "count", "spacing"] },
  ),
};

/** The records in catalogue order, by op name. */
export const OP_RECORDS_BY_NAME: readonly OpRecord[] = [...OP_RECORDS].sort((a, b) =>
  a.op < b.op ? -1 : a.op > b.op ? 1 : 0,
);

const RECORDS_BY_OP: ReadonlyMap<string, OpRecord> = new Map(OP_RECORDS.map((r) => [r.op, r]));

export function opRecord(op: string): OpRecord | undefined {
  return RECORDS_BY_OP.get(op);
}

/** "sketch.add_entity" -> "sketch add entity". */
export function opInWords(op: string): string {
  return op.replace(".", " ").replaceAll("_", " ");
}

/** The name of an op's payload definition ("am.job_create" -> "AmJobCreate"). */
export function payloadDefName(op: string): string {
  return opRecord(op)?.payloadName ?? camelCase(op);
}

export const opDefs: Defs = {
  ...PAYLOAD_RECORDS,
  ...Object.fromEntries(
    OP_RECORDS_BY_NAME.map((r) => {
      const required = r.required ?? Object.keys(r.payload);
      return [payloadDefName(r.op), variant("op", r.op, r.payload, { required })];
    }),
  ),
};
