// The sheet editor: the rendered sheet, cleaned and inserted as SVG nodes, with
// zoom and pan, the hint bar above it, clicks and drags mapped back to views,
// annotations and model references, and the highlights of the selection, the
// picks and a hovered dimension.
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useShallow } from "zustand/react/shallow";
import { Button } from "../ui/Button";
import { Spinner } from "../ui/Feedback";
import { Tip } from "../ui/Tooltip";
import { DRAWING_TEXTS, hintText } from "./drawingModel";
import { drawingState, useDrawingStore, type SheetPick } from "./drawingStore";
import { insertSvg } from "./sanitizeSvg";
import {
  cancelPreview,
  chosenDrawing,
  dropView,
  placeNote,
  schedulePreview,
  sheetClick,
  type SheetPoint,
} from "./sheetActions";
import { paperFromSvg, panViewBox, viewAt, zoomViewBox, type Point, type ViewBox } from "./sheetGeometry";

/** A point of the page in the SVG's coordinates, for a view box shown whole and centred ("xMidYMid meet"). */
export function svgPointFrom(
  client: { x: number; y: number },
  rect: { left: number; top: number; width: number; height: number },
  box: ViewBox,
): Point {
  const scale = Math.min(rect.width / box[2], rect.height / box[3]) || 1;
  const offsetX = (rect.width - box[2] * scale) / 2;
  const offsetY = (rect.height - box[3] * scale) / 2;
  return [
    box[0] + (client.x - rect.left - offsetX) / scale,
    box[1] + (client.y - rect.top - offsetY) / scale,
  ];
}

const groupId = (element: Element | null): string | null => {
  const group = element?.closest("[data-id]");
  const id = group?.getAttribute("data-id");
  return id ? id.replace(/#marker$/, "") : null;
};

/** The model geometry under the pointer, when it lies in a view of the layout. */
export function pickOf(target: Element | null, viewIds: ReadonlySet<string>): SheetPick | null {
  const element = target?.closest("[data-ref]");
  if (!element) return null;
  const kind = element.getAttribute("data-kind");
  const view = groupId(element);
  if ((kind !== "edge" && kind !== "face") || !view || !viewIds.has(view)) return null;
  const occurrence = element.getAttribute("data-occ");
  return { view, name: element.getAttribute("data-ref") ?? "", kind, ...(occurrence ? { occurrence } : {}) };
}

const HIGHLIGHT = "drawing-highlight";

/** A value inside a double-quoted attribute selector. */
const quoted = (value: string) => '"' + value.replace(/["\\]/g, "\\$&") + '"';

function HintBar() {
  const state = useDrawingStore(
    useShallow((s) => ({
      tool: s.tool,
      parentView: s.parentView,
      points: s.points.length,
      picks: s.picks,
      loading: s.loading,
      error: s.error,
      noteDraft: s.noteDraft,
    })),
  );
  const draft = state.noteDraft;
  return (
    <div
      role="status"
      data-testid="drawing-hint"
      className="zorvi-body-s flex min-h-9 items-center gap-2 border-b border-hairline bg-surface px-3 py-1 text-fg-muted"
    >
      {draft ? (
        <form
          aria-label={DRAWING_TEXTS.placeNote}
          className="flex flex-1 items-center gap-2"
          onSubmit={(e) => {
            e.preventDefault();
            void placeNote();
          }}
          // The draft's field has the focus from the start, and the page's Escape, which drops
          // the draft too, stays out of text fields: the form drops its own draft.
          onKeyDown={(e) => {
            if (e.key !== "Escape") return;
            e.preventDefault();
            cancelPreview();
            drawingState().set({ noteDraft: null });
          }}
        >
          <input
            aria-label={DRAWING_TEXTS.noteText}
            placeholder={DRAWING_TEXTS.notePlaceholder}
            autoFocus
            className="h-7 flex-1 rounded-control border border-control bg-field px-2 text-fg outline-none focus:border-action"
            value={draft.text}
            onChange={(e) => drawingState().set({ noteDraft: { ...draft, text: e.target.value } })}
          />
          <Button type="submit" size="sm">
            {DRAWING_TEXTS.place}
          </Button>
        </form>
      ) : (
        <span className="min-w-0 flex-1 truncate">
          {hintText(
            state.tool,
            state.parentView,
            state.points,
            state.picks.map((p) => p.name),
          )}
        </span>
      )}
      {state.loading ? <Spinner label={DRAWING_TEXTS.rendering} size={14} /> : null}
      {state.error ? <span className="text-danger">{state.error}</span> : null}
      {state.tool !== "select" ? (
        <Tip tip={DRAWING_TEXTS.doneTip}>
          <Button intent="secondary" size="xs" onPress={() => drawingState().cancelTool()}>
            {DRAWING_TEXTS.done}
          </Button>
        </Tip>
      ) : null}
    </div>
  );
}

interface Drag {
  kind: "view" | "pan";
  id: string;
  start: Point;
  pointer: number;
}

export function SheetEditor() {
  const { svg, layout, viewBox, selection, picks, hovered } = useDrawingStore(
    useShallow((s) => ({
      svg: s.svg,
      layout: s.layout,
      viewBox: s.viewBox,
      selection: s.selection,
      picks: s.picks,
      hovered: s.hoveredDimension,
    })),
  );
  const svgRef = useRef<SVGSVGElement>(null);
  const content = useRef<SVGGElement>(null);
  const drag = useRef<Drag | null>(null);
  const [inserted, setInserted] = useState(0);
  const sheet = layout?.sheet ?? { width: 420, height: 297 };

  useLayoutEffect(() => {
    if (!content.current) return;
    insertSvg(content.current, svg);
    setInserted((n) => n + 1);
  }, [svg]);

  // The selection, the picks and a hovered dimension in the signal colour.
  useEffect(() => {
    const root = content.current;
    if (!root) return;
    root.querySelectorAll("." + HIGHLIGHT).forEach((e) => e.classList.remove(HIGHLIGHT));
    const mark = (selector: string) =>
      root.querySelectorAll(selector).forEach((e) => e.classList.add(HIGHLIGHT));
    if (selection) mark(`[data-id=${quoted(selection.id)}]`);
    if (hovered) mark(`[data-id=${quoted(hovered)}]`);
    for (const pick of picks) mark(`[data-id=${quoted(pick.view)}] [data-ref=${quoted(pick.name)}]`);
  }, [inserted, selection, picks, hovered]);

  const toSvg = (e: { clientX: number; clientY: number }): Point => {
    const rect = svgRef.current!.getBoundingClientRect();
    return svgPointFrom({ x: e.clientX, y: e.clientY }, rect, drawingState().viewBox);
  };
  const viewIds = () => new Set((drawingState().layout?.views ?? []).map((v) => v.id));
  const at = (e: { clientX: number; clientY: number; target: EventTarget | null }): SheetPoint => {
    const [x, y] = toSvg(e);
    const target = e.target instanceof Element ? e.target : null;
    return {
      paper: paperFromSvg(x, y, sheet.height),
      pick: pickOf(target, viewIds()),
      group: groupId(target),
    };
  };

  const moveGroups = (id: string, dx: number, dy: number) => {
    content.current
      ?.querySelectorAll(`[data-id=${quoted(id)}], [data-id=${quoted(id + "#marker")}]`)
      .forEach((g) => g.setAttribute("transform", dx === 0 && dy === 0 ? "" : `translate(${dx} ${dy})`));
  };

  const onPointerDown = (e: React.PointerEvent<SVGSVGElement>) => {
    const pan = e.button === 1 || (e.button === 0 && e.shiftKey);
    if (pan) {
      drag.current = { kind: "pan", id: "", start: [e.clientX, e.clientY], pointer: e.pointerId };
      svgRef.current?.setPointerCapture?.(e.pointerId);
      return;
    }
    if (e.button !== 0) return;
    const point = at(e);
    const state = drawingState();
    if (state.tool !== "select") {
      void sheetClick(point);
      return;
    }
    const drawing = chosenDrawing();
    const isAnnotation = (id: string | null) =>
      id !== null && (drawing?.annotations ?? []).some((a) => a.id === id);
    if (isAnnotation(point.group)) {
      state.set({ selection: { kind: "annotation", id: point.group! } });
      return;
    }
    const views = state.layout?.views ?? [];
    const kinds = new Map((drawing?.views ?? []).map((v) => [v.id, v.kind] as [string, string]));
    const view = views.find((v) => v.id === point.group) ?? viewAt(views, point.paper, (id) => kinds.get(id));
    if (!view) {
      state.set({ selection: null });
      return;
    }
    state.set({ selection: { kind: "view", id: view.id } });
    drag.current = { kind: "view", id: view.id, start: toSvg(e), pointer: e.pointerId };
    svgRef.current?.setPointerCapture?.(e.pointerId);
  };

  const onPointerMove = (e: React.PointerEvent<SVGSVGElement>) => {
    const current = drag.current;
    if (current?.kind === "pan") {
      const rect = svgRef.current!.getBoundingClientRect();
      const box = drawingState().viewBox;
      const scale = Math.min(rect.width / box[2], rect.height / box[3]) || 1;
      drawingState().set({
        viewBox: panViewBox(
          box,
          (e.clientX - current.start[0]) / scale,
          (e.clientY - current.start[1]) / scale,
        ),
      });
      current.start = [e.clientX, e.clientY];
      return;
    }
    if (current?.kind === "view") {
      const [x, y] = toSvg(e);
      moveGroups(current.id, x - current.start[0], y - current.start[1]);
      return;
    }
    const point = at(e);
    const target = e.target instanceof Element ? e.target : null;
    const group = groupId(target);
    const dimension = (chosenDrawing()?.annotations ?? []).some(
      (a) => a.id === group && a.kind === "dimension",
    );
    const hoveredDimension = dimension ? group : null;
    if (hoveredDimension !== drawingState().hoveredDimension) drawingState().set({ hoveredDimension });
    if (drawingState().tool !== "select") schedulePreview(point);
  };

  const onPointerUp = (e: React.PointerEvent<SVGSVGElement>) => {
    const current = drag.current;
    drag.current = null;
    if (current?.kind !== "view") return;
    const [x, y] = toSvg(e);
    const moved: Point = [x - current.start[0], -(y - current.start[1])];
    if (Math.hypot(moved[0], moved[1]) <= 0.5) moveGroups(current.id, 0, 0);
    void dropView(current.id, moved);
  };

  const onWheel = (e: React.WheelEvent<SVGSVGElement>) => {
    if (e.deltaY === 0) return;
    const about = toSvg(e);
    drawingState().set({ viewBox: zoomViewBox(drawingState().viewBox, about, Math.sign(e.deltaY)) });
  };

  return (
    <section aria-label={DRAWING_TEXTS.editor} className="flex min-h-0 min-w-0 flex-1 flex-col">
      <HintBar />
      <div className="relative min-h-0 flex-1 overflow-hidden bg-[var(--cad-viewport-bg)]">
        <svg
          ref={svgRef}
          data-testid="drawing-sheet"
          className="drawing-sheet absolute inset-0 h-full w-full touch-none select-none"
          viewBox={viewBox.join(" ")}
          onPointerDown={onPointerDown}
          onPointerMove={onPointerMove}
          onPointerUp={onPointerUp}
          onPointerCancel={() => (drag.current = null)}
          onWheel={onWheel}
        >
          <rect className="drawing-paper" x={0} y={0} width={sheet.width} height={sheet.height} />
          <g ref={content} />
        </svg>
      </div>
    </section>
  );
}
