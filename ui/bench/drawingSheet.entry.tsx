// The sheet editor on a blank page, for the sheet benchmark: `load` puts a
// rendered sheet in the store and `hover` moves the pointer over an element;
// each is timed to the commit that drew it (insertion, or hit test and highlight).
import { useEffect, useLayoutEffect } from "react";
import { createRoot } from "react-dom/client";
import { drawingState, useDrawingStore } from "../src/drawing/drawingStore";
import { SheetEditor } from "../src/drawing/SheetEditor";
import { readLayout } from "../src/drawing/sheetGeometry";
import { mainState } from "../src/store/mainStore";

const inserts: number[] = [];
const moves: number[] = [];
let started: number | null = null;

function Committed() {
  const svg = useDrawingStore((s) => s.svg);
  const hovered = useDrawingStore((s) => s.hoveredDimension);
  // After the editor's own effects in the same commit: the insertion is a layout effect, the highlight an effect.
  useLayoutEffect(() => {
    if (started !== null && svg) inserts.push(performance.now() - started);
  }, [svg]);
  useEffect(() => {
    if (started !== null && hovered) moves.push(performance.now() - started);
  }, [hovered]);
  return null;
}

const host = document.createElement("div");
host.style.cssText = "position:relative;width:1400px;height:900px;display:flex";
document.body.append(host);
createRoot(host).render(
  <>
    <SheetEditor />
    <Committed />
  </>,
);

(window as unknown as { bench: unknown }).bench = {
  load(svg: string, layout: unknown, annotations: unknown[]) {
    mainState().set({
      docId: "doc-1",
      workspace: "Drawing",
      document: {
        id: "doc-1",
        name: "Doc",
        drawings: [{ id: "d", name: "D", views: [], annotations }],
      } as never,
    });
    started = performance.now();
    drawingState().set({ drawingId: "d", layout: readLayout(layout), svg, hoveredDimension: null });
  },
  hover(selector: string) {
    const target = document.querySelector(selector)!;
    const box = target.getBoundingClientRect();
    started = performance.now();
    target.dispatchEvent(
      new PointerEvent("pointermove", { bubbles: true, clientX: box.x + 1, clientY: box.y + 1 }),
    );
  },
  clearHover() {
    drawingState().set({ hoveredDimension: null });
  },
  inserts,
  moves,
};
