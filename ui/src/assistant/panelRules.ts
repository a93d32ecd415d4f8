// What the assistant panel writes, worked out without a DOM: tool titles and
// activity lines, result summaries, output cuts, the always-allow button,
// questions, turn ends, the working line, the board's cards and counts, the
// provider warning and the attachment limits.

import { asList, asRecord, isRecord, asText, isFiniteNumber } from "../base/json";
import { fileSizeText } from "../files/fileBrowser";
import { opTitle } from "../schema";
import { formatCost, formatDuration, formatTokens, type SessionRecord } from "./sessionRules";
import type { ToolEntry, TranscriptEntry, TurnEndEntry, StatusEntry } from "./transcript";
import { PANEL_TEXTS } from "./panelTexts";
import { plural } from "../base/words";

export { PANEL_TEXTS, toggleTip, waitingCount } from "./panelTexts";

// ---- tool titles ------------------------------------------------------------------------

const KELDA_NAMED: Record<string, string> = {
  doc_get: "Read the document",
  doc_list: "List documents",
  get_selection: "Read your selection",
  get_context: "Read the selection context",
  render_view: "Render a view",
  list_topology: "List topology",
  measure: "Measure",
  recompute_report: "Check the recompute",
  undo: "Undo",
  redo: "Redo",
  comments_list: "Read notes",
  comment_reply: "Reply to a note",
  comment_resolve: "Resolve a note",
  help: "Read the tool help",
};

/** A name in words: "." and "_" as blanks, the first letter capital. */
export function inWords(name: string): string {
  const words = name.replace(/[._]+/g, " ").trim();
  return words.charAt(0).toUpperCase() + words.slice(1);
}

const baseName = (path: string) => path.split(/[\\/]/).pop() || path;

export interface ToolTitle {
  title: string;
  family: string;
  detail: string | null;
  /** The program's own tool: its results are read for a summary. */
  own: boolean;
  shell: boolean;
}

/** Splits "mcp__kelda__doc_get" into the server and the tool. */
function splitName(name: string, server: string | null): { server: string | null; tool: string } {
  const m = /^mcp__([^_]+(?:_[^_]+)*?)__(.+)$/.exec(name);
  if (m) return { server: m[1], tool: m[2] };
  return { server, tool: name };
}

export function toolTitle(entry: { name: string; server?: string | null; input?: unknown }): ToolTitle {
  const input = asRecord(entry.input);
  const { server, tool } = splitName(entry.name, entry.server ?? null);
  if (server === "kelda") {
    const own = (title: string): ToolTitle => ({
      title,
      family: "Talvo",
      detail: null,
      own: true,
      shell: false,
    });
    if (tool === "run" && typeof input.name === "string") return own(inWords(input.name));
    if (tool === "inspect")
      return own(typeof input.check === "string" ? "Inspect " + input.check.toLowerCase() : "Inspect");
    const opName =
      tool === "op" && typeof input.name === "string"
        ? input.name
        : /^op_([a-z0-9]+)_(.+)$/.exec(tool)?.slice(1).join(".");
    if (opName) return own(opTitle({ op: opName, ...asRecord(input.args ?? input.params) }));
    return own(KELDA_NAMED[tool] ?? inWords(tool));
  }
  const family = server ?? "tool";
  switch (tool) {
    case "Bash":
      return {
        title: asText(input.description) || "Run a shell command",
        family: "shell",
        detail: "$ " + asText(input.command),
        own: false,
        shell: true,
      };
    case "Read":
    case "Write":
    case "Edit":
    case "MultiEdit":
    case "NotebookEdit":
      return {
        title: tool + " file",
        family: "file",
        detail: asText(input.file_path ?? input.notebook_path ?? input.path) || null,
        own: false,
        shell: false,
      };
    case "Glob":
    case "Grep":
      return {
        title: tool === "Glob" ? "Find files" : "Search files",
        family: "file",
        detail: asText(input.pattern) || null,
        own: false,
        shell: false,
      };
    case "WebFetch":
      return {
        title: "Fetch a web page",
        family: "web",
        detail: asText(input.url) || null,
        own: false,
        shell: false,
      };
    case "WebSearch":
      return {
        title: "Search the web",
        family: "web",
        detail: asText(input.query) || null,
        own: false,
        shell: false,
      };
    case "AskUserQuestion":
      return {
        title: "Ask you a question",
        family,
        detail:
          questionsOf(input)
            .map((q) => q.text)
            .join("\n") || null,
        own: false,
        shell: false,
      };
    case "TodoWrite":
      return { title: "Update the plan", family, detail: null, own: false, shell: false };
    case "Task":
    case "Agent":
      return {
        title: "Sub-agent: " + (asText(input.description) || "task"),
        family: "agent",
        detail: null,
        own: false,
        shell: false,
      };
    default: {
      const json = JSON.stringify(entry.input ?? {});
      return {
        title: inWords(tool),
        family,
        detail: json.length > 120 ? json.slice(0, 120) : json,
        own: false,
        shell: false,
      };
    }
  }
}

/** A text cut to n characters, with "…" when it was longer. */
export function cut(text: string, n: number): string {
  return text.length > n ? text.slice(0, n) + "…" : text;
}

/** What a running tool is doing, for the working line. */
export function activityText(entry: { name: string; server?: string | null; input?: unknown }): string {
  const input = asRecord(entry.input);
  const { server, tool } = splitName(entry.name, entry.server ?? null);
  if (server !== "kelda")
    switch (tool) {
      case "Bash":
        return "Running bash: " + cut(asText(input.description) || asText(input.command), 80);
      case "Read":
        return "Reading " + (baseName(asText(input.file_path)) || "a file");
      case "Write":
        return "Writing " + (baseName(asText(input.file_path)) || "a file");
      case "Edit":
      case "MultiEdit":
      case "NotebookEdit":
        return "Editing " + (baseName(asText(input.file_path ?? input.notebook_path)) || "a file");
      case "Glob":
      case "Grep":
        return "Searching files: " + cut(asText(input.pattern), 60);
      case "WebFetch":
        return "Fetching " + cut(asText(input.url), 80);
      case "WebSearch":
        return "Searching the web: " + cut(asText(input.query), 60);
    }
  return toolTitle(entry).title;
}

// ---- results ----------------------------------------------------------------------------

export const OUTPUT_LIMIT = 4_000;

/** The output as the card shows it. */
export function outputText(text: string, images: number): string {
  let out = text === "" ? PANEL_TEXTS.noOutput : cut(text, OUTPUT_LIMIT);
  if (images > 0) out += "\n[" + plural(images, "image") + "]";
  return out;
}

/** Reads the JSON of an own tool's output: the whole, or from the first line that starts with "{". */
export function readOutputJson(text: string): { before: string; value: unknown } | null {
  try {
    return { before: "", value: JSON.parse(text) };
  } catch {
    // Not JSON as a whole.
  }
  const lines = text.split("\n");
  const i = lines.findIndex((l) => l.startsWith("{"));
  if (i < 0) return null;
  try {
    return { before: lines.slice(0, i).join("\n"), value: JSON.parse(lines.slice(i).join("\n")) };
  } catch {
    return null;
  }
}

/** An error message less its trailing "Expected {…" or "See help (…" part. */
export function errorMessage(message: string): string {
  return message.replace(/\s*(?:\bExpected\s*\{|\bSee help\s*\().*$/s, "");
}

export interface ResultSummary {
  text: string | null;
  warnings: string[];
  features: string[];
  facts: [string, string][];
  /** The branch the result was made on, when it names one. */
  branch: string | null;
}

/** Warnings shown before "n more". */
export const WARNINGS_SHOWN = 3;

/** A measured number: one decimal from 1,000, three from 1, four below; grouped as en-US writes it. */
export function measureNumber(value: number): string {
  const size = Math.abs(value);
  const digits = size >= 1000 ? 1 : size >= 1 ? 3 : 4;
  return value.toLocaleString("en-US", { maximumFractionDigits: digits });
}

/** Measured quantities: the field, the fact's name and its unit. */
const MEASURES: readonly [string, string, string][] = [
  ["distance", "Distance", " mm"],
  ["length", "Length", " mm"],
  ["angle", "Angle", "°"],
  ["radius", "Radius", " mm"],
  ["diameter", "Diameter", " mm"],
  ["area", "Area", " mm²"],
  ["volume", "Volume", " mm³"],
  ["mass", "Mass", " g"],
  ["thickness", "Thickness", " mm"],
  ["clearance", "Clearance", " mm"],
  ["dof", "DOF", ""],
];

/** The size of a bounding box ({size}, or {min, max}) or of an image ({width, height}). */
function sizeFact(v: Record<string, unknown>): string | null {
  const box = asRecord(v.bbox ?? v.bounding_box ?? v.box);
  const min = asList(box.min);
  const max = asList(box.max);
  const size = Array.isArray(box.size)
    ? asList(box.size)
    : min.length === 3 && max.length === 3
      ? max.map((m, i) => (isFiniteNumber(m) && isFiniteNumber(min[i]) ? m - min[i] : NaN))
      : [];
  if (size.length === 3 && size.every(isFiniteNumber)) return size.map(measureNumber).join(" × ") + " mm";
  const image = asRecord(v.image);
  if (isFiniteNumber(image.width) && isFiniteNumber(image.height))
    return image.width + " × " + image.height + " px";
  return null;
}

/** The facts of a measurement result. */
export function measureFacts(v: Record<string, unknown>): [string, string][] {
  const facts: [string, string][] = [];
  for (const [field, name, unit] of MEASURES) {
    const value = v[field];
    if (isFiniteNumber(value))
      facts.push([name, field === "dof" ? String(value) : measureNumber(value) + unit]);
    else if (field === "mass" && typeof value === "string" && value) facts.push([name, value]);
  }
  const size = sizeFact(v);
  if (size) facts.push(["Size", size]);
  if (asText(v.method)) facts.push(["Method", asText(v.method)]);
  const bodies = Array.isArray(v.bodies) ? v.bodies.length : isFiniteNumber(v.bodies) ? v.bodies : null;
  if (bodies !== null) facts.push(["Bodies", String(bodies)]);
  if (asText(v.status)) facts.push(["Status", asText(v.status)]);
  return facts;
}

/** The summary line of a tool result; own tools are read as JSON. */
export function resultSummary(result: { is_error: boolean; text: string }, own: boolean): ResultSummary {
  const out: ResultSummary = { text: null, warnings: [], features: [], facts: [], branch: null };
  if (!own) {
    if (result.is_error) out.text = PANEL_TEXTS.toolFailed;
    else out.text = result.text.split("\n")[0] || null;
    return out;
  }
  const read = readOutputJson(result.text);
  if (!read || !isRecord(read.value)) {
    if (result.is_error) out.text = PANEL_TEXTS.toolFailed;
    return out;
  }
  const v = read.value;
  const error = isRecord(v.error) ? v.error : null;
  if (error && typeof error.message === "string") {
    out.text = errorMessage(error.message);
    return out;
  }
  if (Array.isArray(v.features) && (typeof v.failed === "number" || v.features.some(isRecord))) {
    const features = asList(v.features).filter(isRecord);
    const failed = features.filter((f) => f.ok === false || f.error);
    const m = features.length;
    out.text =
      failed.length > 0
        ? failed.length + " of " + plural(m, "feature") + " failed"
        : plural(m, "feature") + " ok";
    out.warnings = failed.map(
      (f) => asText(f.name || f.id) + ": " + asText(asRecord(f.error).message || f.error),
    );
    return out;
  }
  out.branch = asText(v.branch) || null;
  for (const key of ["created", "affected"])
    for (const id of asList(v[key]).map((f) => (isRecord(f) ? asText(f.id ?? f.feature_id) : String(f))))
      if (id && !out.features.includes(id)) out.features.push(id);
  out.warnings = asList(v.errors ?? v.warnings).map((e) => (isRecord(e) ? asText(e.message) : String(e)));
  if (isRecord(v.sketch)) {
    const s = v.sketch;
    out.facts.push([
      "Sketch",
      asText(s.state) ? asText(s.state) + (asText(s.message) ? ": " + asText(s.message) : "") : "solved",
    ]);
    const conflicting = asList(s.conflicting);
    if (conflicting.length) out.facts.push(["Conflicting", conflicting.map(String).join(", ")]);
  }
  out.facts.push(...measureFacts(v));
  if (v.ok === false && out.warnings.length === 0) out.text = PANEL_TEXTS.opNotApplied;
  return out;
}

export type ToolState = "running" | "done" | "failed" | "stopped";

export function toolState(
  entry: ToolEntry,
  session: Pick<SessionRecord, "status" | "attention"> | null,
): ToolState {
  if (entry.subagent) {
    const state = entry.subagent.state;
    if (state === "started") {
      const live =
        session?.status === "running" ||
        session?.status === "starting" ||
        session?.attention?.reason === "permission";
      return live ? "running" : "stopped";
    }
    if (state === "completed") return "done";
    if (state === "stopped") return "stopped";
    return "failed";
  }
  if (!entry.result) return "running";
  if (entry.result.is_error) return "failed";
  const read = readOutputJson(entry.result.text);
  if (read && isRecord(read.value) && (isRecord(read.value.error) || read.value.ok === false))
    return "failed";
  return "done";
}

// ---- permissions ------------------------------------------------------------------------

export interface AlwaysAllow {
  text: string;
  hint: string;
  disabled: boolean;
}

/** The always-allow button of a permission request. */
export function alwaysAllow(request: Record<string, unknown>): AlwaysAllow {
  if (!Array.isArray(request.remember_rules))
    return {
      text: "Always allow in this session",
      hint: "Allow this (and the rule the assistant suggests) for the rest of this session",
      disabled: false,
    };
  const rules = request.remember_rules.map(String);
  const dirs = asList(request.remember_dirs).map(String);
  if (rules.length === 0 && dirs.length === 0)
    return {
      text: "Always allow: no reusable rule",
      hint: "No reusable rule for this command (e.g. several commands chained): it can only be allowed once",
      disabled: true,
    };
  const shown = rules.map((r) => /^Bash\((.*)\)$/s.exec(r)?.[1] ?? r);
  const shell = rules.some((r) => /^Bash\(/.test(r));
  return {
    text: "Always allow " + [...shown, ...dirs].join(", "),
    hint:
      "Remembers " +
      [...rules, ...dirs.map((d) => "access to " + d)].join(", ") +
      " for the rest of this session" +
      (shell ? ": every matching command runs without asking" : ""),
    disabled: false,
  };
}

export interface Question {
  header: string;
  text: string;
  multiple: boolean;
  options: { label: string; description: string }[];
}

/** The questions of a question request (or of AskUserQuestion's input). */
export function questionsOf(value: unknown): Question[] {
  const list = Array.isArray(value) ? value : asList(asRecord(value).questions);
  return list.filter(isRecord).map((q) => ({
    header: asText(q.header),
    text: asText(q.question ?? q.text),
    multiple: q.multiSelect === true || q.multiple === true,
    options: asList(q.options).map((o) =>
      isRecord(o)
        ? { label: asText(o.label), description: asText(o.description) }
        : { label: String(o), description: "" },
    ),
  }));
}

/** The "Answer" button: enabled only when every question has an answer. */
export function answerState(questions: readonly Question[], answers: readonly (string | null | undefined)[]) {
  const count = questions.length;
  const answered = questions.filter((_, i) => (answers[i] ?? "").trim() !== "").length;
  if (answered === count) return { enabled: true, tip: "Send the answers to the assistant" };
  return {
    enabled: false,
    tip: count > 1 ? "Answer every question first" : "Choose an option or type an answer first",
  };
}

export function questionIntro(n: number): string {
  return "The assistant asks you " + (n === 1 ? "a question" : n + " questions");
}

/** What became of a question request. */
export function questionOutcome(
  entry: { decision: { allow: boolean; by: string } | null; cancelled: boolean },
  open: boolean,
): string | null {
  if (entry.decision) return (entry.decision.allow ? "Answered" : "Skipped") + " by " + entry.decision.by;
  if (entry.cancelled) return "Withdrawn by the assistant";
  return open ? null : "No longer open";
}

/** What became of a permission request once decided. */
export function permissionOutcome(decision: {
  allow: boolean;
  remember: boolean;
  rememberIgnored: boolean;
  rules: unknown[];
  by: string;
}): string {
  const head = !decision.allow
    ? "Denied"
    : decision.remember && !decision.rememberIgnored
      ? "Always allowed"
      : decision.remember
        ? "Allowed once"
        : "Allowed";
  let text = head + " by " + decision.by;
  if (decision.allow && decision.remember)
    text += decision.rules.length
      ? " (" + decision.rules.map(String).join(", ") + ")"
      : " (no reusable rule for this command)";
  return text;
}

export function permissionIntro(request: Record<string, unknown>): string {
  const tool = asText(request.tool_name).replace(/^mcp__kelda__/, "");
  const shown = asText(request.display_name) || tool;
  const title = toolTitle({
    name: asText(request.tool_name),
    server: asText(request.server) || null,
    input: request.input,
  }).title;
  return "The assistant wants to use " + shown + (title && title !== shown ? ": " + title : "");
}

// ---- turn ends and status ---------------------------------------------------------------

const seconds = (ms: number) => (ms / 1000).toFixed(1) + " s";

export function turnEndText(
  e: Pick<TurnEndEntry, "interrupted" | "isError" | "errors" | "costUsd" | "durationMs">,
): string {
  let text = e.interrupted
    ? "Interrupted"
    : e.isError
      ? "Turn failed" + (e.errors.length ? ": " + e.errors.map(String).join("; ") : "")
      : "Turn finished";
  if (e.costUsd !== null) text += " · " + formatCost(e.costUsd);
  if (e.durationMs !== null) text += " · " + seconds(e.durationMs);
  return text;
}

export function statusEntryText(e: Pick<StatusEntry, "status" | "reason" | "error">): string {
  if (e.status === "failed") return "Failed: " + (asText(asRecord(e.error).message) || e.reason);
  if (e.status === "sleeping") return "Sleeping (" + e.reason + ")";
  return "Done (" + e.reason + ")";
}

// ---- the working line -------------------------------------------------------------------

/** The line under the chat while the session runs. */
export function workingLine(
  entries: readonly TranscriptEntry[],
  session: { background?: unknown },
  now: number,
): string {
  const last = entries[entries.length - 1];
  const background = asList(session.background).filter(isRecord);
  if (last?.kind === "turn_end" && background.length > 0)
    return (
      "Waiting for " +
      (background.length === 1 ? "a sub-agent" : background.length + " sub-agents") +
      ": " +
      background.map((b) => asText(b.description)).join(", ")
    );
  let from = entries.length;
  while (from > 0 && entries[from - 1].kind !== "user") from--;
  const since = entries.slice(from);
  const userTs = from > 0 ? entries[from - 1].ts : null;
  let text = "Working…";
  for (let i = since.length - 1; i >= 0; i--) {
    const e = since[i];
    if (e.kind === "thinking" && e.streaming) {
      text =
        "Thinking… " + formatDuration(now - e.ts * 1000) + (e.tokens ? " · " + formatTokens(e.tokens) : "");
      break;
    }
    if (e.kind === "tool" && !e.result) {
      text = activityText(e) + " · " + formatDuration(now - e.ts * 1000);
      break;
    }
    if (e.kind === "assistant" && e.streaming) {
      text = "Writing…";
      break;
    }
  }
  if (userTs !== null) text += " · turn " + formatDuration(now - userTs * 1000);
  return text;
}

// ---- the board --------------------------------------------------------------------------

/** The card's tags: mode, external agent, and the pending requests by kind. */
export function cardTags(s: SessionRecord): string[] {
  const tags: string[] = [];
  if (s.mode === "ask") tags.push("Ask");
  if (s.agent) tags.push("External");
  const pending = asList(s.pending).filter(isRecord);
  const questions = pending.filter((p) => p.question != null && p.question !== false).length;
  const permissions = pending.length - questions;
  if (permissions > 0) tags.push(plural(permissions, "permission"));
  if (questions > 0) tags.push(plural(questions, "question"));
  return tags;
}

export function cardStatus(s: SessionRecord, label: string): string {
  if (s.status !== "needs_you") return label;
  const reason = s.attention?.reason;
  const why = reason === "permission" ? (s.attention?.question ? "question" : "permission") : "reply";
  return label + " · " + why;
}

/** The text of an anchor button. */
export function anchorText(raw: unknown): string {
  const a = asRecord(raw);
  const kind = asText(a.kind).replace(/^sketch_/, "sketch ");
  const label =
    asText(a.label) ||
    (a.feature_id && a.role ? asText(a.feature_id) + "/" + asText(a.role) : "") ||
    (a.feature_id ? "feature " + asText(a.feature_id) : "") ||
    (a.name ? "parameter " + asText(a.name) : "") ||
    (kind || "") + " " + asText(a.id);
  return kind + " " + label.trim();
}

// ---- the provider warning ---------------------------------------------------------------

export interface ProviderWarning {
  text: string;
  settings: boolean;
  retry: boolean;
}

export function providerWarning(
  supported: boolean | null,
  status: {
    provider?: string;
    available?: boolean;
    authenticated?: boolean;
    code?: string;
    message?: string;
  } | null,
): ProviderWarning | null {
  if (supported === false) return { text: PANEL_TEXTS.unsupported, settings: false, retry: false };
  if (!status || (status.available !== false && status.authenticated !== false)) return null;
  const claudeApp = status.provider === "claude-code";
  let text = status.message || PANEL_TEXTS.notAvailable;
  if (claudeApp && status.code === "unauthenticated") text = PANEL_TEXTS.unauthenticated;
  else if (claudeApp && status.code === "not_found") text = PANEL_TEXTS.notInstalled;
  return { text, settings: !claudeApp, retry: true };
}

/** The state line of a provider in the settings. */
export function providerStateLine(status: Record<string, unknown> | null | undefined): string {
  if (!status) return PANEL_TEXTS.notChecked;
  if (status.available === true && status.code !== "unauthenticated") {
    const what = asText(status.model) || asText(status.version);
    return "Ready" + (what ? " (" + what + ")" : "") + ".";
  }
  return asText(status.message) || PANEL_TEXTS.notAvailable;
}

export function keyStatusText(key: { set: boolean; hint: string | null; source: string | null }): string {
  if (!key.set) return "No API key set.";
  const where: Record<string, string> = {
    keychain: "stored in the OS keychain",
    file: "stored in a private file on this computer",
    memory: "kept for this run only",
    env: "from the environment",
  };
  return (
    "API key set" +
    (key.hint ? " (" + key.hint + ")" : "") +
    ", " +
    (where[key.source ?? ""] ?? "stored") +
    "."
  );
}

// ---- attachments ------------------------------------------------------------------------

export const ATTACH_LIMITS = {
  count: 10,
  file: 10_485_760,
  image: 5_242_880,
  total: 10_485_760,
  side: 2_048,
} as const;

export interface Attachment {
  name: string;
  mime: string;
  data: string;
  size: number;
  note?: string;
}

export interface Candidate {
  name: string;
  size: number;
  image: boolean;
}

/**
 * Which candidates may join the attachments held: at most ten in all, a file of
 * at most 10 MB (an image 5 MB), all together at most 10 MB. The refusals come
 * back as one "Not attached: …" text.
 */
export function admitAttachments(
  held: readonly { size: number }[],
  candidates: readonly Candidate[],
): { admitted: Candidate[]; refusal: string | null } {
  const reasons: string[] = [];
  const admitted: Candidate[] = [];
  let count = held.length;
  let total = held.reduce((sum, a) => sum + a.size, 0);
  for (const c of candidates) {
    const limit = c.image ? ATTACH_LIMITS.image : ATTACH_LIMITS.file;
    if (count >= ATTACH_LIMITS.count) reasons.push(c.name + ": at most 10 attachments per message");
    else if (c.size > limit)
      reasons.push(
        c.name + " is too large (" + fileSizeText(c.size) + ", at most " + fileSizeText(limit) + ")",
      );
    else if (total + c.size > ATTACH_LIMITS.total)
      reasons.push(
        c.name + ": the attachments would exceed " + fileSizeText(ATTACH_LIMITS.total) + " together",
      );
    else {
      admitted.push(c);
      count++;
      total += c.size;
    }
  }
  return { admitted, refusal: reasons.length ? refusalText(reasons) : null };
}

export const refusalText = (reasons: readonly string[]) => "Not attached: " + reasons.join("; ");

/** The size an image is scaled to: the longer side at most 2,048 px. */
export function scaledSize(w: number, h: number): { w: number; h: number; scaled: boolean } {
  const longer = Math.max(w, h);
  if (longer <= ATTACH_LIMITS.side) return { w, h, scaled: false };
  const k = ATTACH_LIMITS.side / longer;
  return { w: Math.round(w * k), h: Math.round(h * k), scaled: true };
}

export const scaledNote = (w: number, h: number) => "scaled from " + w + "×" + h;

const pad = (n: number) => String(n).padStart(2, "0");

/** A pasted image's name: "image.png" becomes "pasted-" + date and time + the stored type's extension. */
export function pastedName(name: string, mime: string, at: Date): string {
  if (!/^image\.[a-z0-9]+$/i.test(name)) return name;
  const ext = mime === "image/jpeg" ? "jpg" : (mime.split("/")[1] ?? "png");
  return (
    "pasted-" +
    at.getFullYear() +
    "-" +
    pad(at.getMonth() + 1) +
    "-" +
    pad(at.getDate()) +
    "-" +
    pad(at.getHours()) +
    "-" +
    pad(at.getMinutes()) +
    "-" +
    pad(at.getSeconds()) +
    "." +
    ext
  );
}

/** Whether an image may travel as it is. */
export function keepImageAsIs(mime: string, size: number, needsScaling: boolean): boolean {
  return (
    !needsScaling &&
    size <= ATTACH_LIMITS.image &&
    ["image/png", "image/jpeg", "image/gif", "image/webp"].includes(mime)
  );
}
