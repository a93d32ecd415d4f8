// What happens on the sheet: renders of the chosen drawing (only the newest
// answer counts), operations applied one by one through the document session,
// the tools' clicks, the 150 ms preview, dimensions whose type the backend
// confirms, exports, view drags, revisions and the parts list.
import { asRecord } from "../base/json";
import { call, rpc } from "../backend";
import { errorText } from "../base/errors";
import { fromBase64 } from "../files/bytes";
import { FILTERS, saveFile } from "../files/exchange";
import { currentSession } from "../session";
import { mainState } from "../store";
import { useAssistantStore } from "../assistant/assistantStore";
import { sheetMetalGroups } from "../sheetmetal/flatPattern";
import {
  createOps,
  dimensionCandidates,
  DRAWING_TEXTS,
  editOp,
  exportName,
  newDrawingId,
  revisionOp,
  type Drawing,
  type DrawingView,
  type Op,
  type SheetForm,
} from "./drawingModel";
import { drawingState, type SheetPick } from "./drawingStore";
import {
  detailFrom,
  readLayout,
  round2,
  roundPoint,
  sectionFrom,
  sideOf,
  viewAt,
  viewPoint,
  type Layout,
  type LayoutView,
  type Point,
} from "./sheetGeometry";
import { nextDatumLetter, weldHasKind } from "./symbols";
import { chosenDrawing, keepChoice, partsListOn } from "./drawingChoice";

export { chosenDrawing, drawingsOf, keepChoice, partsListOn } from "./drawingChoice";

export const RENDER_TIMEOUT_MS = 300_000;
export const PREVIEW_DELAY_MS = 150;
/** A drag shorter than this is a click. */
export const DRAG_THRESHOLD_MM = 0.5;

const viewKinds = (): Map<string, string> =>
  new Map((chosenDrawing()?.views ?? []).map((v) => [v.id, v.kind] as [string, string]));

function requestFor(drawingId: string, preview: Op[] | null, format: string): Record<string, unknown> {
  const docId = mainState().docId;
  const branch = useAssistantStore.getState().branchView?.branch;
  return {
    doc_id: docId,
    drawing_id: drawingId,
    format,
    ...(format === "svg" ? { text: true, interactive: true } : {}),
    ...(branch ? { branch } : {}),
    ...(preview && preview.length > 0 ? { preview } : {}),
  };
}

function client() {
  const session = currentSession();
  if (!session) throw new Error("not connected");
  return session.client;
}

// ---- renders -------------------------------------------------------------------------------------

let renderGeneration = 0;

/** Renders the chosen drawing with the preview; an older render's late answer is dropped. */
export async function renderSheet(): Promise<void> {
  const { drawingId, previewOps } = drawingState();
  const mine = ++renderGeneration;
  if (!drawingId || !mainState().docId) {
    drawingState().set({ layout: null, svg: "", loading: false, error: null, renderedRevision: null });
    return;
  }
  const revision = mainState().revision;
  drawingState().set({ loading: true });
  try {
    const answer = await call(
      client(),
      rpc.drawing.render,
      requestFor(drawingId, previewOps, "svg"),
      RENDER_TIMEOUT_MS,
    );
    if (mine !== renderGeneration) return;
    const layout = readLayout(answer);
    drawingState().set({ layout, svg: layout.svg, renderedRevision: revision, loading: false, error: null });
  } catch (error) {
    if (mine !== renderGeneration) return;
    // A preview that cannot be laid out is no error of the drawing.
    drawingState().set({ loading: false, error: previewOps ? null : errorText(error) });
  }
}

/** A layout for checks: "json", with the operations as preview. */
async function checkLayout(drawingId: string, preview: Op[]): Promise<Layout> {
  return readLayout(
    await call(client(), rpc.drawing.render, requestFor(drawingId, preview, "json"), RENDER_TIMEOUT_MS),
  );
}

// ---- operations ----------------------------------------------------------------------------------

/** Applies the operations one by one; the first refused one shows its error (the session's toast) and stops. */
export async function applyOps(ops: readonly Op[]): Promise<boolean> {
  const session = currentSession();
  if (!session) return false;
  for (const op of ops) if (!(await session.run(op))) return false;
  return true;
}

export async function createDrawing(form: SheetForm, random?: () => number): Promise<boolean> {
  const id = newDrawingId(random);
  if (!(await applyOps(createOps(id, form)))) return false;
  drawingState().set({ drawingId: id, sheetDialog: null, selection: null });
  return true;
}

export async function editDrawing(form: SheetForm): Promise<boolean> {
  const drawing = chosenDrawing();
  if (!drawing) return false;
  if (!(await applyOps([editOp(drawing, form)]))) return false;
  drawingState().set({ sheetDialog: null });
  return true;
}

export async function deleteDrawing(): Promise<void> {
  const drawing = chosenDrawing();
  if (!drawing) return;
  if (await applyOps([{ op: "drawing.delete", drawing_id: drawing.id }])) keepChoice();
}

const shortId = () =>
  Math.floor(Math.random() * 0x10000)
    .toString(16)
    .padStart(4, "0");

function addView(drawing: Drawing, view: Record<string, unknown>): Op {
  return {
    op: "drawing.add_view",
    drawing_id: drawing.id,
    view: { id: drawing.id + "-" + String(view.kind).replace("_pattern", "") + "-" + shortId(), ...view },
  };
}

function addAnnotation(drawing: Drawing, item: Record<string, unknown>, id?: string): Op {
  return {
    op: "drawing.add_annotation",
    drawing_id: drawing.id,
    item: { id: id ?? String(item.kind).split("_")[0] + "-" + shortId(), ...item },
  };
}

export function editView(viewId: string, set: Record<string, unknown>): Promise<boolean> {
  const drawing = chosenDrawing();
  if (!drawing) return Promise.resolve(false);
  return applyOps([{ op: "drawing.edit_view", drawing_id: drawing.id, view_id: viewId, set }]);
}

export function editAnnotation(annotationId: string, set: Record<string, unknown>): Promise<boolean> {
  const drawing = chosenDrawing();
  if (!drawing) return Promise.resolve(false);
  return applyOps([
    { op: "drawing.edit_annotation", drawing_id: drawing.id, annotation_id: annotationId, set },
  ]);
}

export async function deleteSelected(): Promise<void> {
  const drawing = chosenDrawing();
  const selection = drawingState().selection;
  if (!drawing || !selection) return;
  const op =
    selection.kind === "view"
      ? { op: "drawing.delete_view", drawing_id: drawing.id, view_id: selection.id }
      : { op: "drawing.delete_annotation", drawing_id: drawing.id, annotation_id: selection.id };
  if (await applyOps([op])) drawingState().set({ selection: null });
}

/** A view dragged by `moved` paper millimetres: nothing below the threshold, else its new place. */
export async function dropView(viewId: string, moved: Point): Promise<void> {
  if (Math.hypot(moved[0], moved[1]) <= DRAG_THRESHOLD_MM) return;
  const view = drawingState().layout?.views.find((v) => v.id === viewId);
  if (!view) return;
  await editView(viewId, {
    position: roundPoint([view.position[0] + moved[0], view.position[1] + moved[1]]),
  });
}

export async function addRevision(now?: Date): Promise<void> {
  const drawing = chosenDrawing();
  if (!drawing) return;
  const { op, id } = revisionOp(drawing, now);
  if (await applyOps([op])) drawingState().set({ selection: { kind: "annotation", id } });
}

export function togglePartsList(): Promise<boolean> {
  const drawing = chosenDrawing();
  if (!drawing) return Promise.resolve(false);
  return applyOps([
    partsListOn()
      ? { op: "drawing.edit", drawing_id: drawing.id, clear_parts_list: true }
      : { op: "drawing.edit", drawing_id: drawing.id, parts_list: {} },
  ]);
}

// ---- exports -------------------------------------------------------------------------------------

const EXPORT_FILTERS = { pdf: FILTERS.pdf, dxf: FILTERS.dxf, svg: FILTERS.svg } as const;

export async function exportDrawing(format: keyof typeof EXPORT_FILTERS): Promise<void> {
  const drawing = chosenDrawing();
  const docId = mainState().docId;
  if (!drawing || !docId) return;
  try {
    const answer = asRecord(
      await call(
        client(),
        rpc.drawing.render,
        { doc_id: docId, drawing_id: drawing.id, format, width: 3000 },
        RENDER_TIMEOUT_MS,
      ),
    );
    if (typeof answer.data !== "string") throw new Error("the backend sent no file");
    const mime = typeof answer.mime === "string" && answer.mime ? answer.mime : "application/octet-stream";
    const path = await saveFile(exportName(answer.filename, format), fromBase64(answer.data), mime, [
      EXPORT_FILTERS[format],
    ]);
    if (path !== null) mainState().toast("info", DRAWING_TEXTS.exported(path));
  } catch (error) {
    mainState().toast("error", DRAWING_TEXTS.exportFailed(errorText(error)));
  }
}

// ---- the tools on the sheet ----------------------------------------------------------------------

/** Where the pointer is on the sheet and what it is over. */
export interface SheetPoint {
  paper: Point;
  pick: SheetPick | null;
  /** The view or annotation group under the pointer (its `data-id`). */
  group: string | null;
}

export function referenceOf(pick: SheetPick): Record<string, unknown> {
  const slash = pick.name.indexOf("/");
  const feature_id = slash < 0 ? pick.name : pick.name.slice(0, slash);
  const role = slash < 0 ? "" : pick.name.slice(slash + 1);
  return {
    ref: { feature_id, role, kind: pick.kind },
    ...(pick.occurrence ? { occurrence: pick.occurrence } : {}),
  };
}

function layoutView(id: string | null): LayoutView | null {
  return drawingState().layout?.views.find((v) => v.id === id) ?? null;
}

function viewUnder(at: SheetPoint): LayoutView | null {
  const views = drawingState().layout?.views ?? [];
  const kinds = viewKinds();
  if (at.group) {
    const grouped = views.find((v) => v.id === at.group);
    if (grouped) return grouped;
  }
  return viewAt(views, at.paper, (id) => kinds.get(id));
}

/** A size dimension the symbol tools take in place of a pick: its view and first reference. */
function dimensionTarget(id: string | null): { view: string; target: unknown } | null {
  const dimension = chosenDrawing()?.annotations?.find((a) => a.id === id && a.kind === "dimension");
  if (!dimension || dimension.type === "angular") return null;
  return { view: String(dimension.view), target: dimension.a };
}

const SYMBOL_OFFSET: Point = [10, 10];

/**
 * What a click at `at` would add now, if anything, with the picks it would take.
 * The click and the preview read the same answer.
 */
export function wouldAdd(at: SheetPoint, finishing: boolean): Record<string, unknown> | null {
  const state = drawingState();
  const drawing = chosenDrawing();
  if (!drawing) return null;
  const picks = at.pick ? [...state.picks.filter((p) => p.name !== at.pick!.name), at.pick] : state.picks;
  switch (state.tool) {
    case "base":
      return { kind: "base", orientation: state.orientation, position: roundPoint(at.paper) };
    case "flat": {
      const body = state.symbol.flatBody ?? flatBodies()[0] ?? null;
      return body ? { kind: "flat_pattern", body, position: roundPoint(at.paper) } : null;
    }
    case "projected": {
      const parent = layoutView(state.parentView);
      if (!parent) return null;
      return {
        kind: "projected",
        parent: parent.id,
        direction: sideOf(parent.box, at.paper),
        position: roundPoint(at.paper),
      };
    }
    case "section":
    case "detail": {
      const parent = layoutView(state.parentView);
      if (!parent || state.points.length === 0) return null;
      const point = viewPoint(parent, at.paper);
      return state.tool === "section"
        ? sectionFrom(parent.id, state.points[0], point)
        : detailFrom(parent.id, state.points[0], point);
    }
    case "balloon":
      return picks.length > 0
        ? { kind: "balloon", view: picks[0].view, target: referenceOf(picks[0]) }
        : null;
    case "dimension":
    case "centerline": {
      if (picks.length === 0 || (picks.length < 2 && !finishing)) return null;
      const [a, b] = picks.slice(-2);
      const item: Record<string, unknown> = { kind: state.tool, view: a.view, a: referenceOf(a) };
      if (b) item.b = referenceOf(b);
      if (state.tool === "dimension") item.type = dimensionCandidates(state.dimType, picks)[0];
      return item;
    }
    case "ordinate": {
      if (!finishing || picks.length < 2) return null;
      const [origin, ...rest] = picks;
      return {
        kind: "ordinate",
        view: origin.view,
        origin: referenceOf(origin),
        targets: rest.filter((p) => p.view === origin.view).map(referenceOf),
        direction: state.symbol.ordinate,
      };
    }
    case "fcf":
    case "datum":
    case "surface":
    case "weld":
    case "hole_table": {
      const dimension =
        state.tool === "fcf" || state.tool === "datum" ? dimensionTarget(state.hoveredDimension) : null;
      const place = at.pick
        ? { view: at.pick.view, target: referenceOf(at.pick) }
        : dimension
          ? { ...dimension, dimension: state.hoveredDimension }
          : null;
      if (!place) return null;
      switch (state.tool) {
        case "fcf":
          return {
            kind: "feature_control_frame",
            ...place,
            rows: [state.symbol.row],
            position: SYMBOL_OFFSET,
          };
        case "datum":
          return {
            kind: "datum_feature",
            ...place,
            letter: state.symbol.letter || "A",
            position: SYMBOL_OFFSET,
          };
        case "surface":
          return at.pick
            ? {
                kind: "surface_finish",
                ...place,
                texture: state.symbol.texture,
                leader: true,
                position: SYMBOL_OFFSET,
              }
            : null;
        case "weld":
          return at.pick && weldHasKind(state.symbol.weld)
            ? { kind: "weld", ...place, weld: state.symbol.weld, position: SYMBOL_OFFSET }
            : null;
        default:
          return at.pick ? { kind: "hole_table", view: at.pick.view, origin: referenceOf(at.pick) } : null;
      }
    }
    default:
      return null;
  }
}

const VIEW_KINDS = new Set(["base", "projected", "section", "detail", "flat_pattern"]);

function opOf(drawing: Drawing, item: Record<string, unknown>, id?: string): Op {
  if (VIEW_KINDS.has(String(item.kind)))
    return id
      ? { op: "drawing.add_view", drawing_id: drawing.id, view: { id, ...item } }
      : addView(drawing, item);
  return addAnnotation(drawing, item, id);
}

/** The operation a preview shows for the pointer, or null. */
export function previewOpAt(at: SheetPoint): Op | null {
  const drawing = chosenDrawing();
  const item = wouldAdd(at, drawingState().tool === "dimension" || drawingState().tool === "centerline");
  return drawing && item ? opOf(drawing, item, "preview") : null;
}

let previewTimer: ReturnType<typeof setTimeout> | null = null;

/** 150 ms after the last change the preview is rendered; nothing to add clears it. */
export function schedulePreview(at: SheetPoint | null): void {
  if (previewTimer !== null) clearTimeout(previewTimer);
  previewTimer = null;
  const op = at ? previewOpAt(at) : null;
  // A cleared preview renders again through the store's subscription (install.ts).
  if (!op) {
    if (drawingState().previewOps !== null) drawingState().set({ previewOps: null });
    return;
  }
  previewTimer = setTimeout(() => {
    previewTimer = null;
    drawingState().set({ previewOps: [op] });
    void renderSheet();
  }, PREVIEW_DELAY_MS);
}

export function cancelPreview(): void {
  if (previewTimer !== null) clearTimeout(previewTimer);
  previewTimer = null;
}

/** Tries the dimension's candidate types, each laid out as a preview, and adds the first the backend lays out well. */
export async function addDimension(
  drawing: Drawing,
  item: Record<string, unknown>,
  picks: SheetPick[],
): Promise<boolean> {
  const id = "dim-" + shortId();
  for (const type of dimensionCandidates(drawingState().dimType, picks)) {
    const preview = addAnnotation(drawing, { ...item, type }, "preview");
    let layout: Layout;
    try {
      layout = await checkLayout(drawing.id, [preview]);
    } catch {
      continue;
    }
    if (layout.annotations.find((a) => a.id === "preview")?.status === "ok")
      return applyOps([addAnnotation(drawing, { ...item, type }, id)]);
  }
  mainState().toast("error", DRAWING_TEXTS.noFit);
  return false;
}

const RETURNS_TO_SELECT = new Set(["base", "section", "detail", "flat"]);

async function add(drawing: Drawing, item: Record<string, unknown>): Promise<void> {
  const tool = drawingState().tool;
  cancelPreview();
  const picks = drawingState().picks;
  drawingState().clearPending();
  const done =
    item.kind === "dimension"
      ? await addDimension(drawing, item, picks)
      : await applyOps([opOf(drawing, item)]);
  if (!done) return;
  if (item.kind === "datum_feature") {
    const used = (chosenDrawing()?.annotations ?? [])
      .filter((a) => a.kind === "datum_feature")
      .map((a) => String(a.letter ?? ""));
    drawingState().setSymbol({ letter: nextDatumLetter([...used, String(item.letter)]) });
  }
  if (RETURNS_TO_SELECT.has(tool)) drawingState().cancelTool();
}

/** A click on the sheet with the chosen tool. */
export async function sheetClick(at: SheetPoint): Promise<void> {
  const state = drawingState();
  const drawing = chosenDrawing();
  if (!drawing) return;
  switch (state.tool) {
    case "select":
      return;
    case "note":
      state.set({ noteDraft: { position: roundPoint(at.paper), text: "" } });
      return;
    case "projected":
      if (!state.parentView) {
        state.set({ parentView: viewUnder(at)?.id ?? null });
        return;
      }
      break;
    case "section":
    case "detail": {
      const parent = layoutView(state.parentView) ?? viewUnder(at);
      if (!parent) return;
      if (state.points.length === 0) {
        state.set({ parentView: parent.id, points: [viewPoint(parent, at.paper)] });
        return;
      }
      const item = wouldAdd(at, true);
      if (!item) {
        state.set({ points: [] });
        return;
      }
      return add(drawing, item);
    }
    case "dimension":
    case "centerline":
    case "ordinate":
    case "balloon": {
      const finishing = at.pick === null;
      const item = wouldAdd(at, finishing);
      const picks = at.pick
        ? state.picks.filter((p) => p.name !== at.pick!.name).length + 1
        : state.picks.length;
      const complete = state.tool === "balloon" || (state.tool !== "ordinate" && picks >= 2) || finishing;
      if (at.pick) state.addPick(at.pick);
      if (item && complete) return add(drawing, item);
      return;
    }
  }
  const item = wouldAdd(at, true);
  if (item) return add(drawing, item);
}

export async function placeNote(): Promise<void> {
  const drawing = chosenDrawing();
  const draft = drawingState().noteDraft;
  if (!drawing || !draft || draft.text.trim() === "") return;
  if (await applyOps([addAnnotation(drawing, { kind: "note", text: draft.text, position: draft.position })]))
    drawingState().clearPending();
}

// ---- sheet-metal bodies for flat views -----------------------------------------------------------

/** The model's sheet-metal bodies, one per body id (compared up to the at sign). */
export function flatBodies(): string[] {
  const metas = (mainState().qovr?.bodies ?? []).map((body) => body.meta);
  return sheetMetalGroups(metas).flatMap((group) => group.bodies.map((body) => body.id));
}

export const viewRecord = (id: string): DrawingView | undefined =>
  chosenDrawing()?.views?.find((v) => v.id === id);

export { round2 };
