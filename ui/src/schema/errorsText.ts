// The text shown for a failed edit. Kept apart from the op titles so that the
// backend client can use it without loading the feature and op records.

import type { OpErrorLike } from "./types";

export const OPERATION_FAILED = "Operation failed";
export const CHANGE_REJECTED = "the change was rejected";

/** The messages of a list of errors, one per line, or "Operation failed" when there are none. */
export function errorsText(errors: readonly OpErrorLike[] | null | undefined): string {
  if (!errors || errors.length === 0) return OPERATION_FAILED;
  return errors.map((e) => e.message).join("\n");
}

function messagesOf(errors: unknown): string[] {
  if (!Array.isArray(errors)) return [];
  const messages: string[] = [];
  for (const error of errors) {
    const message = (error as { message?: unknown } | null)?.message;
    if (typeof message === "string" && message !== "") messages.push(message);
  }
  return messages;
}

/**
 * What the user is told when the backend refuses a document change: either its refusal
 * (an answer that is not ok) or a thrown error. The refusal's messages, one per line; a
 * thrown error without any says its own message (the backend's "the document is
 * read-only" rather than a generic text); "the change was rejected" when nothing says why.
 */
export function rejectionText(failure: unknown): string {
  const typed = messagesOf((failure as { errors?: unknown } | null)?.errors);
  if (typed.length > 0) return typed.join("\n");
  if (failure instanceof Error && failure.message !== "") return failure.message;
  if (typeof failure === "string" && failure !== "") return failure;
  return CHANGE_REJECTED;
}
