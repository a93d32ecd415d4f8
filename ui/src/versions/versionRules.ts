// What the Versions and Change sets panels and the merge dialog say, worked
// out from the backend's records without a backend: free names, ages, the
// history's lines, conflict descriptions and side values, what blocks a merge,
// parameter changes from ops, model change lines and the diff's figures.

import { asList, asRecord, isRecord } from "../base/json";
import {
  featureTypeRecord,
  opTitle,
  type Actor,
  type Conflict,
  type Document,
  type Resolution,
} from "../schema";
import { plural } from "../base/words";

export const VERSION_TEXTS = {
  saved: (name: string, revision: number) => "Saved version " + name + " (rev " + revision + ")",
  saveFailed: (m: string) => "Save version: " + m,
  deleteFailed: (m: string) => "Delete version: " + m,
  restored: (what: string) => "Restored " + what + " (undo brings the previous state back)",
  restoreFailed: (m: string) => "Restore: " + m,
  created: (name: string) => "Created branch " + name,
  createFailed: (m: string) => "New branch: " + m,
  merged: (branch: string, target: string, resolved: number) =>
    "Merged " + branch + " into " + target + (resolved > 0 ? " (" + resolved + " resolved)" : ""),
  noVersions: "No versions yet: save one to compare and restore later.",
  noHistory: "No changes yet.",
  noConflicts: "No conflicts: the branch's changes apply as they are.",
  conflicts: (n: number) =>
    n +
    " object" +
    (n === 1 ? " was" : "s were") +
    " changed on both sides. Choose what the merged design keeps.",
  enterValue: (key: string) => key + ": enter a value",
  noChangeSets: "No pending change sets. Agent edits on branches appear here for review.",
  noOps: "No ops yet.",
  behind: "Main changed since this branch was made; accepting replays its ops on the current main.",
  modelDiffFailed: (m: string) => "Model diff unavailable: " + m,
  pictureAlt: (name: string) =>
    name + " over its base: added volume green, removed red, changed faces orange",
} as const;

// ---- names and ages -----------------------------------------------------------------------

/** The first of prefix + 1, prefix + 2, … that no name takes. */
export function freeName(prefix: string, taken: Iterable<string>): string {
  const names = new Set(taken);
  for (let n = 1; ; n++) if (!names.has(prefix + n)) return prefix + n;
}

/** Age of a version or entry: "just now", minutes, hours, else day/month/year; an unparsable time as given. */
export function versionAge(created: string, now: number = Date.now()): string {
  const at = Date.parse(created);
  if (Number.isNaN(at)) return created;
  const seconds = (now - at) / 1000;
  if (seconds < 60) return "just now";
  if (seconds < 3600) return Math.round(seconds / 60) + " min ago";
  if (seconds < 86_400) return Math.round(seconds / 3600) + " h ago";
  const d = new Date(at);
  return d.getDate() + "/" + (d.getMonth() + 1) + "/" + d.getFullYear();
}

export const actorLabel = (actor: Partial<Actor> | null | undefined) =>
  String(actor?.kind ?? "") + ":" + String(actor?.id ?? "");

/** System actors' ops stay out of the panels. */
export const isSystemActor = (actor: Partial<Actor> | null | undefined) => actor?.kind === "system";

/** The badge of an op's actor. */
export function actorBadge(actor: Partial<Actor> | null | undefined): "AI" | "U" | "S" {
  if (actor?.kind === "agent") return "AI";
  if (actor?.kind === "user") return "U";
  return "S";
}

// ---- the history of main ------------------------------------------------------------------

export interface HistoryEntry {
  seq: number;
  kind: string;
  actor?: Partial<Actor> | null;
  active?: boolean;
  op?: unknown;
  op_name?: string;
  restored?: { version?: string | null; revision?: number | null } | null;
  versions?: string[];
}

/** The text of a log entry in the history. */
export function historyText(entry: HistoryEntry, doc?: Document | null): string {
  if (entry.restored) {
    const { version, revision } = entry.restored;
    return "Restored " + (version ? version : "rev " + String(revision));
  }
  const op = asRecord(entry.op);
  if ((entry.op_name ?? op.op) === "merge.resolve") {
    const key = asList(op.key).map(String);
    return "Merge resolution " + key.join(" / ");
  }
  return opTitle(entry.op, doc);
}

/** The 40 newest ops of users and agents, newest first. */
export function historyRows(entries: readonly HistoryEntry[]): HistoryEntry[] {
  return entries
    .filter((e) => e.kind === "op" && !isSystemActor(e.actor))
    .sort((a, b) => b.seq - a.seq)
    .slice(0, 40);
}

// ---- the merge dialog ---------------------------------------------------------------------

export const conflictKey = (c: Pick<Conflict, "key">) => asList(c.key).map(String).join("/");

export interface ConflictSides {
  base: unknown;
  branch: unknown;
  target: unknown;
}

export function conflictSides(c: Conflict): ConflictSides {
  const v = asRecord(c.values);
  return { base: v.base, branch: v.branch, target: v.target };
}

const nameOf = (value: unknown) => (isRecord(value) && typeof value.name === "string" ? value.name : null);

/** The words for a conflict's key. */
export function describeKey(c: Conflict, doc: Document | null): string {
  const key = asList(c.key).map(String);
  const feature = (id: string | undefined) => doc?.features?.find((f) => f.id === id)?.name ?? id ?? "";
  const component = (id: string | undefined) => doc?.components?.find((x) => x.id === id)?.name ?? id ?? "";
  const sides = conflictSides(c);
  switch (key[0]) {
    case "parameter":
      return key.length === 3 ? "Parameter " + component(key[1]) + "." + key[2] : "Parameter " + key[1];
    case "feature":
      return "Feature " + feature(key[1]);
    case "sketch_dimension":
    case "sketch_entity":
    case "sketch_constraint": {
      const word = {
        sketch_dimension: "Dimension",
        sketch_entity: "Sketch entity",
        sketch_constraint: "Constraint",
      }[key[0]];
      return (
        word + " " + (nameOf(sides.target) ?? nameOf(sides.branch) ?? key[2] ?? "") + " of " + feature(key[1])
      );
    }
    case "component":
      return "Component " + component(key[1]);
    case "occurrence":
      return "Occurrence " + key[1];
    case "joint":
      return "Joint " + key[1];
    default:
      return key.join(" / ");
  }
}

function cut(text: string): string {
  return text.length > 60 ? text.slice(0, 57) + "…" : text;
}

/** A side's value as the dialog shows it. */
export function sideValue(value: unknown, base: unknown, isBase = false): string {
  if (value === undefined) return "deleted";
  if (isRecord(value) && typeof value.expression === "string") return value.expression;
  if (isRecord(base) && !isBase && isRecord(value)) {
    const keys = [...new Set([...Object.keys(base), ...Object.keys(value)])].filter(
      (k) => JSON.stringify(base[k]) !== JSON.stringify(value[k]),
    );
    if (keys.length > 0) return "changed " + keys.slice(0, 3).join(", ") + (keys.length > 3 ? "…" : "");
  }
  return cut(JSON.stringify(value) ?? "null");
}

export interface Choice {
  take: "branch" | "target" | "custom";
  expression?: string;
}

const resolvable = (c: Conflict, what: string) => {
  const r = (c as { resolvable?: unknown }).resolvable;
  return Array.isArray(r) ? r.includes(what) : r === true;
};

/** The choices a conflict offers: the branch's always, the target's and a custom value when allowed. */
export function choicesOf(c: Conflict): Choice["take"][] {
  const key = asList(c.key).map(String);
  const out: Choice["take"][] = ["branch"];
  if (resolvable(c, "target")) out.push("target");
  if (resolvable(c, "custom") && (key[0] === "parameter" || key[0] === "sketch_dimension"))
    out.push("custom");
  return out;
}

/** What keeps a merge from starting: other conflicts' messages, and custom choices without a value. */
export function mergeBlockers(conflicts: readonly Conflict[], choices: Record<string, Choice>): string[] {
  const out: string[] = [];
  for (const c of conflicts) {
    if (c.kind !== "edit_edit") {
      out.push(c.message);
      continue;
    }
    const key = conflictKey(c);
    const choice = choices[key];
    if (choice?.take === "custom" && !(choice.expression ?? "").trim())
      out.push(VERSION_TEXTS.enterValue(key));
  }
  return out;
}

/** One resolution per edit-edit conflict with a key; the branch's side by default. */
export function resolutionsOf(conflicts: readonly Conflict[], choices: Record<string, Choice>): Resolution[] {
  const out: Resolution[] = [];
  for (const c of conflicts) {
    if (c.kind !== "edit_edit" || !Array.isArray(c.key) || c.key.length === 0) continue;
    const choice = choices[conflictKey(c)] ?? { take: "branch" };
    out.push(
      choice.take === "custom"
        ? { key: c.key, take: "custom", value: { expression: (choice.expression ?? "").trim() } }
        : { key: c.key, take: choice.take },
    );
  }
  return out;
}

// ---- parameter changes --------------------------------------------------------------------

export interface ParamSide {
  expression: string;
  value?: number | null;
}

export interface ParamRow {
  name: string;
  kind: "added" | "removed" | "changed";
  before: ParamSide | null;
  after: ParamSide | null;
}

/** Parameter changes worked out from a branch's ops, for a backend without `diff.params`. */
export function paramChanges(ops: readonly unknown[], doc: Document | null): ParamRow[] {
  const start = new Map<string, string>();
  for (const p of doc?.parameters ?? []) {
    const r = asRecord(p);
    if (typeof r.name === "string") start.set(r.name, String(r.expression ?? ""));
  }
  const now = new Map(start);
  for (const raw of ops) {
    const op = asRecord(raw);
    if (typeof op.name !== "string") continue;
    if (op.op === "param.create" || (op.op === "param.set" && typeof op.expression === "string"))
      now.set(op.name, String(op.expression ?? ""));
    else if (op.op === "param.delete") now.delete(op.name);
  }
  const rows: ParamRow[] = [];
  for (const [name, expression] of now) {
    const before = start.get(name);
    if (before === undefined) rows.push({ name, kind: "added", before: null, after: { expression } });
    else if (before !== expression)
      rows.push({ name, kind: "changed", before: { expression: before }, after: { expression } });
  }
  for (const [name, expression] of start)
    if (!now.has(name)) rows.push({ name, kind: "removed", before: { expression }, after: null });
  return rows;
}

/** Rows of a `diff.params` answer. */
export function readParamRows(answer: unknown): ParamRow[] {
  const side = (v: unknown): ParamSide | null =>
    isRecord(v)
      ? { expression: String(v.expression ?? ""), value: typeof v.value === "number" ? v.value : null }
      : null;
  return asList(asRecord(answer).parameters)
    .filter(isRecord)
    .map((p) => ({
      name: String(p.name ?? ""),
      kind: p.kind === "added" || p.kind === "removed" ? p.kind : "changed",
      before: side(p.before),
      after: side(p.after),
    }));
}

const PLAIN = /^\s*-?(\d+(\.\d*)?|\.\d+)([eE][-+]?\d+)?\s*(mm|cm|m|in|deg|°|rad)?\s*$/;

/** A parameter's side as the table shows it. */
export function paramCell(side: ParamSide | null, deleted: boolean): string {
  if (!side) return deleted ? "deleted" : "—";
  if (PLAIN.test(side.expression) || side.value == null) return side.expression;
  return side.expression + " (" + side.value.toFixed(4) + ")";
}

// ---- model changes ------------------------------------------------------------------------

function changeValue(v: unknown): string {
  if (v === null || v === undefined) return "—";
  if (typeof v === "string") return v;
  if (typeof v === "number" || typeof v === "boolean") return String(v);
  const json = JSON.stringify(v);
  return json.length > 48 ? json.slice(0, 45) + "…" : json;
}

function changePath(path: unknown): string {
  const parts = Array.isArray(path) ? path : typeof path === "string" && path ? [path] : [];
  if (parts.length === 0) return "value";
  let out = "";
  for (const p of parts) out += typeof p === "number" ? "[" + p + "]" : (out ? "." : "") + String(p);
  return out;
}

const capital = (s: string) => s.charAt(0).toUpperCase() + s.slice(1);

/** The lines of "Model changes": per feature its head and up to six change lines, then sketches and assembly objects. */
export function modelChangeLines(answer: unknown): string[] {
  const a = asRecord(answer);
  const lines: string[] = [];
  for (const raw of asList(a.features)) {
    const f = asRecord(raw);
    const type = String(f.type ?? "");
    lines.push(
      capital(String(f.kind ?? "changed")) +
        " " +
        String(f.name ?? f.id ?? "") +
        " · " +
        (featureTypeRecord(type)?.title ?? type) +
        (f.component ? " in " + String(f.component) : "") +
        (f.old_name ? " (was " + String(f.old_name) + ")" : ""),
    );
    const changes = asList(f.changes).filter(isRecord);
    for (const c of changes.slice(0, 6))
      lines.push(changePath(c.path) + ": " + changeValue(c.before) + " → " + changeValue(c.after));
    if (changes.length > 6) lines.push("… " + (changes.length - 6) + " more");
  }
  for (const raw of asList(a.sketches)) {
    const s = asRecord(raw);
    const n = Number(s.changed ?? s.count ?? 0);
    const k = Number(s.dimensions ?? 0);
    lines.push(
      "Sketch " +
        String(s.name ?? s.id ?? "") +
        ": " +
        plural(n, "item") +
        " changed" +
        (k > 0 ? " (" + plural(k, "dimension") + ")" : ""),
    );
  }
  for (const group of ["components", "occurrences", "joints"])
    for (const raw of asList(a[group])) {
      const x = asRecord(raw);
      lines.push(String(x.kind ?? group.slice(0, -1)) + " " + String(x.name ?? x.id ?? ""));
    }
  return lines;
}

// ---- the visual diff's figures ------------------------------------------------------------

export function volumeText(mm3: number): string {
  const size = Math.abs(mm3);
  return mm3.toFixed(size >= 100 ? 0 : size >= 1 ? 1 : 3) + " mm³";
}

export function diffFigures(result: unknown): { label: string; value: string }[] {
  const r = asRecord(result);
  const faces = asRecord(r.faces);
  const n = (v: unknown) => (typeof v === "number" ? v : 0);
  return [
    { label: "Added volume", value: volumeText(n(r.added_volume ?? asRecord(r.volume).added)) },
    { label: "Removed volume", value: volumeText(n(r.removed_volume ?? asRecord(r.volume).removed)) },
    {
      label: "Changed faces",
      value:
        n(faces.changed ?? r.changed_faces) +
        " changed · " +
        n(faces.added ?? r.added_faces) +
        " added · " +
        n(faces.removed ?? r.removed_faces) +
        " removed",
    },
  ];
}

// ---- change sets --------------------------------------------------------------------------

export interface QueueItem {
  doc_id: string;
  doc_name: string;
  branch: string;
  op_count: number;
  session: { status?: string; title?: string } | null;
  actors: string[];
  behind: boolean;
}

export function readQueue(answer: unknown): QueueItem[] {
  return asList(asRecord(answer).items)
    .filter(isRecord)
    .map((i) => ({
      doc_id: String(i.doc_id ?? ""),
      doc_name: String(i.doc_name ?? i.doc_id ?? ""),
      branch: String(i.branch ?? ""),
      op_count: typeof i.op_count === "number" ? i.op_count : 0,
      session: isRecord(i.session) ? (i.session as QueueItem["session"]) : null,
      actors: asList(i.actors).map(String),
      behind: i.behind === true,
    }));
}

/** A queue entry's line: the session title, else its actors; op count; session status. */
export function queueLabel(item: QueueItem): string {
  const who = item.session?.title || item.actors.map((a) => a.replace(/^agent:/, "")).join(", ");
  return (
    who + " · " + plural(item.op_count, "op") + (item.session?.status ? " · " + item.session.status : "")
  );
}

/** A change-set card's description. */
export function changeSetDescription(
  baseRev: number,
  entries: readonly { actor?: Partial<Actor> | null }[],
  queueText: string | null,
): string {
  const actors = [...new Set(entries.map((e) => actorLabel(e.actor)))];
  return (
    (queueText ? queueText + " · " : "") +
    "from rev " +
    baseRev +
    " · " +
    plural(entries.length, "op") +
    (actors.length ? " · " + actors.join(", ") : "")
  );
}

export interface BranchRow {
  name: string;
  status: string;
  base_branch: string | null;
  base_rev: number;
  head_rev: number;
  closed_rev: number | null;
}

/** A branch entry of the main store with its numbers read. */
export function readBranch(entry: { name: string; status: string; [key: string]: unknown }): BranchRow {
  const n = (v: unknown) => (typeof v === "number" ? v : 0);
  return {
    name: entry.name,
    status: entry.status,
    base_branch: typeof entry.base_branch === "string" ? entry.base_branch : null,
    base_rev: n(entry.base_rev),
    head_rev: n(entry.head_rev),
    closed_rev: typeof entry.closed_rev === "number" ? entry.closed_rev : null,
  };
}
