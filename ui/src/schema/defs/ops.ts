// Every op the backend accepts, one record each: its name, whether only the backend
// emits it, and the line op titles show for it; its payload stands in opPayloads.ts,
// which loads with the schema. The op catalogue, the op union and the payload
// definitions derive from these records and the payloads.

import { camelCase } from "../build";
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
import { featureInputsSummary, featureTypeDisplayName } from "./features";

export type OpTitle = (op: Record<string, unknown>, doc: DocumentLike | null | undefined) => string;

export type OpRecord = {
  /** Family + "." + name, e.g. "sketch.add_entity". */
  op: string;
  /** The payload definition's name where it is not the op name in CamelCase. */
  payloadName?: string;
  /** Only the backend emits it, while it recomputes or migrates a document. */
  derived?: true;
  /** The server accepts it only from its own history and merge machinery. */
  serverOnly?: true;
  /** The op's line for people; ops without one show their name in words. */
  title?: OpTitle;
};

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
  { op: "am.job_create" },
  { op: "am.job_delete" },
  { op: "am.job_update" },
  { op: "am.plate_add" },
  { op: "am.plate_update" },
  { op: "am.plate_delete" },
  { op: "am.part_add" },
  { op: "am.part_update" },
  { op: "am.part_remove" },
  // ---- assembly -------------------------------------------------------------------------------------------
  { op: "assembly.move_occurrences" },
  { op: "assembly.rigid_group" },
  { op: "assembly.set_solved", derived: true },
  { op: "assembly.ungroup" },
  // ---- browser folders ------------------------------------------------------------------------------------
  { op: "browser.folder", payloadName: "BrowserFolderCreate" },
  { op: "browser.edit_folder", payloadName: "BrowserFolderEdit" },
  { op: "browser.delete_folder", payloadName: "BrowserFolderDelete" },
  // ---- notes ----------------------------------------------------------------------------------------------
  { op: "comment.create" },
  { op: "comment.reply" },
  { op: "comment.resolve" },
  { op: "comment.reopen" },
  { op: "comment.delete" },
  { op: "comment.edit" },
  { op: "comment.set_anchor_status", derived: true },
  // ---- components and occurrences -------------------------------------------------------------------------
  { op: "component.create" },
  { op: "component.add_occurrence" },
  { op: "component.copy" },
  { op: "component.edit" },
  { op: "component.delete" },
  { op: "component.delete_occurrence" },
  { op: "component.rename_occurrence" },
  { op: "component.move_occurrence" },
  { op: "component.mirror" },
  { op: "component.pattern" },
  { op: "component.set_times" },
  { op: "component.externalise" },
  { op: "component.break_link" },
  { op: "component.import" },
  { op: "component.move_features" },
  { op: "component.migrate_tree", derived: true },
  // ---- configurations -------------------------------------------------------------------------------------
  {
    op: "configuration.create",
    title: (op, doc) =>
      "Create configuration " +
      shown(op.name) +
      (isEmptyId(op.component) ? "" : " of " + componentName(doc, op.component)),
  },
  {
    op: "configuration.edit",
    title: (op, doc) => "Edit configuration " + configurationRowName(doc, op.configuration_id),
  },
  {
    op: "configuration.activate",
    title: (op, doc) =>
      isEmptyId(op.configuration_id)
        ? NO_ACTIVE_CONFIGURATION
        : "Activate configuration " + configurationRowName(doc, op.configuration_id),
  },
  {
    op: "configuration.delete",
    title: (op, doc) => "Delete configuration " + configurationRowName(doc, op.configuration_id),
  },
  { op: "configuration.set_columns" },
  { op: "configuration.set_family" },
  // ---- assembly panels ------------------------------------------------------------------------------------
  { op: "contact_set.create" },
  { op: "contact_set.edit" },
  { op: "contact_set.delete" },
  { op: "exploded_view.create" },
  { op: "exploded_view.edit" },
  { op: "exploded_view.delete" },
  { op: "motion_link.create" },
  { op: "motion_link.edit" },
  { op: "motion_link.delete" },
  { op: "motion_study.create" },
  { op: "motion_study.edit" },
  { op: "motion_study.delete" },
  { op: "storyboard.create" },
  { op: "storyboard.edit" },
  { op: "storyboard.delete" },
  { op: "joint.create" },
  { op: "joint.edit" },
  { op: "joint.delete" },
  // ---- document -------------------------------------------------------------------------------------------
  { op: "document.rename" },
  { op: "document.restore", serverOnly: true },
  { op: "merge.resolve", serverOnly: true },
  // ---- drawings -------------------------------------------------------------------------------------------
  { op: "drawing.create" },
  { op: "drawing.edit" },
  { op: "drawing.delete" },
  { op: "drawing.add_view" },
  { op: "drawing.edit_view" },
  { op: "drawing.delete_view" },
  { op: "drawing.add_annotation" },
  { op: "drawing.edit_annotation" },
  { op: "drawing.delete_annotation" },
  { op: "drawing.set_ref_fingerprints", derived: true },
  // ---- fasteners ------------------------------------------------------------------------------------------
  { op: "fastener.insert" },
  { op: "fastener.resize" },
  // ---- simulation -----------------------------------------------------------------------------------------
  { op: "fea.study_create" },
  { op: "fea.study_update" },
  { op: "fea.study_delete" },
  { op: "fea.load_add" },
  { op: "fea.load_edit" },
  { op: "fea.load_delete" },
  { op: "fea.loads_set" },
  { op: "fea.load_case_add" },
  { op: "fea.load_case_edit" },
  { op: "fea.load_case_delete" },
  { op: "fea.connector_add" },
  { op: "fea.connector_edit" },
  { op: "fea.connector_delete" },
  { op: "fea.weld_add" },
  { op: "fea.weld_edit" },
  { op: "fea.weld_delete" },
  { op: "fea.material_assign" },
  { op: "fea.set_fingerprints", derived: true },
  // ---- features -------------------------------------------------------------------------------------------
  {
    op: "feature.create",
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
    title: (op, doc) =>
      "Edit " + featureName(doc, op.feature_id) + " (" + featureInputsSummary(op.inputs, doc) + ")",
  },
  {
    op: "feature.delete",
    title: (op, doc) =>
      "Delete " + featureName(doc, op.feature_id) + (op.cascade === true ? " and dependents" : ""),
  },
  {
    op: "feature.suppress",
    title: (op, doc) =>
      (op.suppressed === false ? "Unsuppress" : "Suppress") + " " + featureName(doc, op.feature_id),
  },
  {
    op: "feature.rename",
    title: (op, doc) => "Rename " + featureName(doc, op.feature_id) + " to " + shown(op.name),
  },
  { op: "feature.rename_body" },
  {
    op: "feature.reorder",
    title: (op, doc) => "Move " + featureName(doc, op.feature_id) + " to position " + (Number(op.index) + 1),
  },
  { op: "feature.set_material" },
  {
    op: "feature.set_status",
    derived: true,
    title: (op, doc) =>
      "Status of " +
      featureName(doc, op.feature_id) +
      ": " +
      shown(asRecord(op.status).state ?? UNKNOWN_STATE),
  },
  { op: "feature.set_ref_fingerprints", derived: true },
  { op: "feature.migrate_face_normals", derived: true },
  // ---- form and freeform editing --------------------------------------------------------------------------
  { op: "form.move" },
  { op: "form.move_vertices" },
  { op: "form.insert_edge_loop" },
  { op: "form.extrude" },
  { op: "form.crease" },
  { op: "form.make_handle" },
  { op: "form.remove_handle" },
  { op: "form.reloft" },
  { op: "form.sync_cage", derived: true },
  { op: "freeform.move" },
  { op: "freeform.crease" },
  { op: "freeform.refine" },
  // ---- materials ------------------------------------------------------------------------------------------
  { op: "material.create" },
  { op: "material.update" },
  { op: "material.delete" },
  // ---- occurrences ----------------------------------------------------------------------------------------
  {
    op: "occurrence.set_parameters",
    title: (op, doc) =>
      "Override " +
      occurrenceName(doc, op.occurrence_id) +
      ": " +
      (op.clear === true ? "clear, " : "") +
      overridesText(op.parameters),
  },
  {
    op: "occurrence.set_configuration",
    title: (op, doc) =>
      occurrenceName(doc, op.occurrence_id) +
      " uses " +
      (isEmptyId(op.configuration_id)
        ? COMPONENT_CONFIGURATION
        : configurationRowName(doc, op.configuration_id)),
  },
  { op: "occurrence.set_flexible" },
  // ---- parameters -----------------------------------------------------------------------------------------
  {
    op: "param.create",
    title: (op, doc) =>
      "Create parameter " +
      scopedName(doc, op.component, op.name) +
      " = " +
      shown(op.expression) +
      (isRecord(op.source) ? " [" + shown(op.source.kind) + "]" : "") +
      (op.exposed === true ? " (exposed)" : ""),
  },
  { op: "param.set", title: (op) => ("Set parameter " + shown(op.name) + " " + paramSetChanges(op)).trim() },
  {
    op: "param.set_exposed",
    title: (op, doc) =>
      (op.exposed === false ? "Unexpose" : "Expose") + " parameter " + scopedName(doc, op.component, op.name),
  },
  { op: "param.delete", title: (op) => "Delete parameter " + shown(op.name) },
  { op: "param.promote" },
  { op: "param.migrate_scopes", derived: true },
  { op: "part.mount" },
  // ---- 3D annotations -------------------------------------------------------------------------------------
  { op: "pmi.add" },
  { op: "pmi.edit" },
  { op: "pmi.delete" },
  { op: "pmi.set_ref_fingerprints", derived: true },
  // ---- routing --------------------------------------------------------------------------------------------
  { op: "route.create" },
  { op: "route.connect" },
  { op: "route.edit" },
  { op: "route.delete" },
  { op: "route.replace" },
  { op: "route.add_node" },
  { op: "route.edit_node" },
  { op: "route.move_node" },
  { op: "route.delete_node" },
  { op: "route.add_segment" },
  { op: "route.edit_segment" },
  { op: "route.split_segment" },
  { op: "route.delete_segment" },
  { op: "route.set_fitting" },
  { op: "route.add_clip" },
  { op: "route.delete_clip" },
  { op: "route.set_constraint" },
  { op: "route.delete_constraint" },
  { op: "route.set_wire" },
  { op: "route.delete_wire" },
  { op: "route.set_spool" },
  { op: "route.delete_spool" },
  { op: "route.spec_define" },
  { op: "route.spec_delete" },
  { op: "routing.set_rules" },
  // ---- sketches -------------------------------------------------------------------------------------------
  { op: "sketch.add_entity" },
  { op: "sketch.edit_entity" },
  { op: "sketch.delete_entity" },
  { op: "sketch.add_constraint" },
  { op: "sketch.delete_constraint" },
  { op: "sketch.add_dimension" },
  { op: "sketch.set_dimension" },
  { op: "sketch.delete_dimension" },
  { op: "sketch.trim" },
  { op: "sketch.extend" },
  { op: "sketch.break" },
  { op: "sketch.offset" },
  { op: "sketch.fillet" },
  { op: "sketch.chamfer" },
  { op: "sketch.mirror" },
  { op: "sketch.transform" },
  { op: "sketch.pattern" },
  { op: "sketch.include" },
  { op: "sketch.add_text" },
  { op: "sketch.add_implicit" },
  { op: "sketch.project" },
  { op: "sketch.set_solved", derived: true },
  { op: "sketch.migrate_signed_distances", derived: true },
  // ---- timeline and visibility ----------------------------------------------------------------------------
  {
    op: "timeline.rollback",
    title: (op) =>
      op.index === null || op.index === undefined
        ? "Roll timeline forward"
        : "Roll timeline back to position " + shown(op.index),
  },
  { op: "timeline.group" },
  { op: "timeline.edit_group" },
  { op: "timeline.ungroup" },
  { op: "visibility.set" },
];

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
