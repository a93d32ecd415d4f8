// Rules of the assistant's sessions that hold without a backend: which record
// wins, what a status change announces, how the panel writes costs, ages,
// durations and token counts, and where an API key goes.

import { poweredBy } from "./panelTexts";
import { asList, asNumber, asRecord, isRecord, asText } from "../base/json";

export type SessionStatus = "starting" | "running" | "needs_you" | "review" | "done" | "failed" | "sleeping";

/** A session as the backend sends it, read into the fields the page uses (readSession). */
export interface SessionRecord {
  id: string;
  doc_id: string;
  docs?: string[];
  title?: string;
  status?: SessionStatus | string;
  attention?: {
    reason?: string;
    question?: unknown;
    branch?: string;
    doc_id?: string;
  } | null;
  branch?: string | null;
  mode?: "agent" | "ask" | string;
  agent?: string | null;
  archived?: boolean;
  last_activity?: number;
  updated_at?: number;
  process?: string;
  /** Open permission requests, each a record. */
  pending?: Record<string, unknown>[];
  summary?: {
    branch?: string;
    doc_id?: string;
    doc_name?: string;
    op_count?: number;
    op_names?: Record<string, number>;
    text?: string;
    renders?: { before?: string; after?: string };
  } | null;
  error?: { code?: string; message?: string; log_tail?: string[] } | null;
  provider?: string;
  model?: string | null;
  model_override?: string | null;
  effort?: string | null;
  approve_all?: boolean;
  config_pending?: boolean;
  cost_usd?: number;
  turns?: number;
  /** Document references, each a record. */
  anchors?: Record<string, unknown>[];
  /** Running sub-agents {description, subagent_type}. */
  background?: Record<string, unknown>[];
}

export const PROVIDERS = [
  { id: "claude-code", label: "Claude (signed-in Claude app)", short: "Claude" },
  { id: "claude-api", label: "Claude API (your API key)", short: "Claude API" },
  { id: "local", label: "Local model (Ollama / LM Studio)", short: "Local model" },
] as const;

export const EFFORTS = ["low", "medium", "high", "xhigh", "max"] as const;

/** The thinking efforts a provider's model offers: none for the local model; a listed model's own list wins. */
export function effortsOf(
  provider: string,
  model: string | null | undefined,
  status: { models?: unknown } | null | undefined,
): readonly string[] {
  if (provider !== "claude-code" && provider !== "claude-api") return [];
  const listed = asList(status?.models)
    .filter(isRecord)
    .find((m) => m.id === model);
  return listed && Array.isArray(listed.efforts) ? listed.efforts.map(String) : EFFORTS;
}

export const SESSION_TEXTS = {
  asksQuestion: (title: string) => "“" + title + "” asks you a question",
  asksPermission: (title: string) => "“" + title + "” asks for permission",
  waiting: (title: string) => "“" + title + "” is waiting for your reply",
  ready: (title: string) => "“" + title + "” is ready for review",
  failed: (title: string, message: string | null) =>
    "“" + title + "” failed: " + (message || "unknown error"),
  osTitle: (what: "ready for review" | "failed" | "needs you") => "Talvo Assistant: " + what,
  osTag: (id: string) => "kelda-session-" + id,
  noKeychain: (error: string) =>
    "No OS keychain available (" + error + "): the key is kept for this run only.",
  notificationsUnavailable: "System notifications are not available here.",
  notificationsRefused: "System notifications were not allowed.",
  listFailed: "session.list failed",
  loadFailed: (error: string) => "Session: " + error,
  createFailed: (error: string) => "Assistant: " + error,
  sendFailed: (error: string) => "Send failed: " + error,
  permissionFailed: (error: string) => "Permission: " + error,
  settingsFailed: (error: string) => "Settings: " + error,
  keyFailed: (error: string) => "API key: " + error,
  modelsFailed: (error: string) => "Models: " + error,
  contextFailed: (error: string) => "Context not attached: " + error,
  openFailed: (name: string, error: string) => "Could not open " + name + ": " + error,
} as const;

/** Whether a session belongs to a document: its own, or one it touches. */
export function concernsDocument(
  session: Pick<SessionRecord, "doc_id" | "docs">,
  docId: string | null,
): boolean {
  if (docId === null) return false;
  return session.doc_id === docId || (Array.isArray(session.docs) && session.docs.includes(docId));
}

/** The answer replaces the stored record unless the stored one was updated later. */
export function upsertRecord(stored: SessionRecord | undefined, incoming: SessionRecord): SessionRecord {
  if (stored && (stored.updated_at ?? 0) > (incoming.updated_at ?? 0)) return stored;
  return incoming;
}

// A record from the backend is read field by field into the shape the page
// declares: a field of another type is left out, so no view ever meets an
// object where it writes a text or a text where it counts.
const textOrNull = (v: unknown): string | null | undefined => (v === null ? null : asText(v, undefined));
const count = (v: unknown): number | undefined => asNumber(v, undefined);
const flag = (v: unknown): boolean | undefined => (typeof v === "boolean" ? v : undefined);
const texts = (v: unknown): string[] | undefined =>
  Array.isArray(v) ? v.filter((x): x is string => typeof x === "string") : undefined;
const records = (v: unknown): Record<string, unknown>[] | undefined =>
  Array.isArray(v) ? v.filter(isRecord) : undefined;

/** Leaves out the fields that were not given or not of their type. */
function given<T extends object>(fields: T): T {
  for (const key of Object.keys(fields) as (keyof T)[]) if (fields[key] === undefined) delete fields[key];
  return fields;
}

function readAttention(v: unknown): SessionRecord["attention"] {
  if (v === null) return null;
  if (!isRecord(v)) return undefined;
  return given({
    reason: asText(v.reason, undefined),
    question: v.question,
    branch: asText(v.branch, undefined),
    doc_id: asText(v.doc_id, undefined),
  });
}

function readSummary(v: unknown): SessionRecord["summary"] {
  if (v === null) return null;
  if (!isRecord(v)) return undefined;
  const names = isRecord(v.op_names)
    ? Object.fromEntries(
        Object.entries(v.op_names).filter((e): e is [string, number] => count(e[1]) !== undefined),
      )
    : undefined;
  const renders = isRecord(v.renders)
    ? given({ before: asText(v.renders.before, undefined), after: asText(v.renders.after, undefined) })
    : undefined;
  return given({
    branch: asText(v.branch, undefined),
    doc_id: asText(v.doc_id, undefined),
    doc_name: asText(v.doc_name, undefined),
    op_count: count(v.op_count),
    op_names: names,
    text: asText(v.text, undefined),
    renders,
  });
}

function readError(v: unknown): SessionRecord["error"] {
  if (v === null) return null;
  if (!isRecord(v)) return undefined;
  return given({
    code: asText(v.code, undefined),
    message: asText(v.message, undefined),
    log_tail: texts(v.log_tail),
  });
}

/** Reads a session record from an answer, or null when it is none (no text id). */
export function readSession(value: unknown): SessionRecord | null {
  if (!isRecord(value) || typeof value.id !== "string") return null;
  const v = value;
  return given<SessionRecord>({
    id: v.id as string,
    doc_id: asText(v.doc_id, undefined) ?? "",
    docs: texts(v.docs),
    title: asText(v.title, undefined),
    status: asText(v.status, undefined),
    attention: readAttention(v.attention),
    branch: textOrNull(v.branch),
    mode: asText(v.mode, undefined),
    agent: textOrNull(v.agent),
    archived: flag(v.archived),
    last_activity: count(v.last_activity),
    updated_at: count(v.updated_at),
    process: asText(v.process, undefined),
    pending: records(v.pending),
    summary: readSummary(v.summary),
    error: readError(v.error),
    provider: asText(v.provider, undefined),
    model: textOrNull(v.model),
    model_override: textOrNull(v.model_override),
    effort: textOrNull(v.effort),
    approve_all: flag(v.approve_all),
    config_pending: flag(v.config_pending),
    cost_usd: count(v.cost_usd),
    turns: count(v.turns),
    anchors: records(v.anchors),
    background: records(v.background),
  });
}

/** A model a provider lists. */
export interface ProviderModel {
  id: string;
  label?: string;
  efforts?: string[];
  adaptive_thinking?: boolean;
}

/** A provider's status (`session.provider`), read into the fields the page uses. */
export interface ProviderStatus {
  provider?: string;
  available?: boolean;
  authenticated?: boolean;
  code?: string;
  message?: string;
  model?: string;
  version?: string;
  models?: ProviderModel[];
  efforts?: string[];
}

export function readProviderStatus(value: unknown): ProviderStatus {
  const v = asRecord(value);
  const models = records(v.models)
    ?.filter((m) => typeof m.id === "string")
    .map((m) =>
      given<ProviderModel>({
        id: m.id as string,
        label: asText(m.label, undefined),
        efforts: texts(m.efforts),
        adaptive_thinking: flag(m.adaptive_thinking),
      }),
    );
  return given<ProviderStatus>({
    provider: asText(v.provider, undefined),
    available: flag(v.available),
    authenticated: flag(v.authenticated),
    code: asText(v.code, undefined),
    message: asText(v.message, undefined),
    model: asText(v.model, undefined),
    version: asText(v.version, undefined),
    models,
    efforts: texts(v.efforts),
  });
}

export interface KeyInfo {
  set: boolean;
  hint: string | null;
  source: string | null;
}

/** The assistant settings (`session.settings`, `session.configure`), read into the fields the page uses. */
export interface AssistantSettings {
  default_provider?: string;
  local?: { base_url?: string; model?: string | null; vision?: boolean };
  claude_api?: { model?: string; key?: KeyInfo };
}

export function readSettings(value: unknown): AssistantSettings {
  const v = asRecord(value);
  const local = isRecord(v.local)
    ? given({
        base_url: asText(v.local.base_url, undefined),
        model: textOrNull(v.local.model),
        vision: flag(v.local.vision),
      })
    : undefined;
  const api = isRecord(v.claude_api)
    ? given({
        model: asText(v.claude_api.model, undefined),
        key: v.claude_api.key === undefined ? undefined : readKeyInfo(v.claude_api.key),
      })
    : undefined;
  return given<AssistantSettings>({
    default_provider: asText(v.default_provider, undefined),
    local,
    claude_api: api,
  });
}

export interface StatusNotice {
  text: string;
  tone: "info" | "error";
  os: "ready for review" | "failed" | "needs you";
}

const titleOf = (s: SessionRecord) => s.title || s.id;

/** What a status change announces; none when status and attention reason are unchanged. */
export function statusNotice(before: SessionRecord | undefined, after: SessionRecord): StatusNotice | null {
  if (before && before.status === after.status && before.attention?.reason === after.attention?.reason)
    return null;
  const title = titleOf(after);
  switch (after.status) {
    case "needs_you": {
      const attention = after.attention ?? {};
      const text =
        attention.reason === "permission"
          ? attention.question
            ? SESSION_TEXTS.asksQuestion(title)
            : SESSION_TEXTS.asksPermission(title)
          : SESSION_TEXTS.waiting(title);
      return { text, tone: "info", os: "needs you" };
    }
    case "review":
      return { text: SESSION_TEXTS.ready(title), tone: "info", os: "ready for review" };
    case "failed":
      if (before?.status === "failed") return null;
      return {
        text: SESSION_TEXTS.failed(title, after.error?.message ?? null),
        tone: "error",
        os: "failed",
      };
    default:
      return null;
  }
}

/** Where a notice goes: a toast unless the user looks at that chat; the system too while the page is hidden. */
export function noticeRoutes(options: {
  panelOnChat: boolean;
  pageVisible: boolean;
  osNotify: boolean;
  permission: string | null;
}): { toast: boolean; os: boolean } {
  return {
    toast: !(options.panelOnChat && options.pageVisible),
    os: options.osNotify && !options.pageVisible && options.permission === "granted",
  };
}

// ---- formats ----------------------------------------------------------------------------

export function formatCost(usd: number): string {
  return "$" + usd.toFixed(usd < 0.01 ? 4 : 2);
}

/** Age of a time in seconds at `now` (ms). */
export function formatAge(seconds: number, now: number = Date.now()): string {
  const elapsed = now / 1000 - seconds;
  if (elapsed < 45) return "just now";
  if (elapsed < 3600) return Math.round(elapsed / 60) + " min ago";
  if (elapsed < 86_400) return Math.round(elapsed / 3600) + " h ago";
  return new Date(seconds * 1000).toLocaleDateString();
}

export function formatDuration(ms: number): string {
  const seconds = Math.round(ms / 1000);
  if (seconds < 60) return seconds + " s";
  return Math.floor(seconds / 60) + " min " + String(seconds % 60).padStart(2, "0") + " s";
}

export function formatTokens(n: number): string {
  if (n < 1000) return "~" + n + " tokens";
  return "~" + (n / 1000).toFixed(1) + "k tokens";
}

export { poweredBy };

// ---- the API key ------------------------------------------------------------------------

/** What the shell answered when offered the key: true (in the keychain), false (removed), or its error. */
export type ShellKeyAnswer = { ok: true; value: boolean } | { ok: false; error: string } | null;

/**
 * The `session.set_key` params and the info to show, from the shell's answer
 * (null: no shell). The key never goes to a file: without the keychain the
 * backend keeps it in memory for this run.
 */
export function keyRequest(
  key: string | null,
  shell: ShellKeyAnswer,
): { params: { key: string | null; persist: "memory"; source?: "keychain" }; info: string | null } {
  if (shell?.ok && shell.value) return { params: { key, persist: "memory", source: "keychain" }, info: null };
  const info = shell && !shell.ok && key !== null ? SESSION_TEXTS.noKeychain(shell.error) : null;
  return { params: { key, persist: "memory" }, info };
}

/** The key info of an answer: {set, hint, source}. */
export function readKeyInfo(value: unknown): KeyInfo {
  const r = asRecord(value);
  return {
    set: r.set === true,
    hint: typeof r.hint === "string" ? r.hint : null,
    source: typeof r.source === "string" ? r.source : null,
  };
}

// ---- board ------------------------------------------------------------------------------

export const BOARD_COLUMNS = [
  { label: "Needs you", statuses: ["needs_you"] },
  { label: "Running", statuses: ["running", "starting"] },
  { label: "Review", statuses: ["review"] },
  { label: "Done", statuses: ["done"] },
  { label: "Failed", statuses: ["failed"] },
  { label: "Sleeping", statuses: ["sleeping"] },
] as const;

export const STATUS_LABELS: Record<SessionStatus, string> = {
  starting: "Starting",
  running: "Running",
  needs_you: "Needs you",
  review: "Review",
  done: "Done",
  failed: "Failed",
  sleeping: "Sleeping",
};

/** The board: the document's sessions that are not archived, by column, newest activity first. */
export function boardColumns(
  sessions: Iterable<SessionRecord>,
  docId: string | null,
): { label: string; sessions: SessionRecord[] }[] {
  const shown = [...sessions].filter((s) => !s.archived && concernsDocument(s, docId));
  return BOARD_COLUMNS.map((column) => ({
    label: column.label,
    sessions: shown
      .filter((s) => (column.statuses as readonly unknown[]).includes(s.status))
      .sort((a, b) => (b.last_activity ?? 0) - (a.last_activity ?? 0)),
  }));
}

export type ProcessState = "stopping" | "error" | "running" | "stopped" | "idle";

/** The process state the chat shows. */
export function processState(s: Pick<SessionRecord, "process" | "status">): ProcessState {
  if (s.process === "stopping") return "stopping";
  if (s.status === "failed") return "error";
  if (s.status === "running" || s.status === "starting") return "running";
  if (s.process === "stopped") return "stopped";
  return "idle";
}

/** Whether follow mode can take a session. */
export function followable(s: SessionRecord): boolean {
  return s.mode !== "ask" && !s.archived && s.status !== "done" && s.status !== "failed" && Boolean(s.branch);
}
