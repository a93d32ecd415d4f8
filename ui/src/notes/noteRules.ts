// Notes as the document holds them (its `comments`), and the rules the panel,
// the pins and the highlight read from them: states, filters, labels, keys and
// the texts shown.

import type { TopoRef } from "../schema";
import { isRecord, asText } from "../base/json";

export type AnchorState = "ok" | "pending" | "moved" | "lost";

export type NoteAnchor =
  | { kind: "topo"; ref: TopoRef }
  | { kind: "feature"; feature_id: string }
  | { kind: "parameter"; name: string }
  | { kind: "sketch_entity"; sketch_id: string; entity_id: string };

export interface AnchorStatus {
  state?: AnchorState;
  position?: [number, number, number] | null;
  normal?: [number, number, number] | null;
  name?: string | null;
  score?: number | null;
  message?: string;
  candidates?: { ref: TopoRef; score: number }[];
}

export interface NoteAuthor {
  kind: string;
  id: string;
}

export interface NoteReply {
  id: string;
  author?: NoteAuthor;
  text: string;
  created_at?: string;
  edited_at?: string | null;
}

export interface NoteThread {
  id: string;
  number: number;
  text: string;
  author?: NoteAuthor;
  created_at?: string;
  status?: "open" | "resolved";
  anchors: NoteAnchor[];
  anchor_status: AnchorStatus[];
  replies: NoteReply[];
  screenshot?: { sha256: string; [key: string]: unknown } | null;
  session_id?: string | null;
}

export type StatusFilter = "open" | "resolved" | "all";

export interface NoteFilter {
  status: StatusFilter;
  /** Only threads whose state is lost or moved. */
  attention: boolean;
}

export const NOTE_TEXTS = {
  title: "Notes",
  counts: (open: number, resolved: number) => open + " open · " + resolved + " resolved",
  toggle: (open: number) => "Notes (" + open + " open)",
  toggleHint: "Notes pinned to the model",
  noMatch: "No notes match the filter.",
  none: "No notes yet. Select geometry and add a note to pin it to the model.",
  article: (n: number) => "Note #" + n,
  pin: (n: number) => "Note " + n,
  replies: (n: number) => n + (n === 1 ? " reply" : " replies"),
  deleteQuestion: (n: number) => "Delete note #" + n + "?",
  deleteDetail: "The note and its replies are removed (undo brings them back).",
  screenshotNotAttached: (error: string) => "Screenshot not attached: " + error,
  screenshotFailed: (error: string) => "Screenshot: " + error,
  movedTo: (name: string, score: number | null | undefined) =>
    "Moved to " + name + (typeof score === "number" ? " (match " + Math.round(score * 100) + " %)" : ""),
  anchorLost: (message: string | undefined) => "Anchor lost" + (message ? ": " + message : ""),
  reanchorTo: (label: string) => "Re-anchor to " + label,
} as const;

/** Worst first when compared: ok, pending, moved, lost. */
const STATE_RANK: Record<AnchorState, number> = { ok: 0, pending: 1, moved: 2, lost: 3 };

export function anchorState(status: AnchorStatus | undefined): AnchorState {
  const state = status?.state;
  return state && state in STATE_RANK ? state : "pending";
}

/** The worst state of the thread's anchors; null without anchors. */
export function threadState(thread: Pick<NoteThread, "anchors" | "anchor_status">): AnchorState | null {
  if (thread.anchors.length === 0) return null;
  let worst: AnchorState = "ok";
  thread.anchors.forEach((_, i) => {
    const state = anchorState(thread.anchor_status[i]);
    if (STATE_RANK[state] > STATE_RANK[worst]) worst = state;
  });
  return worst;
}

export const isResolved = (thread: Pick<NoteThread, "status">) => thread.status === "resolved";

export const needsAttention = (thread: NoteThread) => {
  const state = threadState(thread);
  return state === "lost" || state === "moved";
};

export function passesFilter(thread: NoteThread, filter: NoteFilter): boolean {
  const resolved = isResolved(thread);
  if (filter.status === "open" && resolved) return false;
  if (filter.status === "resolved" && !resolved) return false;
  return !filter.attention || needsAttention(thread);
}

export function noteCounts(threads: readonly NoteThread[]): { open: number; resolved: number; lost: number } {
  let open = 0;
  let resolved = 0;
  let lost = 0;
  for (const thread of threads) {
    if (isResolved(thread)) resolved++;
    else {
      open++;
      if (threadState(thread) === "lost") lost++;
    }
  }
  return { open, resolved, lost };
}

// ---- reading the document ------------------------------------------------------------

function readAnchor(value: unknown): NoteAnchor | null {
  if (!isRecord(value)) return null;
  switch (value.kind) {
    case "topo":
      return isRecord(value.ref) ? { kind: "topo", ref: value.ref as TopoRef } : null;
    case "feature":
      return { kind: "feature", feature_id: asText(value.feature_id) };
    case "parameter":
      return { kind: "parameter", name: asText(value.name) };
    case "sketch_entity":
      return {
        kind: "sketch_entity",
        sketch_id: asText(value.sketch_id),
        entity_id: asText(value.entity_id),
      };
    default:
      return null;
  }
}

/** The document's notes, ordered by number; records without an id are skipped. */
export function readThreads(comments: readonly unknown[] | undefined): NoteThread[] {
  const threads: NoteThread[] = [];
  for (const c of comments ?? []) {
    if (!isRecord(c) || typeof c.id !== "string") continue;
    const anchors: NoteAnchor[] = [];
    const statuses: AnchorStatus[] = [];
    const rawStatus = Array.isArray(c.anchor_status) ? c.anchor_status : [];
    (Array.isArray(c.anchors) ? c.anchors : []).forEach((a, i) => {
      const anchor = readAnchor(a);
      if (!anchor) return;
      anchors.push(anchor);
      statuses.push(isRecord(rawStatus[i]) ? (rawStatus[i] as AnchorStatus) : {});
    });
    threads.push({
      id: c.id,
      number: typeof c.number === "number" ? c.number : 0,
      text: asText(c.text),
      author: isRecord(c.author) ? { kind: asText(c.author.kind), id: asText(c.author.id) } : undefined,
      created_at: asText(c.created_at),
      status: c.status === "resolved" ? "resolved" : "open",
      anchors,
      anchor_status: statuses,
      replies: (Array.isArray(c.replies) ? c.replies : []).filter(isRecord).map((r) => ({
        id: asText(r.id),
        author: isRecord(r.author) ? { kind: asText(r.author.kind), id: asText(r.author.id) } : undefined,
        text: asText(r.text),
        created_at: asText(r.created_at),
        edited_at: typeof r.edited_at === "string" ? r.edited_at : null,
      })),
      screenshot:
        isRecord(c.screenshot) && typeof c.screenshot.sha256 === "string"
          ? (c.screenshot as NoteThread["screenshot"])
          : null,
      session_id: typeof c.session_id === "string" ? c.session_id : null,
    });
  }
  return threads.sort((a, b) => a.number - b.number);
}

// ---- labels ---------------------------------------------------------------------------

export const ROLE_LIMIT = 40;
export const ROLE_CUT = 37;

const cut = (text: string, limit: number, keep: number) =>
  text.length > limit ? text.slice(0, keep) + "…" : text;

/** A name by id among the document's features (sketches too); the id itself when none matches. */
export type NameOf = (id: string) => string;

/** The anchor's identity: new notes keep one anchor per key. */
export function anchorKey(anchor: NoteAnchor): string {
  switch (anchor.kind) {
    case "topo":
      return "topo:" + anchor.ref.feature_id + "/" + anchor.ref.role + ":" + anchor.ref.kind;
    case "feature":
      return "feature:" + anchor.feature_id;
    case "parameter":
      return "parameter:" + anchor.name;
    case "sketch_entity":
      return "entity:" + anchor.sketch_id + "/" + anchor.entity_id;
  }
}

export function topoLabel(ref: TopoRef, nameOf: NameOf): string {
  const feature = nameOf(ref.feature_id);
  if (ref.kind === "body") return feature + " · body";
  return (
    feature +
    " · " +
    cut(ref.role, ROLE_LIMIT, ROLE_CUT) +
    " (" +
    ref.kind.replace("sketch_", "sketch ") +
    ")"
  );
}

export function anchorLabel(anchor: NoteAnchor, nameOf: NameOf): string {
  switch (anchor.kind) {
    case "topo":
      return topoLabel(anchor.ref, nameOf);
    case "feature":
      return "Feature " + nameOf(anchor.feature_id);
    case "parameter":
      return "Parameter " + anchor.name;
    case "sketch_entity":
      return nameOf(anchor.sketch_id) + " · entity " + anchor.entity_id;
  }
}

export function authorLabel(author: NoteAuthor | undefined): string {
  if (!author) return "";
  if (author.kind === "agent") return "Assistant (" + author.id + ")";
  if (author.kind === "system") return "system";
  return author.id;
}

const two = (n: number) => String(n).padStart(2, "0");

/** Local time as "2024-03-05 09:07"; a text that is no time stays as it is. */
export function noteTime(text: string | undefined): string {
  if (!text) return "";
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return (
    date.getFullYear() +
    "-" +
    two(date.getMonth() + 1) +
    "-" +
    two(date.getDate()) +
    " " +
    two(date.getHours()) +
    ":" +
    two(date.getMinutes())
  );
}

export const CARD_LIMIT = 90;
export const CARD_CUT = 87;

/** The last reply as the pin's card shows it, or null without replies. */
export function lastReplyLine(thread: NoteThread): string | null {
  const last = thread.replies[thread.replies.length - 1];
  if (!last) return null;
  const line = authorLabel(last.author) + ": " + last.text;
  return NOTE_TEXTS.replies(thread.replies.length) + " · " + cut(line, CARD_LIMIT, CARD_CUT);
}

// ---- edits ----------------------------------------------------------------------------

/** Anchors of a new note: one per reference (distinct by key), then the feature and the parameter. */
export function draftAnchors(
  refs: readonly TopoRef[],
  featureId: string | null,
  parameter: string | null,
): NoteAnchor[] {
  const anchors: NoteAnchor[] = [];
  const seen = new Set<string>();
  for (const ref of refs) {
    const anchor: NoteAnchor = { kind: "topo", ref };
    const key = anchorKey(anchor);
    if (seen.has(key)) continue;
    seen.add(key);
    anchors.push(anchor);
  }
  if (featureId) anchors.push({ kind: "feature", feature_id: featureId });
  if (parameter) anchors.push({ kind: "parameter", name: parameter });
  return anchors;
}

/** The anchors with the one at `index` replaced, or the new one appended when the index is past the end. */
export function reanchored(anchors: readonly NoteAnchor[], index: number, anchor: NoteAnchor): NoteAnchor[] {
  if (index >= anchors.length) return [...anchors, anchor];
  return anchors.map((a, i) => (i === index ? anchor : a));
}

/** The reference a moved anchor moved to: its topology name with the anchor's kind. */
export function movedRef(ref: TopoRef, name: string): TopoRef {
  const slash = name.indexOf("/");
  return slash < 0
    ? { feature_id: ref.feature_id, role: name, kind: ref.kind }
    : { feature_id: name.slice(0, slash), role: name.slice(slash + 1), kind: ref.kind };
}

/** The file name a note's viewport screenshot is uploaded under. */
export function screenshotName(now: Date): string {
  return "note-" + now.toISOString().replace(/[:.]/g, "-") + ".png";
}

const IMAGE_TYPES = new Set(["image/png", "image/jpeg", "image/gif", "image/webp"]);

/** A data URL for a screenshot; null for any type but PNG, JPEG, GIF or WebP, or data that is not Base64. */
export function screenshotUrl(mime: unknown, data: unknown): string | null {
  if (typeof mime !== "string" || typeof data !== "string") return null;
  const type = mime.trim().toLowerCase();
  if (!IMAGE_TYPES.has(type) || !/^[A-Za-z0-9+/]*={0,2}$/.test(data)) return null;
  return "data:" + type + ";base64," + data;
}

// ---- pins -----------------------------------------------------------------------------

/** A pin more than this far outside the view is left out. */
export const PIN_MARGIN = 20;
/** Below this, the anchor's normal points away from the camera and its pin is faded. */
export const FACING_AWAY = -0.05;

export type PinIntent = "primary" | "outline" | "danger" | "secondary";

export function pinIntent(state: AnchorState, resolved: boolean): PinIntent {
  if (resolved) return "secondary";
  if (state === "ok") return "primary";
  if (state === "moved") return "outline";
  if (state === "lost") return "danger";
  return "secondary";
}

export function pinInView(x: number, y: number, width: number, height: number): boolean {
  return x >= -PIN_MARGIN && y >= -PIN_MARGIN && x <= width + PIN_MARGIN && y <= height + PIN_MARGIN;
}

/** Whether the normal faces away from a camera that lies in the direction `toCamera` from the anchor. */
export function facesAway(
  normal: readonly number[] | null | undefined,
  toCamera: readonly number[],
): boolean {
  if (!normal || normal.length < 3) return false;
  const length = Math.hypot(toCamera[0], toCamera[1], toCamera[2]) || 1;
  return (normal[0] * toCamera[0] + normal[1] * toCamera[1] + normal[2] * toCamera[2]) / length < FACING_AWAY;
}

/** The threads whose pins show: the panel's filter while it is open, else the open threads. */
export function pinnedThreads(
  threads: readonly NoteThread[],
  panelOpen: boolean,
  filter: NoteFilter,
): NoteThread[] {
  return threads.filter((t) => (panelOpen ? passesFilter(t, filter) : !isResolved(t)));
}
