// The comment composer's rules without a DOM: what the selection is called,
// the value rows of the captured context, writing edited inputs into a copy of
// a feature's inputs, the operations an apply sends, when C opens the composer
// and where the composer and its button stand.

import { COMPOSER_TEXTS } from "./composerTexts";
import { asList, asRecord, isRecord } from "../base/json";

const str = (v: unknown): string => (typeof v === "string" ? v : v == null ? "" : String(v));

export { COMPOSER_TEXTS };

export interface SelItem extends Record<string, unknown> {
  kind: string;
}

/** A kind as people read it: "sketch_entity" as "sketch entity". */
export const kindText = (kind: string) => kind.replace(/^sketch_/, "sketch ").replace(/_/g, " ");

function pluralKind(kind: string, n: number): string {
  const word = kindText(kind);
  if (n === 1) return word;
  return word.endsWith("x") ? word.replace(/e?x$/, "ices") : word + "s";
}

export interface SelectionHeader {
  tag: string;
  name: string;
  persistent: string | null;
  feature: string | null;
}

export interface FeatureLookup {
  name(id: string): string | null;
  position(id: string): number | null;
}

const roleWords = (role: string) => role.replace(/[:._]+/g, " ").trim();

/** The item's key, as the selection sync keys items. */
export function itemKey(item: SelItem): string {
  if (item.kind === "feature") return "feature:" + str(item.feature_id);
  if (item.kind === "parameter") return "parameter:" + str(item.name);
  if (item.kind === "sketch_constraint" || item.kind === "sketch_dimension")
    return item.kind + ":" + str(item.sketch_id) + "/" + str(item.item_id);
  if (item.kind === "occurrence" || item.kind === "joint" || item.kind === "component")
    return item.kind + ":" + str(item.id);
  return item.kind + ":" + str(item.feature_id) + "/" + str(item.role);
}

function featureOf(item: SelItem): string | null {
  if (item.kind === "sketch_constraint" || item.kind === "sketch_dimension")
    return str(item.sketch_id) || null;
  return typeof item.feature_id === "string" ? item.feature_id : null;
}

function featureLabel(id: string | null, features: FeatureLookup): string | null {
  if (!id) return null;
  const position = features.position(id);
  return (features.name(id) ?? id) + (position !== null ? " (#" + position + ")" : "");
}

/** The composer's header: tag, name, persistent name and timeline feature of the selection. */
export function selectionHeader(items: readonly SelItem[], features: FeatureLookup): SelectionHeader {
  if (items.length === 0)
    return { tag: "nothing", name: "Nothing selected", persistent: null, feature: null };
  if (items.length === 1) {
    const item = items[0];
    const fid = featureOf(item);
    const fname = fid ? (features.name(fid) ?? fid) : "";
    let name: string;
    switch (item.kind) {
      case "parameter":
        name = "parameter " + str(item.name);
        break;
      case "feature":
        name = fname;
        break;
      case "sketch_constraint":
      case "sketch_dimension":
        name =
          fname +
          " · " +
          (item.kind === "sketch_dimension" ? "dimension" : "constraint") +
          " " +
          str(item.item_id);
        break;
      case "occurrence":
      case "joint":
      case "component":
        name = item.kind + " " + str(item.id);
        break;
      default:
        name =
          fname +
          " · " +
          roleWords(str(item.role)) +
          (item.kind === "body" ? "" : " (" + kindText(item.kind) + ")");
    }
    return {
      tag: kindText(item.kind),
      name,
      persistent: str(item.persistent_name) || itemKey(item).split(":").slice(1).join(":"),
      feature: featureLabel(fid, features),
    };
  }
  const counts = new Map<string, number>();
  for (const item of items) counts.set(item.kind, (counts.get(item.kind) ?? 0) + 1);
  const name = [...counts].map(([kind, n]) => n + " " + pluralKind(kind, n)).join(", ");
  const fids = new Set(items.map(featureOf).filter((f): f is string => f !== null));
  const feature =
    fids.size === 1 ? featureLabel([...fids][0], features) : fids.size > 1 ? fids.size + " features" : null;
  return { tag: items.length + " items", name, persistent: null, feature };
}

// ---- value rows -------------------------------------------------------------------------

export interface ValueRow {
  id: string;
  kind: "input" | "dimension" | "parameter";
  label: string;
  group: string;
  expression: string;
  display: string | null;
  featureId?: string;
  path?: string;
  sketchId?: string;
  dimensionId?: string;
  name?: string;
}

/** The value rows of a captured context: inputs, then driving dimensions (selected first), then parameters. */
export function valueRows(bundle: unknown): ValueRow[] {
  const features = asList(asRecord(bundle).features).filter(isRecord);
  const nameOf = new Map(features.map((f) => [str(f.id), str(f.name) || str(f.id)]));
  const inputs: ValueRow[] = [];
  const dims: (ValueRow & { selected: boolean })[] = [];
  const params: ValueRow[] = [];
  const seenParams = new Set<string>();
  for (const f of features) {
    const fid = str(f.id);
    for (const e of asList(f.expressions).filter(isRecord)) {
      const path = str(e.path);
      inputs.push({
        id: "i:" + fid + ":" + path,
        kind: "input",
        label: path.replace(/\./g, " › "),
        group: nameOf.get(fid) ?? fid,
        expression: str(e.expression),
        display: null,
        featureId: fid,
        path,
      });
    }
    for (const d of asList(f.dimensions).filter(isRecord)) {
      if (d.driving === false) continue;
      const sketch = str(d.sketch_id);
      dims.push({
        id: "d:" + sketch + ":" + str(d.id),
        kind: "dimension",
        label: str(d.name) + " (" + str(d.type) + ")",
        group: nameOf.get(sketch) ?? (sketch || fid),
        expression: str(d.expression) || str(d.display),
        display: str(d.display) || null,
        sketchId: sketch,
        dimensionId: str(d.id),
        selected: d.selected === true,
      });
    }
    for (const p of asList(f.parameters).filter(isRecord)) {
      const name = str(p.name);
      if (seenParams.has(name)) continue;
      seenParams.add(name);
      params.push({
        id: "p:" + name,
        kind: "parameter",
        label: name,
        group: "Parameters",
        expression: str(p.expression),
        display: str(p.display) || null,
        name,
      });
    }
  }
  const sortedDims = [...dims.filter((d) => d.selected), ...dims.filter((d) => !d.selected)].map(
    ({ selected: _selected, ...row }) => row,
  );
  return [...inputs, ...sortedDims, ...params];
}

export const isChanged = (row: ValueRow, edits: Record<string, string>) =>
  row.id in edits && edits[row.id].trim() !== row.expression;

export const changedRows = (rows: readonly ValueRow[], edits: Record<string, string>) =>
  rows.filter((r) => isChanged(r, edits));

/** The feature whose edit is previewed: only while every changed row is an input of that one feature. */
export function previewFeature(rows: readonly ValueRow[], edits: Record<string, string>): string | null {
  const changed = changedRows(rows, edits);
  if (changed.length === 0 || changed.some((r) => r.kind !== "input")) return null;
  const ids = new Set(changed.map((r) => r.featureId));
  return ids.size === 1 ? (changed[0].featureId ?? null) : null;
}

// ---- paths ------------------------------------------------------------------------------

const REFUSED = new Set(["__proto__", "constructor", "prototype"]);

/** "a.b[2].c" → ["a", "b", 2, "c"]; null when it does not parse. */
export function parsePath(path: string): (string | number)[] | null {
  const out: (string | number)[] = [];
  const re = /([^.[\]]+)|\[(\d+)\]/g;
  let at = 0;
  let m: RegExpExecArray | null;
  while ((m = re.exec(path))) {
    const gap = path.slice(at, m.index);
    if (gap !== "" && gap !== ".") return null;
    if (out.length === 0 && gap === ".") return null;
    out.push(m[2] !== undefined ? Number(m[2]) : m[1]);
    at = re.lastIndex;
  }
  return at === path.length && out.length > 0 ? out : null;
}

/**
 * Writes a value at a path into a copy of the inputs. Every segment must be an
 * own property of what holds it, and no segment may reach the prototype chain.
 */
export function writeAtPath(
  inputs: Record<string, unknown>,
  path: string,
  value: unknown,
): { ok: true; inputs: Record<string, unknown> } | { ok: false; error: string } {
  const fail = { ok: false as const, error: "no " + path + " in the feature inputs" };
  const segments = parsePath(path);
  if (!segments || segments.some((s) => typeof s === "string" && REFUSED.has(s))) return fail;
  const copy = structuredClone(inputs);
  let holder: unknown = copy;
  for (let i = 0; i < segments.length; i++) {
    const seg = segments[i];
    if (typeof seg === "number") {
      if (!Array.isArray(holder) || seg >= holder.length) return fail;
    } else if (!isRecord(holder) || Array.isArray(holder) || !Object.hasOwn(holder, seg)) return fail;
    const container = holder as Record<string | number, unknown>;
    if (i === segments.length - 1) container[seg] = value;
    else holder = container[seg];
  }
  return { ok: true, inputs: copy };
}

// ---- apply ------------------------------------------------------------------------------

export type ValueOp = Record<string, unknown> & { op: string };

/** The operations of an apply: parameters, dimensions, then one edit per feature. */
export function buildOps(
  rows: readonly ValueRow[],
  edits: Record<string, string>,
  inputsOf: (featureId: string) => Record<string, unknown> | null,
): { ok: true; ops: ValueOp[] } | { ok: false; error: string } {
  const changed = changedRows(rows, edits);
  const ops: ValueOp[] = [];
  for (const r of changed)
    if (r.kind === "parameter") ops.push({ op: "param.set", name: r.name, expression: edits[r.id].trim() });
  for (const r of changed)
    if (r.kind === "dimension")
      ops.push({
        op: "sketch.set_dimension",
        sketch_id: r.sketchId,
        dimension_id: r.dimensionId,
        expression: edits[r.id].trim(),
      });
  const byFeature = new Map<string, ValueRow[]>();
  for (const r of changed)
    if (r.kind === "input" && r.featureId)
      byFeature.set(r.featureId, [...(byFeature.get(r.featureId) ?? []), r]);
  for (const [fid, list] of byFeature) {
    let inputs = inputsOf(fid);
    if (!inputs) return { ok: false, error: "no " + list[0].path + " in the feature inputs" };
    for (const r of list) {
      const written = writeAtPath(inputs, r.path ?? "", edits[r.id].trim());
      if (!written.ok) return written;
      inputs = written.inputs;
    }
    ops.push({ op: "feature.edit", feature_id: fid, inputs });
  }
  return { ok: true, ops };
}

/**
 * Applies the operations one by one. The first failure stops; its text tells
 * how many went through before it.
 */
export async function applyOps(
  ops: readonly ValueOp[],
  apply: (op: ValueOp) => Promise<void>,
  errorText: (error: unknown) => string,
): Promise<{ applied: number; error: string | null }> {
  let applied = 0;
  for (const op of ops) {
    try {
      await apply(op);
      applied++;
    } catch (error) {
      const text = errorText(error);
      return {
        applied,
        error: (applied > 0 ? COMPOSER_TEXTS.partlyApplied(applied, ops.length) : "") + text,
      };
    }
  }
  return { applied, error: null };
}

// ---- keys and placement -----------------------------------------------------------------

/** Whether C (Shift+C in a sketch) opens the composer. */
export function opensOnKey(k: {
  key: string;
  shift: boolean;
  ctrl: boolean;
  meta: boolean;
  alt: boolean;
  inTextField: boolean;
  branchShown: boolean;
  dialogOpen: boolean;
  inSketch: boolean;
  composerOpen: boolean;
}): boolean {
  if (k.key.toLowerCase() !== "c" || k.composerOpen) return false;
  if (k.ctrl || k.meta || k.alt || k.inTextField || k.branchShown || k.dialogOpen) return false;
  return k.shift === k.inSketch;
}

export interface Box {
  width: number;
  height: number;
}

/** The floating button: 14 px right of and 34 px above the point, kept 4 px inside the viewport. */
export function buttonPlace(
  point: { x: number; y: number },
  view: Box,
  size = 28,
): { left: number; top: number } {
  const left = Math.min(Math.max(point.x + 14, 4), view.width - size - 4);
  const top = Math.min(Math.max(point.y - 34, 4), view.height - size - 4);
  return { left, top };
}

/**
 * The composer: 28 px right of the point, or on its left without room there;
 * 60 px above it; within 8 px of the edges; top right at 12 px without a point.
 */
export function composerPlace(
  point: { x: number; y: number } | null,
  view: Box,
  size: Box,
): { left: number; top: number } {
  if (!point) return { left: Math.max(8, view.width - size.width - 12), top: 12 };
  let left = point.x + 28;
  if (left + size.width > view.width - 8) left = point.x - 28 - size.width;
  left = Math.min(Math.max(left, 8), Math.max(8, view.width - size.width - 8));
  const top = Math.min(Math.max(point.y - 60, 8), Math.max(8, view.height - size.height - 8));
  return { left, top };
}

// ---- destinations -----------------------------------------------------------------------

export type Destination = "new" | "ask" | "add" | "note" | "external";

export const DESTINATIONS: readonly { id: Destination; label: string; description: string }[] = [
  {
    id: "new",
    label: "New session",
    description: "The assistant implements it on its own branch; the result comes to you for review.",
  },
  {
    id: "ask",
    label: "Ask",
    description:
      "A question only: the assistant answers; it cannot change the model, run shell commands or edit files.",
  },
  {
    id: "add",
    label: "Add to session",
    description: "Appended to an open session of this document as a follow-up, e.g. to refine its change.",
  },
  {
    id: "note",
    label: "Note only",
    description: "Pinned to the selection as a note. No assistant is involved.",
  },
  {
    id: "external",
    label: "Send to external agent",
    description: "Into the inbox of an agent connected over MCP; it picks the request up itself.",
  },
];

/** Why a destination cannot be chosen now, or null when it can. */
export function destinationBlock(
  id: Destination,
  state: { available: boolean; sessions: number; agents: number },
): string | null {
  if (id === "note") return null;
  if (!state.available) return "The assistant is not available on this server.";
  if (id === "add" && state.sessions === 0) return COMPOSER_TEXTS.noSession;
  if (id === "external" && state.agents === 0) return COMPOSER_TEXTS.noAgent;
  return null;
}

export interface Choice {
  id: string;
  label: string;
}

export interface SessionLike {
  id: string;
  title?: string;
  status?: string;
  archived?: boolean;
  last_activity?: number;
  updated_at?: number;
}

/** Open sessions of the document, newest activity first: title (status). */
export function sessionChoices(list: readonly SessionLike[]): Choice[] {
  const at = (s: SessionLike) => s.last_activity ?? s.updated_at ?? 0;
  return list
    .filter((s) => !s.archived)
    .sort((a, b) => at(b) - at(a))
    .map((s) => ({
      id: s.id,
      label: (s.title || s.id) + " (" + str(s.status).replace(/_/g, " ") + ")",
    }));
}

/** Connected external agents, those with a session on this document first, then the most recently seen. */
export function agentChoices(agents: readonly unknown[], docId: string | null): Choice[] {
  const read = agents.filter(isRecord).map((a) => {
    const own = asList(a.sessions)
      .filter(isRecord)
      .find((s) => s.doc_id === docId);
    const client =
      str(a.client_name) || str(asRecord(a.client).name) || (typeof a.client === "string" ? a.client : "");
    return { a, own, client, seen: typeof a.last_seen === "number" ? a.last_seen : 0 };
  });
  return read
    .filter((r) => r.a.connected !== false && str(r.a.id) !== "")
    .sort((x, y) => Number(Boolean(y.own)) - Number(Boolean(x.own)) || y.seen - x.seen)
    .map((r) => ({
      id: str(r.a.id),
      label:
        str(r.a.id) +
        (r.client ? " · " + r.client : "") +
        (r.own ? " (" + str(r.own.status).replace(/_/g, " ") + ")" : " (new on this document)"),
    }));
}

/** The chosen id when it is still offered, else the first offered one. */
export const pickChoice = (choices: readonly Choice[], current: string | null) =>
  current !== null && choices.some((c) => c.id === current) ? current : (choices[0]?.id ?? null);

/** The bundle's key: the items without their source and fingerprint, and the revision. */
export function bundleKey(items: readonly SelItem[], revision: number): string {
  const plain = items.map(({ source: _s, fingerprint: _f, ...rest }) => rest);
  return JSON.stringify([plain, revision]);
}

/** The note's anchors from the selection: its topology references, the first feature and the first parameter. */
export function noteTargets(items: readonly SelItem[]): {
  refs: { kind: string; feature_id: string; role: string; occurrence?: string }[];
  featureId: string | null;
  parameter: string | null;
} {
  const TOPO = new Set(["face", "edge", "vertex", "body", "sketch_entity", "sketch_region"]);
  const refs = items
    .filter((i) => TOPO.has(i.kind) && typeof i.feature_id === "string")
    .map((i) => ({
      kind: i.kind,
      feature_id: str(i.feature_id),
      role: str(i.role),
      ...(typeof i.occurrence === "string" ? { occurrence: i.occurrence } : {}),
    }));
  const feature = items.find((i) => i.kind === "feature" || i.kind === "sketch");
  const parameter = items.find((i) => i.kind === "parameter");
  return {
    refs,
    featureId: feature ? str(feature.feature_id ?? feature.id) || null : null,
    parameter: parameter ? str(parameter.name) || null : null,
  };
}
