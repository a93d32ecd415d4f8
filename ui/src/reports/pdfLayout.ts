// How PDF tabs lay out their pages: the zoom steps, each page's width, and
// which pages are near enough to the visible area to be drawn.

export const ZOOM_STEPS = [50, 67, 80, 100, 125, 150, 200, 300] as const;
export const FIT_ZOOM = 100;
export const PAGE_GAP = 16;
export const PAGE_MIN = 200;
export const PAGE_MAX = 900;
/** Pages this close to the visible area are drawn. */
export const DRAW_MARGIN = 600;

export const PDF_TEXTS = {
  loading: "Loading…",
  pages: (n: number) => n + (n === 1 ? " page" : " pages"),
  zoomOut: "Zoom out",
  zoomIn: "Zoom in",
  fit: "Fit width",
  save: "Save as…",
  failed: (message: string) => "The PDF could not be shown: " + message,
  saved: (path: string) => "Saved " + path,
  saveFailed: (error: string) => "Could not save the PDF: " + error,
} as const;

/** The next zoom step in a direction, or the same zoom at the ends. */
export function stepZoom(zoom: number, direction: 1 | -1): number {
  if (direction > 0) return ZOOM_STEPS.find((z) => z > zoom) ?? zoom;
  return [...ZOOM_STEPS].reverse().find((z) => z < zoom) ?? zoom;
}

export const canZoom = (zoom: number, direction: 1 | -1) => stepZoom(zoom, direction) !== zoom;

/** A page's width in CSS pixels: the pane less the padding, kept between the bounds, times the zoom. */
export function pageWidth(paneWidth: number, zoom: number): number {
  const base = Math.min(PAGE_MAX, Math.max(PAGE_MIN, paneWidth - 2 * PAGE_GAP));
  return Math.round((base * zoom) / 100);
}

export interface Size {
  width: number;
  height: number;
}

/** Where each page stands in the column: its top and height, and the column's whole height. */
export interface PageLayout {
  tops: Float64Array;
  heights: Float64Array;
  total: number;
}

/** The column of `count` pages `width` wide, each as high as its size (at scale 1) makes it. */
export function pageLayout(count: number, width: number, sizeOf: (page: number) => Size): PageLayout {
  const tops = new Float64Array(count);
  const heights = new Float64Array(count);
  let y = PAGE_GAP;
  for (let i = 0; i < count; i++) {
    const size = sizeOf(i + 1);
    const height = size.width > 0 ? Math.round((width * size.height) / size.width) : width;
    tops[i] = y;
    heights[i] = height;
    y += height + PAGE_GAP;
  }
  return { tops, heights, total: y };
}

/** The pages (from, to: zero-based, `to` excluded) within the draw margin of the visible area. */
export function pagesInView(layout: PageLayout, scrollTop: number, viewHeight: number): [number, number] {
  const { tops, heights } = layout;
  const count = tops.length;
  // The first page whose bottom reaches the area, then the first whose top lies past it.
  let low = 0;
  let high = count;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (tops[mid] + heights[mid] >= scrollTop - DRAW_MARGIN) high = mid;
    else low = mid + 1;
  }
  const from = low;
  high = count;
  while (low < high) {
    const mid = (low + high) >> 1;
    if (tops[mid] > scrollTop + viewHeight + DRAW_MARGIN) high = mid;
    else low = mid + 1;
  }
  return [from, low];
}
