// How wide the side panels at the right are. Each remembers the width the user
// gave it; on a desktop window the open panels share what the sidebar and a
// usable view leave, the earlier ones in the stacking order first; on a tablet
// a panel lies over the view, and on a phone it fills the window.

import type { KeyValueStore } from "../base/storage";
import { DRAWER_MARGIN, layoutClass } from "./frameLayout";

/** The side panels, in the order they stack at the right. */
export const SIDE_PANEL_ORDER = [
  "changesets",
  "notes",
  "assistant",
  "versions",
  "optimisation",
  "plugins",
] as const;
export type SidePanelId = (typeof SIDE_PANEL_ORDER)[number];

export const PANEL_MIN = 260;
export const PANEL_DEFAULT = 320;
/** The view keeps at least this much beside the sidebar and the panels. */
export const VIEW_RESERVE = 360;
export const PANEL_STEP = 16;
export const PANEL_BIG_STEP = 64;

export const panelWidthKey = (id: string) => "kelda.panel." + id + ".width";

/** Ids a panel had in earlier releases, whose remembered width it takes over once. */
const FORMER_IDS: Readonly<Record<string, string>> = { changesets: "changeSets" };

/**
 * The width stored under the panel's key; a width still under a former id moves to the
 * current key (and leaves the old one) the first time it is read.
 */
function storedWidth(storage: KeyValueStore | null | undefined, id: string): string | null {
  const text = storage?.getItem(panelWidthKey(id)) ?? null;
  const former = Object.hasOwn(FORMER_IDS, id) ? FORMER_IDS[id] : undefined;
  if (text !== null || former === undefined || !storage) return text;
  const old = storage.getItem(panelWidthKey(former));
  if (old === null) return null;
  try {
    storage.setItem(panelWidthKey(id), old);
    storage.removeItem(panelWidthKey(former));
  } catch {
    // A full or blocked storage reads the old key again next time.
  }
  return old;
}

/** The remembered width in whole pixels, at least the minimum; the default when none or not a number is stored. */
export function readPanelWidth(
  storage: KeyValueStore | null | undefined,
  id: string,
  fallback = PANEL_DEFAULT,
): number {
  let text: string | null;
  try {
    text = storedWidth(storage, id);
  } catch {
    return fallback;
  }
  if (text === null || text.trim() === "") return fallback;
  const value = Number(text);
  return Number.isFinite(value) ? Math.max(PANEL_MIN, Math.round(value)) : fallback;
}

export function writePanelWidth(
  storage: KeyValueStore | null | undefined,
  id: string,
  width: number | null,
): void {
  try {
    if (width === null) storage?.removeItem(panelWidthKey(id));
    else storage?.setItem(panelWidthKey(id), String(Math.round(width)));
  } catch {
    // A full or blocked storage only costs the remembered width.
  }
}

export interface PanelPlace {
  /** The width shown. */
  width: number;
  /** The largest width the panel may take now (its resize limit). */
  max: number;
  /** Tablet: the panel lies over the view instead of beside it. */
  overlay: boolean;
  /** Desktop panels can be resized. */
  resizable: boolean;
}

export interface OpenPanel {
  id: string;
  /** The width the user gave it (or its default). */
  wanted: number;
}

/**
 * Where each open panel stands, given the open panels in stacking order. On a
 * desktop window a panel may take the window less the sidebar, the panels
 * before it (as shown), the panels after it (at their minimum) and the view's
 * reserve; the limit never goes below the minimum.
 */
export function placePanels(
  open: readonly OpenPanel[],
  windowWidth: number,
  sidebarWidth: number,
): PanelPlace[] {
  const layout = layoutClass(windowWidth);
  if (layout === "phone")
    return open.map(() => ({ width: windowWidth, max: windowWidth, overlay: true, resizable: false }));
  if (layout === "tablet") {
    const max = Math.max(PANEL_MIN, windowWidth - DRAWER_MARGIN);
    return open.map((p) => ({ width: clamp(p.wanted, max), max, overlay: true, resizable: false }));
  }
  const places: PanelPlace[] = [];
  open.forEach((panel, i) => {
    const before = places.reduce((sum, p) => sum + p.width, 0);
    const after = (open.length - i - 1) * PANEL_MIN;
    const max = Math.max(PANEL_MIN, windowWidth - sidebarWidth - before - after - VIEW_RESERVE);
    places.push({ width: clamp(panel.wanted, max), max, overlay: false, resizable: true });
  });
  return places;
}

function clamp(width: number, max: number): number {
  const value = Number.isFinite(width) ? width : PANEL_DEFAULT;
  return Math.round(Math.min(max, Math.max(PANEL_MIN, value)));
}

/** The width a resize key asks for, or null for other keys. */
export function keyedWidth(key: string, shift: boolean, width: number, max: number): number | null {
  const step = shift ? PANEL_BIG_STEP : PANEL_STEP;
  switch (key) {
    // The handle stands at the panel's left edge: moving it left widens the panel.
    case "ArrowLeft":
    case "ArrowUp":
      return Math.min(max, width + step);
    case "ArrowRight":
    case "ArrowDown":
      return Math.max(PANEL_MIN, width - step);
    case "Home":
      return PANEL_MIN;
    case "End":
      return max;
    default:
      return null;
  }
}
