// The rules of the branch view and of follow mode that need no viewport:
// which mesh frames a view takes, what its banners say, what workspace or
// sketch an operation of the assistant belongs to, the steps that mirror a run
// of operations, how long each step stays, what pauses following, and what a
// request of the assistant to show a document does.

import { asList, isRecord } from "../base/json";
import { EDIT_FORM, featureTypeRecord, type Document } from "../schema";

// ---- the branch view ----------------------------------------------------------------------

/** A version point of a view: the revision it shows, and the version's name when it is one. */
export interface ViewPoint {
  revision: number;
  version?: string | null;
}

/** The base a diff compares against. */
export interface DiffBase {
  branch: string;
  revision?: number | null;
  version?: string | null;
}

/** How a branch is viewed: for a session, as a diff, at a version point, against a base, under a label. */
export interface ViewOptions {
  sessionId?: string | null;
  diff?: boolean;
  at?: ViewPoint | null;
  base?: DiffBase | null;
  label?: string | null;
}

export interface ViewKey {
  branch: string;
  at: ViewPoint | null;
  base: DiffBase | null;
}

/** Two views are the same when branch, point and base agree. */
export function sameView(a: ViewKey, b: ViewKey): boolean {
  return (
    a.branch === b.branch &&
    (a.at?.revision ?? null) === (b.at?.revision ?? null) &&
    (a.base?.branch ?? null) === (b.base?.branch ?? null) &&
    (a.base?.revision ?? null) === (b.base?.revision ?? null) &&
    (a.base?.version ?? null) === (b.base?.version ?? null)
  );
}

export interface FrameHeaderLike {
  type?: unknown;
  doc_id?: unknown;
  branch?: unknown;
  revision?: unknown;
}

/**
 * Whether a mesh frame is the view's: it names the viewed branch and the active
 * document, is a "version" frame of the view's point or a "mesh" frame of a live
 * view, and is not older than what the view holds.
 */
export function acceptsFrame(
  view: ViewKey & { revision: number },
  header: FrameHeaderLike,
  activeDocId: string | null,
): boolean {
  if (header.doc_id !== activeDocId || header.branch !== view.branch) return false;
  if (typeof header.revision !== "number") return false;
  if (view.at) {
    if (header.type !== "version" || header.revision !== view.at.revision) return false;
  } else if (header.type !== "mesh") return false;
  return header.revision >= view.revision;
}

export const VIEW_TEXTS = {
  needsRecompute: "Viewing a branch needs the recompute engine.",
  followNeedsRecompute: "Following a session needs the recompute engine.",
  noGeometry: "The branch has no geometry yet.",
  back: "Back to main",
  bannerLabel: "Branch view",
  followLabel: "Following session",
  followTip:
    "Mirror what the assistant does in the viewport: its branch, the workspace it works in, sketches drawn live. Any click elsewhere pauses.",
  followFailed: (error: string) => "Follow: " + error,
  wantsToShow: (name: string | null) => "The assistant wants to show " + (name || "a document"),
  opened: (name: string | null) => "The assistant opened " + (name || "a document"),
  backTo: (name: string | null) => "Back to " + (name || "the previous document"),
  openFailed: (name: string, error: string) => "Could not open " + name + ": " + error,
} as const;

/** The follow toggle of a session: none unless it can be followed or is followed. */
export function followToggle(
  session: { id: string; title?: string | null; followable: boolean },
  followedId: string | null,
  compact = false,
): { text: string; label: string; tip: string; selected: boolean } | null {
  const selected = followedId === session.id;
  if (!selected && !session.followable) return null;
  const text = compact ? (selected ? "Following" : "Follow") : selected ? "Following live" : "Follow live";
  return {
    text,
    label: "Follow " + (session.title || session.id) + " live",
    tip: VIEW_TEXTS.followTip,
    selected,
  };
}

export function branchBanner(view: {
  branch: string;
  label: string | null;
  qovr: unknown;
  error: string | null;
  diff: { loading: boolean } | null;
  sessionTitle: string | null;
}): string {
  return (
    (view.diff ? "Visual diff of " : "Viewing ") +
    (view.label || view.branch) +
    (view.sessionTitle ? " (" + view.sessionTitle + ")" : "") +
    ", read-only" +
    (view.diff?.loading ? " · comparing…" : "") +
    (!view.qovr && !view.error ? " · loading…" : "") +
    (view.error ? " · " + view.error : "")
  );
}

export function followBanner(f: {
  title: string | null;
  branch: string;
  paused: boolean;
  activity: string | null;
  loading: boolean;
}): string {
  return (
    "Following " +
    (f.title || f.branch) +
    (f.paused ? " · paused" : f.activity ? " · " + f.activity : "") +
    (f.loading ? " · loading…" : "")
  );
}

// ---- operations and their targets ---------------------------------------------------------

export const FOLLOW_TIMING = {
  sketch: 700,
  reveal: 300,
  workspace: 600,
  pace: 3_000,
  minStep: 20,
  returnAfter: 1_500,
  refit: 150,
  refresh: 250,
  edgePx: 24,
} as const;

export const MAINTENANCE_OPS: ReadonlySet<string> = new Set([
  "param.migrate_scopes",
  "feature.set_status",
  "feature.set_ref_fingerprints",
  "feature.migrate_face_normals",
  "sketch.set_solved",
  "sketch.migrate_signed_distances",
  "form.sync_cage",
  "component.migrate_tree",
  "assembly.set_solved",
  "comment.set_anchor_status",
  "drawing.set_ref_fingerprints",
  "pmi.set_ref_fingerprints",
  "fea.set_fingerprints",
]);

const PREFIX_WORKSPACES: readonly [string, string][] = [
  ["fea.", "FEA"],
  ...[
    "contact_set.",
    "assembly.",
    "joint.",
    "component.",
    "occurrence.",
    "motion_link.",
    "motion_study.",
    "exploded_view.",
    "storyboard.",
    "fastener.",
    "part.",
  ].map((p): [string, string] => [p, "Assembly"]),
  ["drawing.", "Drawing"],
  ["form.", "Form"],
  ["pmi.", "Solid"],
];

export const MODEL_WORKSPACES = ["Solid", "Surface", "Sheet Metal"] as const;
const isModelWs = (w: string) => (MODEL_WORKSPACES as readonly string[]).includes(w);

/** A change of the branch not yet mirrored. */
export interface PendingOp {
  name: string;
  affected: readonly string[];
  revision: number;
}

export type Target = { sketch: string } | { workspace: string };

export type Step =
  | { kind: "sketch"; sketchId: string }
  | { kind: "reveal"; sketchId: string; id: string }
  | { kind: "workspace"; workspace: string };

const featureOf = (doc: Document, id: string) => doc.features?.find((f) => f.id === id);
const isSketchFeature = (doc: Document, id: string) => featureOf(doc, id)?.inputs?.type === "sketch";
const sketchOf = (doc: Document, id: string) => doc.sketches?.find((s) => s.id === id);

const ribbonLists = (workspace: string, type: string) =>
  (featureTypeRecord(type)?.ribbon as Record<string, unknown> | undefined)?.[workspace] !== undefined;

/** The modelling workspace for a feature type, given the one in effect. */
export function modelWorkspaceFor(type: string | undefined, inEffect: string): string {
  const current = inEffect === "Sketch" ? "Solid" : inEffect;
  if (type === undefined) return isModelWs(current) ? current : "Solid";
  if (isModelWs(current) && ribbonLists(current, type)) return current;
  return MODEL_WORKSPACES.find((w) => ribbonLists(w, type)) ?? "Solid";
}

/** Where an operation of the assistant happens; null for none. */
export function opTarget(op: PendingOp, doc: Document, inEffect: string): Target | null {
  if (MAINTENANCE_OPS.has(op.name)) return null;
  if (op.name.startsWith("sketch.")) {
    const id = op.affected.find((a) => sketchOf(doc, a) !== undefined || isSketchFeature(doc, a));
    return id === undefined ? null : { sketch: id };
  }
  if (op.name.startsWith("feature.")) {
    const first = op.affected[0];
    if ((op.name === "feature.create" || op.name === "feature.edit") && first && isSketchFeature(doc, first))
      return { sketch: first };
    const type = first ? featureOf(doc, first)?.inputs?.type : undefined;
    if (type && featureTypeRecord(type)?.editedBy === EDIT_FORM) return { workspace: "Form" };
    return { workspace: modelWorkspaceFor(first === undefined ? undefined : type, inEffect) };
  }
  const prefix = PREFIX_WORKSPACES.find(([p]) => op.name.startsWith(p));
  return prefix ? { workspace: prefix[1] } : null;
}

/** A sketch's items (entities, constraints, dimensions) in document order. */
export function sketchItems(doc: Document, sketchId: string): { id: string; text: string }[] {
  const sketch = sketchOf(doc, sketchId);
  if (!sketch) return [];
  const out: { id: string; text: string }[] = [];
  const add = (list: unknown, text: (item: Record<string, unknown>) => string) => {
    for (const item of asList(list))
      if (isRecord(item) && typeof item.id === "string") out.push({ id: item.id, text: text(item) });
  };
  add(sketch.entities, (e) => String(e.type ?? "entity"));
  add(sketch.constraints, (c) => String(c.type ?? "") + " constraint");
  add(sketch.dimensions, () => "dimension");
  return out;
}

/** Every item of every sketch, as the planned record keeps them. */
export function planAll(
  doc: Document,
  planned: Map<string, Set<string>> = new Map(),
): Map<string, Set<string>> {
  for (const sketch of doc.sketches ?? []) {
    const set = planned.get(sketch.id) ?? new Set<string>();
    for (const item of sketchItems(doc, sketch.id)) set.add(item.id);
    planned.set(sketch.id, set);
  }
  return planned;
}

/**
 * The steps that mirror a run of operations. `planned` (sketch -> item ids
 * accounted for) is updated: afterwards every item of every sketch is planned.
 */
export function stepsFromOps(
  ops: readonly PendingOp[],
  doc: Document,
  planned: Map<string, Set<string>>,
  inEffect: string,
): { steps: Step[]; inEffect: string } {
  const steps: Step[] = [];
  let current = inEffect;
  let previous: Target | null = null;
  const unplanned = (sketchId: string) => {
    const set = planned.get(sketchId);
    return sketchItems(doc, sketchId).filter((i) => !set?.has(i.id));
  };
  for (const op of ops) {
    let target = opTarget(op, doc, current);
    if (!target && op.name.startsWith("sketch.") && !MAINTENANCE_OPS.has(op.name)) {
      const sketch = (doc.sketches ?? []).find((s) => unplanned(s.id).length > 0);
      if (sketch) target = { sketch: sketch.id };
    }
    if (!target) continue;
    if ("sketch" in target) {
      const id = target.sketch;
      if (!sketchOf(doc, id)) continue;
      if (!(previous && "sketch" in previous && previous.sketch === id))
        steps.push({ kind: "sketch", sketchId: id });
      const set = planned.get(id) ?? new Set<string>();
      planned.set(id, set);
      for (const item of unplanned(id)) {
        steps.push({ kind: "reveal", sketchId: id, id: item.id });
        set.add(item.id);
      }
      current = "Sketch";
    } else {
      const ws = target.workspace;
      const same =
        previous !== null && "workspace" in previous && previous.workspace === ws && current === ws;
      if (!same) steps.push({ kind: "workspace", workspace: ws });
      current = ws;
    }
    previous = target;
  }
  planAll(doc, planned);
  const kept = steps.filter((s, i) => !(s.kind === "sketch" && steps[i + 1]?.kind === "workspace"));
  return { steps: kept, inEffect: current };
}

/** How long a step stays: its delay, shortened to pace the rest of the queue, at least 20 ms; 0 when nothing changed. */
export function stepDelay(step: Step, remaining: number, changed: boolean): number {
  if (!changed) return 0;
  const own = FOLLOW_TIMING[step.kind];
  const paced = remaining > 0 ? Math.floor(FOLLOW_TIMING.pace / remaining) : Number.POSITIVE_INFINITY;
  return Math.max(FOLLOW_TIMING.minStep, Math.min(own, paced));
}

// ---- pausing ------------------------------------------------------------------------------

/** Where a pointer or key went: the viewport canvas, an area the pause rule ignores, or elsewhere. */
export type Zone = "canvas" | "ignored" | "other";

const MODIFIERS: ReadonlySet<string> = new Set(["Shift", "Control", "Alt", "Meta"]);
const CANVAS_KEYS: ReadonlySet<string> = new Set(["Home", "ArrowUp", "ArrowDown", "ArrowLeft", "ArrowRight"]);

/** Whether a press pauses following. */
export function pausesFollow(press: { kind: "pointer" | "key"; zone: Zone; key?: string }): boolean {
  if (press.kind === "pointer") return press.zone === "other";
  const key = press.key ?? "";
  if (MODIFIERS.has(key) || press.zone === "ignored") return false;
  if (press.zone === "canvas" && CANVAS_KEYS.has(key)) return false;
  return true;
}

// ---- documents the assistant asks to show -------------------------------------------------

/** What a `doc.activate` does: nothing for the active document without a branch, a prompt while the user is busy, else open. */
export function activationDecision(options: {
  docId: string;
  branch: string | null;
  activeDocId: string | null;
  busy: boolean;
}): "ignore" | "prompt" | "open" {
  if (options.docId === options.activeDocId && !options.branch) return "ignore";
  return options.busy ? "prompt" : "open";
}
