// The operation schema: the records of its types and ops, its catalogues, the code that reads it
// and the loader of the embedded copy (opsSchema.ts, a chunk of its own).

export type { FeatureTypeEntry, OpEntry, OpsSchema } from "./opsSchema";
export { loadedOpsSchema, loadOpsSchema } from "./load";
export { DEFS_PREFIX, type SchemaNode, type Defs, type ExprKind } from "./build";
export {
  featureInputsSchema,
  featureTypeEntry,
  featureTypes,
  isPlainTitle,
  opEntry,
  opPayloadSchema,
  refName,
  resolveRef,
  UNKNOWN_REF,
} from "./resolve";
export {
  CHANGE_REJECTED,
  errorsText,
  featureInputsSummary,
  featureTypeDisplayName,
  FEATURE_DISPLAY_NAMES,
  NO_OP,
  OPERATION_FAILED,
  opTitle,
  rejectionText,
} from "./titles";
export {
  DERIVED_OPS,
  FEATURE_TYPES,
  inputsDefName,
  OP_FAMILIES,
  OP_NAMES,
  payloadDefName,
  SERVER_ONLY_OPS,
  type Produces,
} from "./catalogue";
export {
  EDIT_FORM,
  EDIT_SKETCH,
  FEATURE_TYPE_RECORDS,
  FEATURE_WORKSPACES,
  featureDialogHooks,
  featureTypeRecord,
  type DialogEditor,
  type DialogExtra,
  type FeatureDialogHooks,
  type FeatureSummary,
  type FeatureTypeRecord,
  type FeatureWorkspace,
  type PreviewKind,
  type RibbonPlace,
  type RibbonPlaces,
} from "./defs/features";
export { OP_RECORDS, opRecord, type OpRecord, type OpTitle } from "./defs/ops";
export { asList, asRecord, isRecord } from "../base/json";
export type * from "./types";

// What the rest of the page imports from the folder's other modules.
export { featureName } from "./docNames";
