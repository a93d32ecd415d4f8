// The text shown for a failed edit. Kept apart from the op titles so that the
// backend client can use it without loading the feature and op records.

import type { OpErrorLike } from "./types";

export const OPERATION_FAILED = "Operation failed";

/** The messages of a list of errors, one per line, or "Operation failed" when there are none. */
export function errorsText(errors: readonly OpErrorLike[] | null | undefined): string {
  if (!errors || errors.length === 0) return OPERATION_FAILED;
  return errors.map((e) => e.message).join("\n");
}
