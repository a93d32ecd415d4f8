// A long list of rows of one height drawn only where it is in view: the rows the
// scrolled box shows, a few beyond each edge, and two spacers that keep the
// scroll height of the whole list. Fifty thousand folder entries then cost what
// forty do.
import { useCallback, useLayoutEffect, useRef, useState } from "react";

/** Rows drawn beyond each edge of the view, so a quick scroll shows no gap. */
const OVERSCAN = 8;
/** The view's height taken before the box is laid out (and where layout gives none). */
const UNMEASURED_HEIGHT = 600;

export interface RowWindow {
  /** The first row drawn. */
  start: number;
  /** One past the last row drawn. */
  end: number;
}

/** The rows to draw for a box scrolled to `scrollTop` showing `viewHeight` pixels. */
export function rowWindow(
  scrollTop: number,
  viewHeight: number,
  rowHeight: number,
  count: number,
  overscan = OVERSCAN,
): RowWindow {
  const height = viewHeight > 0 ? viewHeight : UNMEASURED_HEIGHT;
  const first = Math.max(0, Math.floor(Math.max(0, scrollTop) / rowHeight) - overscan);
  const end = Math.min(count, Math.ceil((Math.max(0, scrollTop) + height) / rowHeight) + overscan);
  return { start: Math.min(first, end), end };
}

/** The scroll top that brings row `index` fully into a view at `scrollTop`, or that scroll top when it is in view. */
export function revealTop(index: number, scrollTop: number, viewHeight: number, rowHeight: number): number {
  const top = index * rowHeight;
  if (top < scrollTop) return top;
  if (viewHeight > 0 && top + rowHeight > scrollTop + viewHeight) return top + rowHeight - viewHeight;
  return scrollTop;
}

/**
 * The window of a scrolled box: give `ref` and `onScroll` to the box, draw rows `start` to `end`
 * between spacers of `before` and `after` pixels; `reveal` scrolls a row into view.
 */
export function useRowWindow<E extends HTMLElement>(count: number, rowHeight: number) {
  const ref = useRef<E | null>(null);
  const [shown, setShown] = useState<RowWindow>(() => rowWindow(0, 0, rowHeight, count));
  const measure = useCallback(() => {
    const box = ref.current;
    const next = rowWindow(box?.scrollTop ?? 0, box?.clientHeight ?? 0, rowHeight, count);
    setShown((was) => (was.start === next.start && was.end === next.end ? was : next));
  }, [count, rowHeight]);
  useLayoutEffect(() => {
    measure();
    const box = ref.current;
    if (!box || typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(box);
    return () => observer.disconnect();
  }, [measure]);
  const reveal = useCallback(
    (index: number) => {
      const box = ref.current;
      if (!box || index < 0) return;
      const top = revealTop(index, box.scrollTop, box.clientHeight, rowHeight);
      if (top !== box.scrollTop) box.scrollTop = top;
      measure();
    },
    [measure, rowHeight],
  );
  const { start, end } = shown;
  return {
    ref,
    onScroll: measure,
    reveal,
    start,
    end,
    before: start * rowHeight,
    after: Math.max(0, count - end) * rowHeight,
  };
}
