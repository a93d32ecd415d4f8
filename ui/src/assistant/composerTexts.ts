// The comment composer's texts, apart from its rules: the command's record reads its label.

import { plural } from "../base/words";

export const COMPOSER_TEXTS = {
  label: "Comment on selection",
  button: "Comment on selection",
  buttonTip: "Comment on the selection (C)",
  branchShown: "Back to main to comment: the viewport shows a session's branch.",
  nothingSelected: "Select geometry, a feature or a sketch element to comment on.",
  noValues: "No parameters or dimensions drive this selection.",
  loadingValues: "Loading values",
  noSession: "No open session of this document.",
  noAgent: "No external agent is connected over MCP.",
  pickSession: "Pick a session to add this to.",
  pickAgent: "Pick an external agent.",
  captureFailed: "context.capture failed",
  partlyApplied: (a: number, n: number) => a + " of " + n + " changes applied (Ctrl+Z undoes them), then: ",
  applied: (n: number) => "Applied " + plural(n, "change"),
  sentTo: (agent: string) => "Sent to the inbox of " + agent,
  notePinned: (n: number | null) => "Note" + (n !== null ? " #" + n : "") + " pinned",
} as const;
