// The two catalogues at the schema's root, as the page reads them: every feature
// type the document can hold, and every op the backend accepts. Both derive from
// the records in defs/features.ts and defs/ops.ts.

import { FEATURE_TYPE_RECORDS, type Produces } from "./defs/features";
import { OP_RECORDS_BY_NAME } from "./defs/ops";

export type { Produces };
export { camelCase, inputsDefName } from "./build";
export { payloadDefName } from "./defs/ops";

/** Feature type -> [display title, what the feature makes]. */
export const FEATURE_TYPES: Record<string, [string, Produces[]]> = Object.fromEntries(
  FEATURE_TYPE_RECORDS.map((r) => [r.type, [r.title, [...r.produces]]]),
);

export const OP_NAMES: readonly string[] = OP_RECORDS_BY_NAME.map((r) => r.op);

/** Op family -> the op names of the family; the op name is family + "." + name. */
export const OP_FAMILIES: Record<string, string[]> = {};
for (const op of OP_NAMES) {
  const dot = op.indexOf(".");
  (OP_FAMILIES[op.slice(0, dot)] ??= []).push(op.slice(dot + 1));
}

/** Ops that only the backend emits while it recomputes or migrates a document. */
export const DERIVED_OPS: readonly string[] = OP_RECORDS_BY_NAME.filter((r) => r.derived).map((r) => r.op);

/** Ops that the server accepts only from its own history and merge machinery. */
export const SERVER_ONLY_OPS: readonly string[] = OP_RECORDS_BY_NAME.filter((r) => r.serverOnly).map(
  (r) => r.op,
);
