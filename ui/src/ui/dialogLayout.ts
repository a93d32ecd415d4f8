// Where movable panels and dialogs stand. A panel has a natural place (where
// its placement puts it) and a natural size; the user moves and resizes it,
// and the difference is remembered per persistence key in local storage.
// Everything here is plain geometry on numbers, so it is tested without a DOM.
import { isRecord } from "../base/json";
import type { KeyValueStore } from "../base/storage";
import { clamp } from "../base/numbers";

export const DIALOG_LAYOUT_KEY = "kelda.dialogs.layout";

/** A drag starts once the pointer has moved this far (horizontal + vertical). */
export const DRAG_THRESHOLD = 3;
/** This much of a panel's width stays inside its container while it moves. */
export const REACHABLE_WIDTH = 96;
/** The header's height that stays above the container's bottom edge. */
export const REACHABLE_HEIGHT = 40;
/** The smallest size of a panel that asks for none: its natural size, capped here. */
export const MIN_SIZE_CAP = { width: 280, height: 140 } as const;
/** The gap between a panel and the element it is opened beside. */
export const BESIDE_GAP = 10;

/** Offset from the natural place and the size; a size of none is the natural one. */
export interface PanelLayout {
  x: number;
  y: number;
  width?: number;
  height?: number;
}

export type PanelLayouts = Record<string, PanelLayout>;

export interface Size {
  width: number;
  height: number;
}

/** A rectangle in the container's coordinates. */
export interface Rect extends Size {
  left: number;
  top: number;
}

function finite(value: unknown): value is number {
  return typeof value === "number" && Number.isFinite(value);
}

/** One stored entry, or none when it is not a layout. */
export function parseLayout(value: unknown): PanelLayout | undefined {
  if (!isRecord(value) || !finite(value.x) || !finite(value.y)) return undefined;
  const layout: PanelLayout = { x: value.x, y: value.y };
  for (const side of ["width", "height"] as const) {
    const size = value[side];
    if (size === undefined || size === null) continue;
    if (!finite(size)) return undefined;
    if (size > 0) layout[side] = size;
  }
  return layout;
}

/** The stored record; invalid JSON gives an empty one, invalid entries are dropped. */
export function parseLayouts(text: string | null): PanelLayouts {
  if (text === null) return {};
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return {};
  }
  if (!isRecord(value)) return {};
  const layouts: PanelLayouts = {};
  for (const [key, entry] of Object.entries(value)) {
    const layout = parseLayout(entry);
    if (layout) layouts[key] = layout;
  }
  return layouts;
}

export function readLayouts(storage: KeyValueStore | null | undefined): PanelLayouts {
  try {
    return parseLayouts(storage?.getItem(DIALOG_LAYOUT_KEY) ?? null);
  } catch {
    return {};
  }
}

/** Writes one key's layout, or removes it when the layout is none. */
export function storeLayout(
  storage: KeyValueStore | null | undefined,
  key: string,
  layout: PanelLayout | null,
): void {
  if (!storage) return;
  const layouts = readLayouts(storage);
  if (layout) layouts[key] = layout;
  else delete layouts[key];
  try {
    if (Object.keys(layouts).length === 0) storage.removeItem(DIALOG_LAYOUT_KEY);
    else storage.setItem(DIALOG_LAYOUT_KEY, JSON.stringify(layouts));
  } catch {
    // A full or blocked storage only costs the remembered place.
  }
}

export function dragStarted(dx: number, dy: number): boolean {
  return Math.abs(dx) + Math.abs(dy) >= DRAG_THRESHOLD;
}

/** The size the panel asks for, else its natural size capped at 280 × 140. */
export function minimumSize(natural: Size, asked?: Partial<Size>): Size {
  return {
    width: asked?.width ?? Math.min(natural.width, MIN_SIZE_CAP.width),
    height: asked?.height ?? Math.min(natural.height, MIN_SIZE_CAP.height),
  };
}

/** A restored layout applied to the natural rectangle and placed fully inside the container. */
export function restoredRect(natural: Rect, layout: PanelLayout | undefined, container: Size): Rect {
  const width = Math.min(layout?.width ?? natural.width, container.width);
  const height = Math.min(layout?.height ?? natural.height, container.height);
  return {
    width,
    height,
    left: clamp(natural.left + (layout?.x ?? 0), 0, container.width - width),
    top: clamp(natural.top + (layout?.y ?? 0), 0, container.height - height),
  };
}

/**
 * While dragging, and when the window or container resizes, a panel only has
 * to stay reachable: 96 px of it (its whole width when narrower) inside
 * horizontally, its top between 0 and the container height less 40 px (less
 * its height when it is lower than that).
 */
export function reachableRect(rect: Rect, container: Size): Rect {
  const visible = Math.min(REACHABLE_WIDTH, rect.width);
  const bottomReserve = Math.min(REACHABLE_HEIGHT, rect.height);
  return {
    ...rect,
    left: clamp(rect.left, visible - rect.width, container.width - visible),
    top: clamp(rect.top, 0, container.height - bottomReserve),
  };
}

export type Edge = "n" | "s" | "e" | "w" | "ne" | "nw" | "se" | "sw";
export const EDGES: readonly Edge[] = ["n", "s", "e", "w", "ne", "nw", "se", "sw"];

/** The rectangle after dragging one of the eight handles by (dx, dy), never below the minimum size. */
export function resizedRect(start: Rect, edge: Edge, dx: number, dy: number, min: Size): Rect {
  let { left, top, width, height } = start;
  if (edge.includes("e")) width = Math.max(min.width, start.width + dx);
  if (edge.includes("s")) height = Math.max(min.height, start.height + dy);
  if (edge.includes("w")) {
    width = Math.max(min.width, start.width - dx);
    left = start.left + start.width - width;
  }
  if (edge.includes("n")) {
    height = Math.max(min.height, start.height - dy);
    top = start.top + start.height - height;
  }
  return { left, top, width, height };
}

/** The record to store for a rectangle, or none when it is the natural layout. */
export function layoutOf(natural: Rect, rect: Rect): PanelLayout | null {
  const layout: PanelLayout = {
    x: Math.round(rect.left - natural.left),
    y: Math.round(rect.top - natural.top),
  };
  if (Math.round(rect.width) !== Math.round(natural.width)) layout.width = Math.round(rect.width);
  if (Math.round(rect.height) !== Math.round(natural.height)) layout.height = Math.round(rect.height);
  const isNatural =
    layout.x === 0 && layout.y === 0 && layout.width === undefined && layout.height === undefined;
  return isNatural ? null : layout;
}

export function overlaps(a: Rect, b: Rect): boolean {
  return (
    a.left < b.left + b.width &&
    b.left < a.left + a.width &&
    a.top < b.top + b.height &&
    b.top < a.top + a.height
  );
}

/** The gap a placed panel keeps from the panels and the areas it keeps clear of. */
export const PANEL_GAP = BESIDE_GAP;

/** Whether two spans along one axis come closer than the gap (half a pixel is let pass for rounding). */
const near = (start: number, length: number, otherStart: number, otherLength: number) =>
  start < otherStart + otherLength + PANEL_GAP - 0.5 && otherStart < start + length + PANEL_GAP - 0.5;

/** Whether a panel at `a` comes closer to `b` than the gap, lying on it included. */
export function tooClose(a: Rect, b: Rect): boolean {
  return near(a.left, a.width, b.left, b.width) && near(a.top, a.height, b.top, b.height);
}

/**
 * A panel opened beside an element (without a stored layout) that covers it
 * moves to the element's left with a 10 px gap when it fits there, else to its
 * right when it fits inside the container; otherwise it stays.
 */
export function besideRect(panel: Rect, beside: Rect, container: Size): Rect {
  if (!overlaps(panel, beside)) return panel;
  const left = beside.left - BESIDE_GAP - panel.width;
  if (left >= 0) return { ...panel, left };
  const right = beside.left + beside.width + BESIDE_GAP;
  if (right + panel.width <= container.width) return { ...panel, left: right };
  return panel;
}

export type Placement = "top-right" | "top-left" | "bottom-right" | "bottom-left" | "top" | "center";

/** The margin between a placed panel and its container's edges. */
export const PLACEMENT_MARGIN = 12;

/** Where a panel of this size stands in its container without a layout of its own. */
export function naturalRect(placement: Placement, size: Size, container: Size): Rect {
  const m = PLACEMENT_MARGIN;
  const right = container.width - m - size.width;
  const bottom = container.height - m - size.height;
  const middle = (container.width - size.width) / 2;
  const [left, top] = {
    "top-right": [right, m],
    "top-left": [m, m],
    "bottom-right": [right, bottom],
    "bottom-left": [m, bottom],
    top: [middle, m],
    center: [middle, (container.height - size.height) / 2],
  }[placement];
  return { left, top, ...size };
}

/** The most of its container a panel without a size of its own takes: all but the margin at each side. */
export function roomIn(container: Size): Size {
  return {
    width: Math.max(container.width - 2 * PLACEMENT_MARGIN, 0),
    height: Math.max(container.height - 2 * PLACEMENT_MARGIN, 0),
  };
}

/**
 * A panel's natural size in its container: its own, cut to the room there, so that a panel
 * wider or taller than the area it is opened in stands inside it, its body scrolling.
 */
export function fittedSize(own: Size, container: Size): Size {
  const room = roomIn(container);
  return { width: Math.min(own.width, room.width), height: Math.min(own.height, room.height) };
}

/** The rectangle of a layout applied to the natural one. */
export function rectOf(natural: Rect, layout: PanelLayout): Rect {
  return {
    left: natural.left + layout.x,
    top: natural.top + layout.y,
    width: layout.width ?? natural.width,
    height: layout.height ?? natural.height,
  };
}

/** A rectangle moved (and cut to the container's size) so that it lies fully inside the container. */
export function insideRect(rect: Rect, container: Size): Rect {
  const width = Math.min(rect.width, container.width);
  const height = Math.min(rect.height, container.height);
  return {
    width,
    height,
    left: clamp(rect.left, 0, container.width - width),
    top: clamp(rect.top, 0, container.height - height),
  };
}

/** How far a cascade steps when no free place is found beside the panels already open. */
export const CASCADE_STEP = 24;

/** A panel at a bottom corner keeps its bottom edge and grows upwards; the others grow downwards. */
const growsUp = (placement: Placement) => placement === "bottom-left" || placement === "bottom-right";

/**
 * How tall a panel placed at `rect` may grow there: from its anchored edge (the top, or the
 * bottom at a bottom corner) to the gap before the nearest of `others` in its way, and no
 * further than the container's margin. A centred panel grows both ways and is not cut.
 */
export function roomAt(rect: Rect, placement: Placement, others: readonly Rect[], container: Size): number {
  if (placement === "center") return container.height - 2 * PLACEMENT_MARGIN;
  const across = others.filter((other) => near(rect.left, rect.width, other.left, other.width));
  if (growsUp(placement)) {
    const bottom = rect.top + rect.height;
    const ceiling = Math.max(
      PLACEMENT_MARGIN,
      ...across.filter((other) => other.top < bottom).map((other) => other.top + other.height + PANEL_GAP),
    );
    return bottom - ceiling;
  }
  const floor = Math.min(
    container.height - PLACEMENT_MARGIN,
    ...across.filter((other) => other.top + other.height > rect.top).map((other) => other.top - PANEL_GAP),
  );
  return floor - rect.top;
}

/**
 * Where a panel opened at its natural place stands so that it keeps the gap from what it keeps
 * clear of (`others`: the panels opened before it and areas such as the viewport's navigation
 * bar): stacked under them (over them at a bottom corner) when it fits there, else beside them
 * towards the middle; failing both at its full height, the first of those places (its natural
 * one first) where it fits cut to the room it has there, down to 140 px; else one cascade step
 * inwards per panel. A natural place clear of all stays. The rectangle keeps the natural height;
 * the room at its place (`roomAt`) says how far it may grow.
 */
export function clearOfOthers(
  natural: Rect,
  placement: Placement,
  others: readonly Rect[],
  container: Size,
): Rect {
  const clear = (rect: Rect) => !others.some((other) => tooClose(rect, other));
  if (clear(natural)) return natural;
  const fits = (rect: Rect) =>
    rect.left >= 0 &&
    rect.top >= 0 &&
    rect.left + rect.width <= container.width &&
    rect.top + rect.height <= container.height;
  const up = growsUp(placement);
  const fromRight = placement === "top-right" || placement === "bottom-right";
  // Down (or up) the corner's column, past each panel or area in the way.
  const column = others
    .filter((other) => near(natural.left, natural.width, other.left, other.width))
    .map((other) => ({
      ...natural,
      top: up ? other.top - PANEL_GAP - natural.height : other.top + other.height + PANEL_GAP,
    }))
    .sort((a, b) => (up ? b.top - a.top : a.top - b.top));
  // Along the corner's row, towards the middle.
  const row = others
    .filter((other) => near(natural.top, natural.height, other.top, other.height))
    .map((other) => ({
      ...natural,
      left: fromRight ? other.left - PANEL_GAP - natural.width : other.left + other.width + PANEL_GAP,
    }))
    .sort((a, b) => (fromRight ? b.left - a.left : a.left - b.left));
  for (const rect of [...column, ...row]) if (fits(rect) && clear(rect)) return rect;
  // The panel's body scrolls: cut to the room it has, it may stand where it is too tall to fit.
  const least = Math.min(natural.height, MIN_SIZE_CAP.height);
  const cut = (rect: Rect): Rect | null => {
    const height = Math.min(rect.height, roomAt(rect, placement, others, container));
    if (height < least) return null;
    return { ...rect, height, top: up ? rect.top + rect.height - height : rect.top };
  };
  for (const rect of [natural, ...column, ...row]) {
    const shorter = cut(rect);
    if (shorter && fits(shorter) && clear(shorter)) return rect;
  }
  const n = others.length;
  return insideRect(
    {
      ...natural,
      left: natural.left + (fromRight ? -n : n) * CASCADE_STEP,
      top: natural.top + (up ? -n : n) * CASCADE_STEP,
    },
    container,
  );
}
