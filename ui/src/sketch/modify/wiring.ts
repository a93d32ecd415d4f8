// Plugs the modify tools into the sketch session: one `SketchModifier` per started tool, fed by
// the session's pointer events, Enter and Escape, with its edit record and prompt mirrored into
// the store so the overlay, the panel and the value box follow it.

import { featureScope, type ExprDocument, type ExprScope } from "../../expr";
import type { Document } from "../../schema";
import type { Op } from "../../session";
import { mainState } from "../../store";
import type { Vec2 } from "../geometry";
import type { SketchEntity, SketchRecord } from "../sketchRecord";
import { sketchState } from "../store";
import { SketchView } from "../view";
import { valueOf } from "./transform";
import { emptyPreview, type ModifyPreview } from "./cut";
import {
  SketchModifier,
  type IncludeCandidate,
  type ModifierHost,
  type Modifiers,
  type ModifyEdit,
} from "./modifier";
import { isModifyTool, type ModifyToolId } from "./ops";

/** What the wiring needs of the sketch session. */
export interface ModifySession {
  readonly mmPerPx: number;
  readonly cursor: Vec2 | null;
  view(): SketchView;
  doc(): Document | null;
  gridStep(): number | null;
  applyEdit(op: Op, verb: string): Promise<boolean>;
}

/** The text tool's placed text as the overlay draws it: size in mm, angle in radians. */
export type PlacedText = { at: Vec2; text: string; size: number; angle: number };

/** The include tool's source sketch as the overlay draws it. */
export type IncludeSource = { id: string; view: SketchView; picked: ReadonlySet<string> };

type FeatureLike = { id: string; name?: string; inputs?: { type?: string; plane?: unknown } };

/** Structural equality of plain records (plane records read from the document). */
function sameRecord(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => sameRecord((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]));
}

/** The sketches before `sketchId` in the feature list that hold something, same plane first. */
export function includeCandidates(doc: Document | null, sketchId: string | null): IncludeCandidate[] {
  const features = (doc?.features ?? []) as FeatureLike[];
  const at = features.findIndex((f) => f.id === sketchId);
  if (at < 0) return [];
  const plane = features[at].inputs?.plane;
  const sketches = (doc?.sketches ?? []) as SketchRecord[];
  const found = features.slice(0, at).flatMap((f) => {
    if (f.inputs?.type !== "sketch") return [];
    const record = sketches.find((s) => s.id === f.id);
    if (!record || (record.entities ?? []).length === 0) return [];
    return [{ id: f.id, name: f.name || f.id, samePlane: sameRecord(f.inputs.plane, plane) }];
  });
  return [...found.filter((c) => c.samePlane), ...found.filter((c) => !c.samePlane)];
}

const sourceViews = new WeakMap<object, SketchView>();

/** A sketch's view without the reserved frame, built once per sketch record. */
function sourceView(doc: Document | null, id: string): SketchView | null {
  const record = ((doc?.sketches ?? []) as SketchRecord[]).find((s) => s.id === id);
  if (!record) return null;
  let view = sourceViews.get(record);
  if (!view) {
    view = new SketchView((record.entities ?? []) as SketchEntity[], null, false);
    sourceViews.set(record, view);
  }
  return view;
}

export class ModifyWiring {
  private modifier: SketchModifier | null = null;

  /** `track` keeps the session's `idle` waiting until a commit's result is in the record too. */
  constructor(
    private readonly session: ModifySession,
    private readonly track: (work: Promise<void>) => Promise<void> = (work) => work,
  ) {}

  /** The modify tool's record while one is the session's tool. */
  edit(): ModifyEdit | null {
    return this.active() ? this.modifier!.edit : null;
  }

  active(): boolean {
    return isModifyTool(sketchState().tool) && this.modifier?.edit != null;
  }

  scope(): ExprScope {
    return featureScope((this.session.doc() ?? {}) as ExprDocument, sketchState().sketchId);
  }

  candidates(): IncludeCandidate[] {
    return includeCandidates(this.session.doc(), sketchState().sketchId);
  }

  private host(): ModifierHost {
    const session = this.session;
    return {
      sketchId: () => sketchState().sketchId ?? "",
      view: () => session.view(),
      selection: () => sketchState().selection,
      setSelection: (ids) => sketchState().set({ selection: ids }),
      scope: () => this.scope(),
      grid: () => session.gridStep(),
      construction: () => sketchState().construction,
      mmPerPx: () => session.mmPerPx,
      toast: (text) => mainState().toast("info", text),
      applyEdit: (op, verb) => session.applyEdit(op, verb),
      includeCandidates: () => this.candidates(),
      sourceView: (id) => sourceView(session.doc(), id),
    };
  }

  /**
   * Starts a tool with a fresh modifier, so a commit still in flight for the previous tool
   * cannot write into the new one's record. The session has set `tool` already.
   */
  start(tool: ModifyToolId): void {
    this.modifier = new SketchModifier(this.host());
    this.modifier.start(tool);
    this.sync(this.modifier);
  }

  stop(): void {
    this.modifier = null;
  }

  /** Mirrors the record and its prompt into the store, unless another tool took over meanwhile. */
  private sync(m: SketchModifier | null): void {
    if (!m || m !== this.modifier || !this.active()) return;
    sketchState().set({ edit: m.edit, prompt: m.promptOf() });
  }

  /** Runs a modifier call and mirrors its effect now and once any op it sent has settled. */
  private run(call: (m: SketchModifier) => Promise<void> | void): Promise<void> {
    const m = this.modifier;
    if (!m || !this.active()) return Promise.resolve();
    const done = call(m);
    this.sync(m);
    if (!(done instanceof Promise)) return Promise.resolve();
    return this.track(done.finally(() => this.sync(m)));
  }

  setEdit(patch: Record<string, unknown>): void {
    void this.run((m) => m.setEdit(patch));
  }

  pointerDown(p: Vec2, mods: Modifiers): Promise<void> {
    return this.run((m) => m.pointerDown(p, mods));
  }

  pointerMove(p: Vec2): void {
    void this.run((m) => m.pointerMove(p));
  }

  pointerUp(p: Vec2): void {
    void this.run((m) => m.pointerUp(p));
  }

  /** A lost pointer: a transform gesture ends where it is, without a click's toggle. */
  pointerCancel(): void {
    void this.run((m) => m.cancelGesture());
  }

  dragging(): boolean {
    return this.active() && this.modifier!.dragging();
  }

  enter(): Promise<void> {
    return this.run((m) => m.enter());
  }

  /** Escape: true when the tool took it. */
  escape(): boolean {
    let handled = false;
    void this.run((m) => {
      handled = m.escape();
    });
    return handled;
  }

  toggle(id: string): void {
    void this.run((m) => m.toggle(id));
  }

  /** The panel's OK: the commit of the panel's tool. */
  ok(): Promise<void> {
    return this.run((m) => {
      switch (m.edit?.tool) {
        case "mirror":
          return m.commitMirror();
        case "transform":
          return m.commitTransform();
        case "pattern":
          return m.commitPattern();
        case "include":
          return m.commitInclude();
        default:
          return m.enter();
      }
    });
  }

  /** The include panel's "All curves": every curve of the source sketch. */
  pickAllCurves(): void {
    const e = this.edit();
    if (e?.tool !== "include" || !e.source) return;
    const view = sourceView(this.session.doc(), e.source);
    this.setEdit({ ids: (view?.curves ?? []).map((c) => c.id) });
  }

  /** The preview for the cursor, recomputed on every redraw. */
  preview(): ModifyPreview | null {
    if (!this.active()) return null;
    return this.modifier!.preview(this.session.cursor) ?? emptyPreview();
  }

  /** The include tool's source sketch with the picked ids. */
  includeSource(): IncludeSource | null {
    const e = this.edit();
    if (e?.tool !== "include" || !e.source) return null;
    const view = sourceView(this.session.doc(), e.source);
    return view ? { id: e.source, view, picked: new Set(e.ids) } : null;
  }

  /** The text being placed, with its size and angle evaluated (5 mm and 0 when they fail). */
  placedText(): PlacedText | null {
    const e = this.edit();
    if (e?.tool !== "text" || !e.at) return null;
    const scope = this.scope();
    const size = valueOf(e.size, "length", scope);
    return {
      at: e.at,
      text: e.text,
      size: size !== null && size > 0 ? size : 5,
      angle: valueOf(e.angle.trim() || "0 deg", "angle", scope) ?? 0,
    };
  }
}
