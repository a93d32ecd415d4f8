// The modify tools' controller: the edit record each tool keeps, what pointer, Enter and Escape
// do to it, the preview it draws and the ops its commits send through the session's single-op
// edit path.

import type { ExprScope } from "../../expr";
import type { Op } from "../../session";
import { dist, nearestOnCurve, type Vec2 } from "../geometry";
import type { SketchView } from "../view";
import { chamferPreview, commonPoint, CORNER_TEXTS, cornerCurves, filletPreview } from "./corner";
import {
  breakAction,
  breakPreview,
  curveUnder,
  emptyPreview,
  extendPreview,
  trimPreview,
  type ModifyPreview,
} from "./cut";
import { offsetChain, offsetDistanceText, offsetPreview } from "./offset";
import {
  breakOp,
  cornerOp,
  extendOp,
  includeOp,
  mirrorOp,
  MODIFY_PROMPTS,
  MODIFY_TEXTS,
  MODIFY_TOOLS,
  offsetOp,
  patternOp,
  textOp,
  transformOp,
  trimOp,
  type Commit,
  type ModifyToolId,
} from "./ops";
import {
  dragFields,
  mirrorPreview,
  mmText,
  patternPreview,
  selectionCentre,
  transformPreview,
  transformValues,
  valueOf,
  type PatternEdit,
  type TransformEdit,
} from "./transform";

/** Pixels of the modify tools' pick tolerance, whatever the input device. */
export const MODIFY_TOLERANCE_PX = 8;

export type OffsetEdit = { ids: string[]; at: Vec2 | null; text: string; typed: boolean; pick: Vec2 | null };
export type CornerEdit = {
  pointId: string | null;
  curves: string[];
  at: Vec2 | null;
  text: string;
  text2: string;
};
export type MirrorEdit = { axis: string | null; field: "objects" | "axis" };
export type IncludeEdit = { source: string | null; ids: string[] };
export type TextEdit = {
  at: Vec2 | null;
  text: string;
  size: string;
  angle: string;
  path?: string;
  reverse?: boolean;
};

export type ModifyEdit =
  | { tool: "trim" | "extend" | "break" }
  | ({ tool: "offset" } & OffsetEdit)
  | ({ tool: "fillet" | "chamfer" } & CornerEdit)
  | ({ tool: "mirror" } & MirrorEdit)
  | ({ tool: "transform" } & TransformEdit)
  | ({ tool: "pattern" } & PatternEdit)
  | ({ tool: "include" } & IncludeEdit)
  | ({ tool: "text" } & TextEdit);

/** Values remembered for the page's lifetime. */
export type ModifyMemory = { offset: string; fillet: string; chamfer: string; textSize: string };

export const newMemory = (): ModifyMemory => ({
  offset: "",
  fillet: "5 mm",
  chamfer: "5 mm",
  textSize: "5 mm",
});

/** The page's remembered values, shared by every sketch. */
export const pageMemory: ModifyMemory = newMemory();

export type IncludeCandidate = { id: string; name: string; samePlane: boolean };

export interface ModifierHost {
  sketchId(): string;
  view(): SketchView;
  selection(): string[];
  setSelection(ids: string[]): void;
  scope(): ExprScope;
  /** The grid step when grid snap is on, else null. */
  grid(): number | null;
  construction(): boolean;
  mmPerPx(): number;
  toast(text: string): void;
  applyEdit(op: Op, verb: string): Promise<boolean>;
  /** The earlier sketches to include from, same plane first. */
  includeCandidates(): IncludeCandidate[];
  /** The view of another sketch, without reference geometry. */
  sourceView(sketchId: string): SketchView | null;
}

export type Modifiers = { shift?: boolean; ctrl?: boolean };

type Gesture = { start: Vec2; dragged: boolean };

function toggled(list: readonly string[], id: string): string[] {
  return list.includes(id) ? list.filter((x) => x !== id) : [...list, id];
}

export class SketchModifier {
  edit: ModifyEdit | null = null;
  private gesture: Gesture | null = null;

  constructor(
    private readonly host: ModifierHost,
    private readonly memory: ModifyMemory = pageMemory,
  ) {}

  private tol(): number {
    return MODIFY_TOLERANCE_PX * this.host.mmPerPx();
  }

  private centreText(ids: readonly string[]): { cx: string; cy: string } {
    const c = selectionCentre(this.host.view(), ids) ?? [0, 0];
    return { cx: mmText(c[0]), cy: mmText(c[1]) };
  }

  start(tool: ModifyToolId): void {
    const view = this.host.view();
    const selection = this.host.selection().filter((id) => !view.isReference(id));
    this.host.setSelection(selection);
    this.gesture = null;
    switch (tool) {
      case "offset": {
        const ids = selection.filter((id) => view.curveById.has(id));
        const first = ids.length > 0 ? (view.curveById.get(ids[0])!.pts[0] ?? null) : null;
        const text = this.memory.offset;
        this.edit = { tool, ids, at: first, text, typed: text !== "", pick: null };
        break;
      }
      case "fillet":
      case "chamfer": {
        const text = tool === "fillet" ? this.memory.fillet : this.memory.chamfer;
        this.edit = { tool, pointId: null, curves: [], at: null, text, text2: "" };
        const [first, second] = selection;
        if (selection.length === 1 && view.points.has(first) && cornerCurves(view, first)) {
          this.edit.pointId = first;
          this.edit.at = view.points.get(first)!;
        } else if (selection.length === 2 && [first, second].every((id) => this.isLineOrArc(id))) {
          this.edit.curves = [first, second];
          this.edit.at = commonPoint(view, first, second, view.curveById.get(first)!.pts[0]);
        }
        break;
      }
      case "mirror":
        this.edit = { tool, axis: null, field: selection.length > 0 ? "axis" : "objects" };
        break;
      case "transform":
        this.edit = {
          tool,
          mode: "move",
          dx: "0 mm",
          dy: "0 mm",
          angle: "0 deg",
          factor: "1",
          ...this.centreText(selection),
          duplicate: false,
        };
        break;
      case "pattern":
        this.edit = {
          tool,
          kind: "rectangular",
          count: "3",
          spacing: "10 mm",
          angle: "0 deg",
          two: false,
          count2: "2",
          spacing2: "10 mm",
          ...this.centreText(selection),
          total: "360 deg",
        };
        break;
      case "include":
        this.edit = { tool, source: this.host.includeCandidates()[0]?.id ?? null, ids: [] };
        break;
      case "text":
        this.edit = { tool, at: null, text: "", size: this.memory.textSize, angle: "0 deg" };
        break;
      default:
        this.edit = { tool };
    }
    if (!["offset", "mirror", "transform", "pattern"].includes(tool)) this.host.setSelection([]);
  }

  private isLineOrArc(id: string): boolean {
    const k = this.host.view().curveById.get(id)?.geom.kind;
    return k === "line" || k === "arc";
  }

  promptOf(): string {
    const e = this.edit;
    if (!e) return "";
    switch (e.tool) {
      case "mirror":
        return e.field === "objects" ? MODIFY_PROMPTS.mirrorObjects : MODIFY_PROMPTS.mirrorAxis;
      case "offset":
        return e.ids.length > 0 ? MODIFY_PROMPTS.offsetSide : MODIFY_TOOLS.offset.prompt;
      case "fillet":
      case "chamfer":
        if (e.at && (e.pointId || e.curves.length === 2)) return MODIFY_PROMPTS.cornerValue;
        return e.curves.length === 1 ? MODIFY_PROMPTS.secondCurve : MODIFY_TOOLS[e.tool].prompt;
      case "text":
        return e.at ? MODIFY_PROMPTS.textPlaced : MODIFY_TOOLS.text.prompt;
      default:
        return MODIFY_TOOLS[e.tool].prompt;
    }
  }

  /** Changes fields of the current record (the panel and the value box type into it). */
  setEdit(patch: Partial<Record<string, unknown>>): void {
    if (!this.edit) return;
    const next = { ...this.edit, ...patch } as ModifyEdit;
    if (next.tool === "offset" && "text" in patch && !("typed" in patch)) next.typed = true;
    this.edit = next;
  }

  dragging(): boolean {
    return this.gesture?.dragged === true;
  }

  /** Toggles an entity in the selection (panel lists, text entities), re-centring a transform. */
  toggle(id: string): void {
    this.host.setSelection(toggled(this.host.selection(), id));
    if (this.edit?.tool === "transform")
      this.edit = { ...this.edit, ...this.centreText(this.host.selection()) };
  }

  private hasCorner(e: CornerEdit): boolean {
    return e.at !== null && (e.pointId !== null || e.curves.length === 2);
  }

  /** A pointer press; resolves when any op it sent is done. */
  async pointerDown(p: Vec2, mods: Modifiers = {}): Promise<void> {
    const e = this.edit;
    if (!e) return;
    const host = this.host;
    const view = host.view();
    const tol = this.tol();
    const sketchId = host.sketchId();
    switch (e.tool) {
      case "trim":
      case "extend": {
        const c = curveUnder(view, p, tol);
        if (c) await this.send(e.tool === "trim" ? trimOp(sketchId, c.id, p) : extendOp(sketchId, c.id, p));
        return;
      }
      case "break": {
        const action = breakAction(view, p, tol, mods.shift === true);
        if (action) await this.send(breakOp(sketchId, action));
        return;
      }
      case "offset": {
        if (e.ids.length > 0) {
          this.edit = { ...e, pick: p };
          await this.commitOffset();
          return;
        }
        const c = curveUnder(view, p, tol);
        if (!c) return;
        const ids = offsetChain(view, c.id, host.selection());
        this.edit = { ...e, ids, at: p, pick: p, text: e.typed ? e.text : "" };
        return;
      }
      case "fillet":
      case "chamfer": {
        if (this.hasCorner(e)) {
          await this.commitCorner();
          return;
        }
        const exclude = new Set(view.references);
        const hit = view.pick(p, tol, exclude);
        if (!hit) return;
        if (hit.kind === "point") {
          if (!cornerCurves(view, hit.id)) {
            host.toast(CORNER_TEXTS.notCorner);
            return;
          }
          this.edit = { ...e, pointId: hit.id, curves: [], at: view.points.get(hit.id)! };
          return;
        }
        if (!this.isLineOrArc(hit.id) || e.curves.includes(hit.id)) return;
        const curves = [...e.curves, hit.id];
        this.edit = {
          ...e,
          curves,
          at: curves.length === 2 ? commonPoint(view, curves[0], curves[1], p) : null,
        };
        return;
      }
      case "mirror": {
        if (e.field === "axis") {
          const c = curveUnder(view, p, tol);
          if (!c) return;
          if (c.geom.kind !== "line") {
            host.toast(MODIFY_TEXTS.mirrorLine);
            return;
          }
          host.setSelection(host.selection().filter((id) => id !== c.id));
          this.edit = { ...e, axis: c.id };
          return;
        }
        const hit = view.pick(p, tol);
        if (hit) host.setSelection(toggled(host.selection(), hit.id));
        return;
      }
      case "transform":
        this.gesture = { start: p, dragged: false };
        return;
      case "pattern": {
        const hit = view.pick(p, tol, new Set(view.references));
        if (hit) host.setSelection(toggled(host.selection(), hit.id));
        else if (e.kind === "circular") this.edit = { ...e, cx: mmText(p[0]), cy: mmText(p[1]) };
        return;
      }
      case "include": {
        const source = e.source ? host.sourceView(e.source) : null;
        const hit = source?.pick(p, tol);
        if (hit) this.edit = { ...e, ids: toggled(e.ids, hit.id) };
        return;
      }
      case "text": {
        if (e.at && e.text.trim() !== "") {
          await this.commitText();
          return;
        }
        const c = mods.shift ? curveUnder(view, p, tol) : null;
        if (c) {
          this.edit = { ...e, at: nearestOnCurve(c.geom, c.pts, p), path: c.id, reverse: false };
          return;
        }
        const grid = host.grid();
        const at: Vec2 = grid ? [Math.round(p[0] / grid) * grid, Math.round(p[1] / grid) * grid] : p;
        this.edit = { ...e, at, path: undefined, reverse: undefined };
        return;
      }
    }
  }

  pointerMove(p: Vec2): void {
    const e = this.edit;
    if (!e) return;
    if (e.tool === "offset" && e.ids.length > 0 && !e.typed) {
      this.edit = { ...e, text: offsetDistanceText(this.host.view(), e.ids, p, this.host.grid()), pick: p };
      return;
    }
    if (e.tool === "transform" && this.gesture) {
      const g = this.gesture;
      if (!g.dragged && dist(p, g.start) > this.tol() / 2) g.dragged = true;
      if (!g.dragged) return;
      const scope = this.host.scope();
      const centre: Vec2 = [valueOf(e.cx, "length", scope) ?? 0, valueOf(e.cy, "length", scope) ?? 0];
      this.edit = { ...e, ...dragFields(e.mode, g.start, p, centre, this.host.grid()) };
    }
  }

  pointerUp(p: Vec2): void {
    const g = this.gesture;
    this.gesture = null;
    if (this.edit?.tool !== "transform" || !g || g.dragged) return;
    const hit = this.host.view().pick(p, this.tol(), new Set(this.host.view().references));
    if (hit) this.toggle(hit.id);
  }

  /** A lost pointer ends a gesture without the click's toggle. */
  cancelGesture(): void {
    this.gesture = null;
  }

  /** Enter (key or OK). */
  async enter(): Promise<void> {
    const e = this.edit;
    if (!e) return;
    switch (e.tool) {
      case "mirror":
        if (e.field === "objects") this.edit = { ...e, field: "axis" };
        else await this.commitMirror();
        return;
      case "transform":
        return this.commitTransform();
      case "pattern":
        return this.commitPattern();
      case "include":
        return this.commitInclude();
      case "offset":
        if (e.ids.length > 0) await this.commitOffset();
        return;
      case "fillet":
      case "chamfer":
        if (this.hasCorner(e)) await this.commitCorner();
        return;
      case "text":
        if (e.at) await this.commitText();
        return;
    }
  }

  /** Escape: true when the tool took it; otherwise the session continues its escape order. */
  escape(): boolean {
    const e = this.edit;
    if (!e) return false;
    switch (e.tool) {
      case "offset":
        if (e.ids.length === 0) return false;
        this.edit = { ...e, ids: [], at: null, pick: null };
        return true;
      case "fillet":
      case "chamfer":
        if (!e.at && e.curves.length === 0 && !e.pointId) return false;
        this.edit = { ...e, pointId: null, curves: [], at: null };
        return true;
      case "text":
        if (!e.at) return false;
        this.edit = { ...e, at: null, text: "", path: undefined, reverse: undefined };
        return true;
      case "mirror":
        if (e.field !== "axis" || (!e.axis && this.host.selection().length === 0)) return false;
        this.edit = { ...e, field: "objects" };
        return true;
      default:
        return false;
    }
  }

  preview(cursor: Vec2 | null): ModifyPreview {
    const e = this.edit;
    const view = this.host.view();
    const tol = this.tol();
    if (!e) return emptyPreview();
    const scope = this.host.scope();
    switch (e.tool) {
      case "trim":
        return cursor ? trimPreview(view, cursor, tol) : emptyPreview();
      case "extend":
        return cursor ? extendPreview(view, cursor, tol) : emptyPreview();
      case "break":
        return cursor ? breakPreview(view, cursor, tol, false) : emptyPreview();
      case "offset": {
        if (e.ids.length === 0) {
          const c = cursor ? curveUnder(view, cursor, tol) : null;
          return { ...emptyPreview(), hover: c ? offsetChain(view, c.id, this.host.selection()) : [] };
        }
        return offsetPreview(view, e.ids, valueOf(e.text, "length", scope), e.pick ?? e.at);
      }
      case "fillet":
      case "chamfer": {
        if (!this.hasCorner(e)) return this.cornerHover(e, cursor);
        const curves = e.pointId ? (cornerCurves(view, e.pointId) ?? []) : e.curves;
        const v = valueOf(e.text, "length", scope);
        if (e.tool === "fillet") return filletPreview(view, curves, e.at!, v);
        const v2 = e.text2.trim() === "" ? null : valueOf(e.text2, "length", scope);
        return chamferPreview(view, curves, e.at!, v, v2);
      }
      case "mirror": {
        let axis = e.axis;
        if (!axis && e.field === "axis" && cursor) {
          const c = curveUnder(view, cursor, tol);
          if (c?.geom.kind === "line") axis = c.id;
        }
        return mirrorPreview(view, this.host.selection(), axis);
      }
      case "transform":
        return transformPreview(view, this.host.selection(), transformValues(e, scope));
      case "pattern":
        return patternPreview(view, this.host.selection(), e, scope);
      case "include":
      case "text":
        return emptyPreview();
    }
  }

  /** Before a corner is fixed: the corner point or second curve under the cursor, hovered with the corner marked. */
  private cornerHover(e: CornerEdit, cursor: Vec2 | null): ModifyPreview {
    const view = this.host.view();
    const preview: ModifyPreview = { ...emptyPreview(), hover: [...e.curves] };
    if (!cursor) return preview;
    const hit = view.pick(cursor, this.tol(), new Set(view.references));
    if (!hit) return preview;
    if (hit.kind === "point") {
      const pair = cornerCurves(view, hit.id);
      if (pair) return { ...preview, hover: [...pair], marks: [view.points.get(hit.id)!] };
      return preview;
    }
    if (e.curves.length === 1 && this.isLineOrArc(hit.id) && hit.id !== e.curves[0]) {
      return {
        ...preview,
        hover: [e.curves[0], hit.id],
        marks: [commonPoint(view, e.curves[0], hit.id, cursor)],
      };
    }
    return preview;
  }

  private async send(commit: Commit | null): Promise<boolean> {
    if (!commit) return false;
    if ("toast" in commit) {
      this.host.toast(commit.toast);
      return false;
    }
    return this.host.applyEdit(commit.op, commit.verb);
  }

  async commitOffset(): Promise<void> {
    const e = this.edit;
    if (e?.tool !== "offset" || e.ids.length === 0) return;
    const pick = e.pick ?? e.at ?? [0, 0];
    const commit = offsetOp(
      this.host.sketchId(),
      e.ids,
      e.text,
      pick,
      this.host.construction(),
      this.host.scope(),
    );
    if ("op" in commit && e.typed) this.memory.offset = e.text;
    if (!(await this.send(commit))) return;
    this.host.setSelection([]);
    this.edit = { ...e, ids: [], at: null, pick: null, text: e.typed ? e.text : "" };
  }

  async commitCorner(): Promise<void> {
    const e = this.edit;
    if ((e?.tool !== "fillet" && e?.tool !== "chamfer") || !this.hasCorner(e)) return;
    const target = e.pointId
      ? { pointId: e.pointId }
      : { curves: [e.curves[0], e.curves[1]] as [string, string] };
    const commit = cornerOp(e.tool, this.host.sketchId(), target, e.text, e.text2);
    if (!commit) return;
    this.memory[e.tool] = e.text;
    if (await this.send(commit)) this.edit = { ...e, pointId: null, curves: [], at: null };
  }

  async commitMirror(): Promise<void> {
    const e = this.edit;
    if (e?.tool !== "mirror") return;
    if (await this.send(mirrorOp(this.host.sketchId(), this.host.selection(), e.axis))) {
      this.host.setSelection([]);
      this.edit = { tool: "mirror", axis: null, field: "objects" };
    }
  }

  async commitTransform(): Promise<void> {
    const e = this.edit;
    if (e?.tool !== "transform") return;
    const selection = this.host.selection();
    if (await this.send(transformOp(this.host.sketchId(), selection, e, this.host.scope()))) {
      this.edit = {
        ...e,
        dx: "0 mm",
        dy: "0 mm",
        angle: "0 deg",
        factor: "1",
        ...this.centreText(this.host.selection()),
      };
    }
  }

  async commitPattern(): Promise<void> {
    const e = this.edit;
    if (e?.tool !== "pattern") return;
    if (await this.send(patternOp(this.host.sketchId(), this.host.selection(), e, this.host.scope()))) {
      this.host.setSelection([]);
    }
  }

  async commitInclude(): Promise<void> {
    const e = this.edit;
    if (e?.tool !== "include") return;
    if (await this.send(includeOp(this.host.sketchId(), e.source, e.ids))) this.edit = { ...e, ids: [] };
  }

  async commitText(): Promise<void> {
    const e = this.edit;
    if (e?.tool !== "text") return;
    if (!e.at) return;
    const commit = textOp(this.host.sketchId(), { ...e, at: e.at }, this.host.construction());
    if ("op" in commit && e.size.trim() !== "") this.memory.textSize = e.size;
    if (await this.send(commit))
      this.edit = { ...e, at: null, text: "", path: undefined, reverse: undefined };
  }
}
