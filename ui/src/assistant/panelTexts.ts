// The assistant panel's texts and what the header's toggle reads of the sessions, apart from
// the panel's rules so the toggle draws before the panel has loaded.
import type { SessionRecord } from "./sessionRules";

export const PANEL_TEXTS = {
  label: "Assistant",
  close: "Close assistant",
  brand: "Talvo Assistant",
  toggle: (n: number) => "Assistant (" + n + " waiting)",
  unsupported: "The assistant is not available on this server.",
  unauthenticated: "The assistant is not signed in. Sign in to Claude on this computer, then retry.",
  notInstalled: "The assistant is not installed on this computer.",
  empty: "No sessions yet. Start one here, or select geometry and press C to comment on it.",
  notify: "Notify me",
  notifyHint:
    "System notifications when a session needs you or is ready for review (while Talvo is in the background)",
  newSession: "New session",
  settingsButton: "Assistant settings",
  settingsTip: "Assistant settings: provider, local model, Claude API key",
  promptPlaceholder: "What should the assistant do? It works on its own branch; you review the result.",
  retry: "Retry",
  settings: "Settings",
  start: "Start",
  starting: "Starting…",
  cancel: "Cancel",
  submitHint: "Ctrl+Enter",
  loading: "Loading the conversation",
  loadFailed: "The conversation could not be loaded.",
  noOutput: "(no output)",
  opNotApplied: "The op was not applied",
  toolFailed: "The tool failed",
  pleaseChange: "Please change: ",
  continueText: "Continue where you left off.",
  retryFiles: "Please try again with the files I attached.",
  settingsUnavailable: "The assistant settings are not available on this server.",
  notChecked: "Not checked yet.",
  notAvailable: "Not available.",
} as const;

const WAITING = new Set(["needs_you", "review"]);

/** Sessions of the document that wait for the user. */
export function waitingCount(sessions: Iterable<SessionRecord>, docId: string | null): number {
  let n = 0;
  for (const s of sessions)
    if (
      !s.archived &&
      docId !== null &&
      (s.doc_id === docId || s.docs?.includes(docId)) &&
      WAITING.has(String(s.status))
    )
      n++;
  return n;
}

export function toggleTip(poweredBy: string | null): string {
  return PANEL_TEXTS.brand + (poweredBy ? ", " + poweredBy : "");
}

export function poweredBy(provider: string | null | undefined, model: string | null | undefined): string {
  if (provider === "local") return model ? "local model · " + model : "local model";
  return "powered by Claude";
}
