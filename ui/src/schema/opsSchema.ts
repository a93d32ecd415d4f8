// The page's embedded copy of the operation schema (JSON Schema draft 2020-12).
// It is assembled once, at module load, from the definition sources in defs/
// and the catalogues, and frozen: every reader shares this one read-only copy.

import { type Defs, DEFS_PREFIX, propertyTitle, ref, type SchemaNode, tagged, withTitles } from "./build";
import { inputsDefName } from "./build";
import { contractDefs } from "./defs/contract";
import { documentDefs } from "./defs/document";
import { feaDefs } from "./defs/fea";
import { featureDefs } from "./defs/featureInputs";
import { FEATURE_TYPE_RECORDS, type Produces } from "./defs/features";
import { OP_RECORDS_BY_NAME, opInWords, payloadDefName } from "./defs/ops";
import { opDefs } from "./defs/opPayloads";

export const SCHEMA_ID = "https://kelda.invalid/schema/ops.schema.json";
export const SCHEMA_DIALECT = "https://json-schema.org/draft/2020-12/schema";
export const SCHEMA_TITLE = "SchemaRoot";
export const SCHEMA_DESCRIPTION = "Root of the exported schema; each property is one public contract type.";

export type FeatureTypeEntry = { $ref: string; title: string; description: string; produces: Produces[] };
export type OpEntry = { $ref: string; derived: boolean; description: string; server_only?: true };

export type OpsSchema = {
  $schema: string;
  $id: string;
  title: string;
  description: string;
  type: "object";
  additionalProperties: false;
  properties: Record<string, SchemaNode>;
  required: string[];
  $defs: Defs;
  "x-kelda-feature-types": Record<string, FeatureTypeEntry>;
  "x-kelda-ops": Record<string, OpEntry>;
};

/** The ten public contract types, in the root's order: property -> definition. */
export const ROOT_TYPES: ReadonlyArray<[string, string | null]> = [
  ["op", null],
  ["document", "Document"],
  ["apply_result", "ApplyResult"],
  ["op_error", "OpError"],
  ["actor", "Actor"],
  ["log_entry", "LogEntry"],
  ["branch_info", "BranchInfo"],
  ["accept_result", "AcceptResult"],
  ["version_info", "VersionInfo"],
  ["resolution", "Resolution"],
];

function opUnion(): SchemaNode {
  return tagged("op", Object.fromEntries(OP_RECORDS_BY_NAME.map((r) => [r.op, payloadDefName(r.op)])));
}

/** Joins the definition sources; a name defined twice is a mistake in the sources, not a choice. */
function mergeDefs(sources: Defs[]): Defs {
  const merged: Defs = {};
  for (const source of sources) {
    for (const [name, def] of Object.entries(source)) {
      if (Object.hasOwn(merged, name)) throw new Error("schema definition " + name + " is defined twice");
      merged[name] = def;
    }
  }
  return merged;
}

function buildSchema(): OpsSchema {
  const merged = mergeDefs([contractDefs, documentDefs, feaDefs, featureDefs, opDefs]);

  const featureTypes: Record<string, FeatureTypeEntry> = {};
  for (const { type, title, produces } of FEATURE_TYPE_RECORDS) {
    featureTypes[type] = {
      $ref: DEFS_PREFIX + inputsDefName(type),
      title,
      description: title,
      produces: [...produces],
    };
  }
  const ops: Record<string, OpEntry> = {};
  for (const { op, derived, serverOnly } of OP_RECORDS_BY_NAME) {
    // The page carries no backend documentation; an op is described by its name in words.
    const entry: OpEntry = {
      $ref: DEFS_PREFIX + payloadDefName(op),
      derived: derived === true,
      description: opInWords(op),
    };
    if (serverOnly) entry.server_only = true;
    ops[op] = entry;
  }

  const properties: Record<string, SchemaNode> = {};
  for (const [key, def] of ROOT_TYPES) {
    properties[key] = { title: propertyTitle(key), ...(def === null ? opUnion() : ref(def)) };
  }

  return {
    $schema: SCHEMA_DIALECT,
    $id: SCHEMA_ID,
    title: SCHEMA_TITLE,
    description: SCHEMA_DESCRIPTION,
    type: "object",
    additionalProperties: false,
    properties,
    required: ROOT_TYPES.map(([key]) => key),
    $defs: withTitles(merged),
    "x-kelda-feature-types": featureTypes,
    "x-kelda-ops": ops,
  };
}

function deepFreeze<T>(value: T): T {
  if (value !== null && typeof value === "object" && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const child of Object.values(value as object)) deepFreeze(child);
  }
  return value;
}

/** The embedded operation schema, read-only. */
export const opsSchema: OpsSchema = deepFreeze(buildSchema());
