// Where things are on a sheet. The layout the backend sends measures paper in
// millimetres with y up (the drawing's own frame: a view's `box` [x0, y0, x1,
// y1] and `position` are in it); the sheet's SVG has y down, so a point read
// off the screen is turned over once (paper y = sheet height - SVG y) and every
// rule below works in paper coordinates. A view's `scale` in the layout is a
// number: paper millimetres per model millimetre ("1:2" is 0.5).

import { asNumber, asText } from "../base/json";

export type Point = [number, number];

export interface LayoutView {
  id: string;
  /** Paper mm, y up: [x0, y0, x1, y1]. */
  box: [number, number, number, number];
  /** Paper mm, y up: where the view's centre sits. */
  position: Point;
  scale: number;
  /** Model point (in the view's plane) shown at `position`. */
  center: Point;
}

export type AnnotationStatus = "ok" | "repaired" | "dangling" | "error";

export interface LayoutAnnotation {
  id: string;
  status: AnnotationStatus;
  text: string;
  message: string;
  candidates: string[];
}

export interface Layout {
  sheet: { width: number; height: number };
  views: LayoutView[];
  annotations: LayoutAnnotation[];
  issues: string[];
  svg: string;
}

const num = (value: unknown, fallback = 0): number => asNumber(value, fallback);
const pair = (value: unknown): Point => (Array.isArray(value) ? [num(value[0]), num(value[1])] : [0, 0]);

/** A scale as the layout or a person writes it: 0.5, "0.5" or "1:2". */
export function scaleValue(value: unknown): number {
  if (typeof value === "number") return value > 0 && Number.isFinite(value) ? value : 1;
  const text = asText(value).trim();
  const ratio = /^(\d*\.?\d+)\s*:\s*(\d*\.?\d+)$/.exec(text);
  const parsed = ratio ? Number(ratio[1]) / Number(ratio[2]) : Number(text);
  return parsed > 0 && Number.isFinite(parsed) ? parsed : 1;
}

const STATUSES: readonly AnnotationStatus[] = ["ok", "repaired", "dangling", "error"];

/** The layout of a render's answer; what is missing takes its default (an A3 landscape sheet). */
export function readLayout(raw: unknown): Layout {
  const record = (raw ?? {}) as Record<string, unknown>;
  const sheet = (record.sheet ?? {}) as Record<string, unknown>;
  const list = (value: unknown) => (Array.isArray(value) ? (value as Record<string, unknown>[]) : []);
  return {
    sheet: { width: num(sheet.width, 420) || 420, height: num(sheet.height, 297) || 297 },
    views: list(record.views).map((v) => {
      const box = Array.isArray(v.box) ? v.box : [];
      return {
        id: asText(v.id),
        box: [num(box[0]), num(box[1]), num(box[2]), num(box[3])],
        position: pair(v.position),
        scale: scaleValue(v.scale),
        center: pair(v.center),
      };
    }),
    annotations: list(record.annotations).map((a) => ({
      id: asText(a.id),
      status: STATUSES.includes(a.status as AnnotationStatus) ? (a.status as AnnotationStatus) : "ok",
      text: asText(a.text),
      message: asText(a.message),
      candidates: Array.isArray(a.candidates) ? a.candidates.map(String) : [],
    })),
    issues: Array.isArray(record.issues) ? record.issues.map(String) : [],
    svg: asText(record.svg),
  };
}

// ---- coordinates ---------------------------------------------------------------------------------

/** Points sent to the backend: hundredths of a millimetre. */
export const round2 = (value: number): number => Math.round(value * 100) / 100 + 0;

export const roundPoint = (p: Point): Point => [round2(p[0]), round2(p[1])];

/** An SVG point (y down) on the sheet, in paper coordinates (y up). */
export function paperFromSvg(x: number, y: number, sheetHeight: number): Point {
  return [x, sheetHeight - y];
}

/** A paper point in a view's model coordinates. */
export function viewPoint(view: LayoutView, paper: Point): Point {
  return [
    (paper[0] - view.position[0]) / view.scale + view.center[0],
    (paper[1] - view.position[1]) / view.scale + view.center[1],
  ];
}

// ---- the view box ------------------------------------------------------------------------------

export type ViewBox = [number, number, number, number];

/** The whole sheet with a margin of 6 mm. */
export function initialViewBox(sheet: { width: number; height: number }): ViewBox {
  return [-6, -6, sheet.width + 12, sheet.height + 12];
}

export const ZOOM_STEP = 1.15;

/** One wheel step about a point of the view box (SVG coordinates): in when `steps` is negative. */
export function zoomViewBox(box: ViewBox, about: Point, steps: number): ViewBox {
  const factor = Math.pow(ZOOM_STEP, steps);
  const [x, y, w, h] = box;
  return [about[0] - (about[0] - x) * factor, about[1] - (about[1] - y) * factor, w * factor, h * factor];
}

export function panViewBox(box: ViewBox, dx: number, dy: number): ViewBox {
  return [box[0] - dx, box[1] - dy, box[2], box[3]];
}

// ---- hit tests ---------------------------------------------------------------------------------

/** How far outside its box a click still takes a view: section and detail views are small and framed. */
export function viewMargin(kind: string | undefined): number {
  return kind === "section" || kind === "detail" ? 10 : 3;
}

/** The view under a paper point: its box grown by the view's margin, the smallest such box winning. */
export function viewAt(
  views: readonly LayoutView[],
  paper: Point,
  kindOf: (id: string) => string | undefined,
): LayoutView | null {
  let best: LayoutView | null = null;
  let bestArea = Infinity;
  for (const view of views) {
    const grow = viewMargin(kindOf(view.id));
    const [x0, y0, x1, y1] = view.box;
    const inside =
      paper[0] >= Math.min(x0, x1) - grow &&
      paper[0] <= Math.max(x0, x1) + grow &&
      paper[1] >= Math.min(y0, y1) - grow &&
      paper[1] <= Math.max(y0, y1) + grow;
    if (!inside) continue;
    const area = Math.abs((x1 - x0) * (y1 - y0));
    if (area < bestArea) {
      best = view;
      bestArea = area;
    }
  }
  return best;
}

/** Where a paper point lies from a view's box: "right", "below_left"…; inside, the nearest edge's side. */
export function sideOf(box: LayoutView["box"], paper: Point): string {
  const x0 = Math.min(box[0], box[2]);
  const x1 = Math.max(box[0], box[2]);
  const y0 = Math.min(box[1], box[3]);
  const y1 = Math.max(box[1], box[3]);
  const [x, y] = paper;
  const horizontal = x < x0 ? "left" : x > x1 ? "right" : "";
  const vertical = y > y1 ? "above" : y < y0 ? "below" : "";
  if (horizontal || vertical)
    return vertical && horizontal ? vertical + "_" + horizontal : vertical || horizontal;
  const distances: [string, number][] = [
    ["left", x - x0],
    ["right", x1 - x],
    ["below", y - y0],
    ["above", y1 - y],
  ];
  return distances.reduce((a, b) => (b[1] < a[1] ? b : a))[0];
}

// ---- views made from two points ----------------------------------------------------------------

/** Points closer than this are one point: no cut line or circle. */
const SAME_POINT = 0.001;

export function detailFrom(parent: string, center: Point, edge: Point): Record<string, unknown> | null {
  const distance = Math.hypot(edge[0] - center[0], edge[1] - center[1]);
  if (distance < SAME_POINT) return null;
  return {
    kind: "detail",
    parent,
    center: roundPoint(center),
    radius: Math.max(0.5, round2(distance)),
    scale: "2:1",
  };
}

export function sectionFrom(parent: string, first: Point, second: Point): Record<string, unknown> | null {
  if (Math.hypot(second[0] - first[0], second[1] - first[1]) < SAME_POINT) return null;
  return { kind: "section", parent, cut: [roundPoint(first), roundPoint(second)] };
}
