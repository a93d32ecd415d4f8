// A session's transcript as the page shows it: the backend streams numbered
// events (`session.event`) and the page folds them into entries. Folding is
// pure: the same events give the same entries, and an event at or below the
// last seen `seq` changes nothing, so a load and the live stream can overlap.

import { asList, asRecord, isRecord, asText, asNumber } from "../base/json";

export type Json = unknown;
export type SessionEvent = Record<string, unknown> & { type?: unknown; seq?: unknown; ts?: unknown };

interface EntryBase {
  key: string;
  /** Seconds. */
  ts: number;
}

export interface UserEntry extends EntryBase {
  kind: "user";
  text: string;
  anchors: Json[];
  screenshot: Json | null;
  images: Json[];
  attachments: Json[];
}

export interface AssistantEntry extends EntryBase {
  kind: "assistant";
  messageId: string;
  text: string;
  streaming: boolean;
  parent: string | null;
}

export interface ThinkingEntry extends EntryBase {
  kind: "thinking";
  messageId: string;
  text: string;
  streaming: boolean;
  redacted: boolean;
  parent: string | null;
  durationMs: number | null;
  tokens: number | null;
}

export interface ToolResult {
  is_error: boolean;
  text: string;
  images: number;
  imageRefs: Json[];
}

export interface Subagent {
  state: Json;
  background: boolean;
  summary: Json | null;
  durationMs: number | null;
}

export interface ToolEntry extends EntryBase {
  kind: "tool";
  name: string;
  server: string | null;
  tool: string | null;
  input: Json;
  parent: string | null;
  result: ToolResult | null;
  subagent: Subagent | null;
}

export interface PermissionDecision {
  allow: boolean;
  remember: boolean;
  rememberIgnored: boolean;
  rules: Json[];
  message: Json;
  by: string;
  answers?: Json;
}

export interface PermissionEntry extends EntryBase {
  kind: "permission";
  request: Record<string, unknown>;
  decision: PermissionDecision | null;
  cancelled: boolean;
}

export interface NoticeEntry extends EntryBase {
  kind: "notice";
  text: string;
  tone: "info" | "warn" | "error";
}

export interface TurnEndEntry extends EntryBase {
  kind: "turn_end";
  isError: boolean;
  interrupted: boolean;
  costUsd: number | null;
  durationMs: number | null;
  errors: Json[];
}

export interface ReviewEntry extends EntryBase {
  kind: "review";
  summary: Json;
}

export interface StatusEntry extends EntryBase {
  kind: "status";
  status: string;
  reason: string;
  error: Json | null;
}

export type TranscriptEntry =
  | UserEntry
  | AssistantEntry
  | ThinkingEntry
  | ToolEntry
  | PermissionEntry
  | NoticeEntry
  | TurnEndEntry
  | ReviewEntry
  | StatusEntry;

export interface Transcript {
  entries: readonly TranscriptEntry[];
  lastSeq: number;
  loaded: boolean;
  /** The token of the running load, or null. */
  fetching: number | null;
  /** Events that came while a load ran. */
  buffer: readonly SessionEvent[];
  /** The buffer was full and events were left out: the load pages on from `lastSeq` when it ends. */
  overflow: boolean;
}

export const BUFFER_LIMIT = 5_000;

export const TRANSCRIPT_TEXTS = {
  denied: (tool: string, message: string | null) =>
    tool + " was denied by your Claude settings" + (message ? ": " + message : ""),
  interrupted: (by: string) => "Interrupted by " + by,
  queued: (limit: Json) => "Waiting for a free assistant slot (" + String(limit) + " at once)",
  opened: (name: string) => "Opened " + name + " in the app",
  configured: (items: string[]) => "Settings changed: " + items.join(", ") + " (from the next message)",
  orphanTool: "tool",
  you: "you",
} as const;

export const emptyTranscript = (): Transcript => ({
  entries: [],
  lastSeq: 0,
  loaded: false,
  fetching: null,
  buffer: [],
  overflow: false,
});

/** Who acted: "you" for the user, else kind + ":" + id; a text is taken as it is. */
export function actorText(by: unknown): string {
  if (typeof by === "string") return by;
  const r = asRecord(by);
  if (r.kind === "user") return TRANSCRIPT_TEXTS.you;
  return asText(r.kind) + ":" + asText(r.id);
}

/** The event's own key: "s" + seq, or "t" + ts without one. */
export function eventKey(event: SessionEvent): string {
  const seq = asNumber(event.seq, null);
  return seq !== null ? "s" + seq : "t" + String(asNumber(event.ts, null) ?? 0);
}

/**
 * A working copy of the entries for a run of events: the list is copied once
 * and entries are replaced, never changed, so earlier renders keep theirs.
 */
class Fold {
  readonly entries: TranscriptEntry[];
  lastSeq: number;
  /** key -> indices of entries with that key, in list order. */
  private readonly byKey = new Map<string, number[]>();
  /** kind + message id -> indices of assistant and thinking entries of that message, in list order. */
  private readonly byMessage = new Map<string, number[]>();
  /** Entries made during this fold: no one has seen them yet, so they may change in place. */
  private readonly owned = new Set<TranscriptEntry>();
  /** Indices of the assistant and thinking entries still streaming. */
  readonly streaming = new Set<number>();

  private track(i: number): void {
    const e = this.entries[i];
    if ((e.kind === "assistant" || e.kind === "thinking") && e.streaming) this.streaming.add(i);
    else this.streaming.delete(i);
  }

  constructor(t: Pick<Transcript, "entries" | "lastSeq">) {
    this.entries = t.entries.slice();
    this.lastSeq = t.lastSeq;
    this.entries.forEach((e, i) => {
      this.index(e, i);
      this.track(i);
    });
  }

  private index(e: TranscriptEntry, i: number): void {
    const list = this.byKey.get(e.key);
    if (list) list.push(i);
    else this.byKey.set(e.key, [i]);
    if (e.kind === "assistant" || e.kind === "thinking") {
      const key = e.kind + "\n" + e.messageId;
      const own = this.byMessage.get(key);
      if (own) own.push(i);
      else this.byMessage.set(key, [i]);
    }
  }

  push(entry: TranscriptEntry): void {
    this.entries.push(entry);
    this.owned.add(entry);
    this.index(entry, this.entries.length - 1);
    this.track(this.entries.length - 1);
  }

  /** Changes an entry's fields: in place when this fold made it, else as a new entry. */
  update<E extends TranscriptEntry>(i: number, entry: E, patch: Partial<E>): void {
    if (this.owned.has(entry)) {
      Object.assign(entry, patch);
      this.track(i);
    } else this.replace(i, { ...entry, ...patch });
  }

  /** The first streaming entry of a message, of one kind. */
  firstStreaming<K extends "assistant" | "thinking">(
    kind: K,
    messageId: string,
  ): [Extract<TranscriptEntry, { kind: K }>, number] | null {
    for (const i of this.byMessage.get(kind + "\n" + messageId) ?? []) {
      const e = this.entries[i];
      if (e.kind === kind && (e as AssistantEntry | ThinkingEntry).streaming)
        return [e as Extract<TranscriptEntry, { kind: K }>, i];
    }
    return null;
  }

  /** The latest entry with the key that matches, with its index. */
  last<K extends TranscriptEntry["kind"]>(
    key: string,
    kind: K,
    test: (e: Extract<TranscriptEntry, { kind: K }>) => boolean = () => true,
  ): [Extract<TranscriptEntry, { kind: K }>, number] | null {
    const list = this.byKey.get(key);
    if (!list) return null;
    for (let j = list.length - 1; j >= 0; j--) {
      const e = this.entries[list[j]];
      if (e.kind === kind && test(e as Extract<TranscriptEntry, { kind: K }>))
        return [e as Extract<TranscriptEntry, { kind: K }>, list[j]];
    }
    return null;
  }

  replace(i: number, entry: TranscriptEntry): void {
    const old = this.entries[i];
    this.entries[i] = entry;
    this.owned.add(entry);
    this.track(i);
    if (old.key !== entry.key) {
      const list = this.byKey.get(old.key);
      if (list) list.splice(list.indexOf(i), 1);
      const now = this.byKey.get(entry.key);
      if (now) {
        now.push(i);
        now.sort((a, b) => a - b);
      } else this.byKey.set(entry.key, [i]);
    }
  }

  notice(event: SessionEvent, text: string, tone: NoticeEntry["tone"]): void {
    this.push({ kind: "notice", key: eventKey(event), ts: asNumber(event.ts, null) ?? 0, text, tone });
  }

  /** Folds one event; false when its `seq` was seen already. */
  apply(event: SessionEvent): boolean {
    const seq = asNumber(event.seq, null);
    if (seq !== null) {
      if (seq <= this.lastSeq) return false;
      this.lastSeq = seq;
    }
    applyEvent(this, event);
    return true;
  }
}

/** Streaming thinking finishes: its duration is its own, else the time since it began. */
function finishThinking(e: ThinkingEntry, nowTs: number): ThinkingEntry {
  return {
    ...e,
    streaming: false,
    durationMs: e.durationMs ?? Math.round((nowTs - e.ts) * 1000),
  };
}

function applyEvent(f: Fold, event: SessionEvent): void {
  const ts = asNumber(event.ts, null) ?? 0;
  const key = eventKey(event);
  const messageId = asText(event.message_id);
  const parent = asText(event.parent, null);
  switch (event.type) {
    case "user_message": {
      const context = asRecord(event.context);
      f.push({
        kind: "user",
        key,
        ts,
        text: asText(event.text),
        anchors: asList(context.anchors),
        screenshot: context.screenshot ?? null,
        images: asList(event.images),
        attachments: asList(event.attachments),
      });
      return;
    }
    case "assistant_delta": {
      const deltaKey = "d:" + messageId + ":" + String(event.index ?? 0);
      const found = f.last(deltaKey, "assistant", (e) => e.streaming);
      if (found) f.update(found[1], found[0], { text: found[0].text + asText(event.text) });
      else
        f.push({
          kind: "assistant",
          key: deltaKey,
          ts,
          messageId,
          text: asText(event.text),
          streaming: true,
          parent,
        });
      return;
    }
    case "assistant_text": {
      const found = f.firstStreaming("assistant", messageId);
      if (found) f.update(found[1], found[0], { text: asText(event.text), streaming: false });
      else
        f.push({ kind: "assistant", key, ts, messageId, text: asText(event.text), streaming: false, parent });
      return;
    }
    case "thinking_delta": {
      const text = asText(event.text);
      const deltaKey = "dt:" + messageId + ":" + String(event.index ?? 0);
      const found = f.last(deltaKey, "thinking", (e) => e.streaming);
      if (found) {
        if (text) f.update(found[1], found[0], { text: found[0].text + text });
      } else
        f.push({
          kind: "thinking",
          key: deltaKey,
          ts,
          messageId,
          text,
          streaming: true,
          redacted: false,
          parent,
          durationMs: null,
          tokens: null,
        });
      return;
    }
    case "thinking_tokens": {
      const given = typeof event.message_id === "string";
      const open = [...f.streaming].sort((a, b) => b - a);
      for (const i of open) {
        const e = f.entries[i];
        if (e.kind === "thinking" && (!given || e.messageId === messageId)) {
          f.update(i, e, { tokens: asNumber(event.tokens, null) });
          return;
        }
      }
      return;
    }
    case "thinking": {
      const found = f.firstStreaming("thinking", messageId);
      const streamed = found?.[0];
      const entry: ThinkingEntry = {
        kind: "thinking",
        key: streamed?.key ?? key,
        ts: streamed?.ts ?? ts,
        messageId,
        text: typeof event.text === "string" ? event.text : (streamed?.text ?? ""),
        streaming: false,
        redacted: event.redacted === true,
        parent: streamed?.parent ?? parent,
        durationMs:
          asNumber(event.duration_ms, null) ?? (streamed ? Math.round((ts - streamed.ts) * 1000) : null),
        tokens: asNumber(event.tokens, null) ?? streamed?.tokens ?? null,
      };
      if (found) f.replace(found[1], entry);
      else f.push(entry);
      return;
    }
    case "tool_use":
      f.push({
        kind: "tool",
        key: "tool:" + asText(event.tool_use_id),
        ts,
        name: asText(event.name),
        server: asText(event.server, null),
        tool: asText(event.tool, null),
        input: event.input ?? {},
        parent,
        result: null,
        subagent: null,
      });
      return;
    case "tool_result": {
      const toolKey = "tool:" + asText(event.tool_use_id);
      const result: ToolResult = {
        is_error: event.is_error === true,
        text: asText(event.text),
        images: asNumber(event.images, null) ?? 0,
        imageRefs: asList(event.image_refs),
      };
      const found = f.last(toolKey, "tool");
      if (found) f.replace(found[1], { ...found[0], result });
      else
        f.push({
          kind: "tool",
          key: toolKey,
          ts,
          name: TRANSCRIPT_TEXTS.orphanTool,
          server: null,
          tool: null,
          input: {},
          parent,
          result,
          subagent: null,
        });
      return;
    }
    case "subagent": {
      const found = f.last("tool:" + asText(event.tool_use_id), "tool");
      if (!found) return;
      const before = found[0].subagent;
      const background =
        typeof event.background === "boolean" ? event.background : (before?.background ?? false);
      f.replace(found[1], {
        ...found[0],
        subagent: {
          state: event.state ?? null,
          background,
          summary: event.summary ?? before?.summary ?? null,
          durationMs: asNumber(event.duration_ms, null) ?? before?.durationMs ?? null,
        },
      });
      return;
    }
    case "permission_request": {
      const { type: _type, ts: _ts, seq: _seq, ...request } = event;
      f.push({
        kind: "permission",
        key: "perm:" + asText(event.request_id),
        ts,
        request,
        decision: null,
        cancelled: false,
      });
      return;
    }
    case "permission_decision": {
      const found = f.last("perm:" + asText(event.request_id), "permission");
      if (!found) return;
      const decision: PermissionDecision = {
        allow: event.allow === true,
        remember: event.remember === true,
        rememberIgnored: event.remember_ignored === true,
        rules: asList(event.rules),
        message: event.message ?? null,
        by: actorText(event.by ?? { kind: "user" }),
      };
      if (event.answers !== undefined) decision.answers = event.answers;
      f.replace(found[1], { ...found[0], decision });
      return;
    }
    case "permission_cancelled": {
      const found = f.last("perm:" + asText(event.request_id), "permission");
      if (found) f.replace(found[1], { ...found[0], cancelled: true });
      return;
    }
    case "permission_denied":
      f.notice(event, TRANSCRIPT_TEXTS.denied(asText(event.tool_name), asText(event.message, null)), "warn");
      return;
    case "interrupt":
      f.notice(event, TRANSCRIPT_TEXTS.interrupted(actorText(event.by)), "info");
      return;
    case "turn_end": {
      for (const i of [...f.streaming].sort((a, b) => a - b)) {
        const e = f.entries[i];
        if (e.kind === "assistant") f.update(i, e, { streaming: false });
        else if (e.kind === "thinking") f.update(i, e, finishThinking(e, ts));
      }
      f.push({
        kind: "turn_end",
        key,
        ts,
        isError: event.is_error === true,
        interrupted: event.interrupted === true,
        costUsd: asNumber(event.cost_usd, null),
        durationMs: asNumber(event.duration_ms, null),
        errors: asList(event.errors),
      });
      return;
    }
    case "review":
      f.push({ kind: "review", key, ts, summary: event.summary ?? null });
      return;
    case "status": {
      const status = asText(event.status);
      if (status !== "failed" && status !== "done" && status !== "sleeping") return;
      f.push({ kind: "status", key, ts, status, reason: asText(event.reason), error: event.error ?? null });
      return;
    }
    case "error":
      f.notice(event, asText(event.message) || asText(event.code, String(event.code ?? "")), "error");
      return;
    case "queued":
      f.notice(event, TRANSCRIPT_TEXTS.queued(event.limit), "info");
      return;
    case "branch_closed":
      f.notice(event, asText(event.branch) + " " + asText(event.result), "info");
      return;
    case "doc_activated":
      f.notice(event, TRANSCRIPT_TEXTS.opened(asText(event.name) || asText(event.doc_id)), "info");
      return;
    case "configured": {
      const items = [
        "model " + (asText(event.model) || "default"),
        "effort " + (asText(event.effort) || "default"),
      ];
      if (event.approve_all) items.push("ask before every tool");
      f.notice(event, TRANSCRIPT_TEXTS.configured(items), "info");
      return;
    }
    default:
      return;
  }
}

/** Folds events in order onto a transcript's entries; seen `seq`s are skipped. */
export function foldEvents<T extends Pick<Transcript, "entries" | "lastSeq">>(
  t: T,
  events: readonly SessionEvent[],
): T {
  if (events.length === 0) return t;
  const f = new Fold(t);
  let changed = false;
  for (const event of events) if (isRecord(event) && f.apply(event)) changed = true;
  return changed ? { ...t, entries: f.entries, lastSeq: f.lastSeq } : t;
}

/** Entries shown at the top level; those whose `parent` names a tool entry of this transcript go inside it. */
export function groupEntries(entries: readonly TranscriptEntry[]): {
  top: TranscriptEntry[];
  children: Map<string, TranscriptEntry[]>;
} {
  const tools = new Set(entries.filter((e) => e.kind === "tool").map((e) => e.key));
  const top: TranscriptEntry[] = [];
  const children = new Map<string, TranscriptEntry[]>();
  for (const e of entries) {
    const parent = "parent" in e ? e.parent : null;
    const toolKey = parent ? "tool:" + parent : null;
    if (toolKey && tools.has(toolKey) && toolKey !== e.key) {
      const list = children.get(toolKey);
      if (list) list.push(e);
      else children.set(toolKey, [e]);
    } else top.push(e);
  }
  return { top, children };
}
