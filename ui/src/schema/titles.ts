// One-line descriptions of ops for people: the history list, change-set
// entries and the assistant's tool calls. Each op's and feature type's own
// texts sit in its record (defs/ops.ts, defs/features.ts); this is where they
// are read.

import { opInWords, opRecord } from "./defs/ops";
import { text } from "./docNames";
import { isRecord } from "../base/json";
import type { DocumentLike } from "./types";

export { CHANGE_REJECTED, errorsText, OPERATION_FAILED, rejectionText } from "./errorsText";
export {
  COSMETIC,
  DEFAULT_OPERATION,
  DEFAULT_REVOLVE_EXTENT,
  FEATURE_DISPLAY_NAMES,
  featureInputsSummary,
  featureTypeDisplayName,
  FULL_TURN,
} from "./defs/features";
export { COMPONENT_CONFIGURATION, NO_ACTIVE_CONFIGURATION, NO_OVERRIDES, UNKNOWN_STATE } from "./defs/ops";

export const NO_OP = "(no op)";

/** One line that describes an op for people. */
export function opTitle(op: unknown, doc?: DocumentLike | null): string {
  if (!isRecord(op)) return NO_OP;
  const name = text(op.op);
  const title = opRecord(name)?.title;
  return title === undefined ? opInWords(name) : title(op, doc);
}
