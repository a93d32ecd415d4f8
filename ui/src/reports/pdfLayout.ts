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

/** Whether a page spanning top … bottom comes within the margin of the visible area. */
export function nearView(top: number, bottom: number, viewTop: number, viewBottom: number): boolean {
  return bottom >= viewTop - DRAW_MARGIN && top <= viewBottom + DRAW_MARGIN;
}
