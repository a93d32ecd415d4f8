// Layout rules of the frame that depend only on the window's width: which
// layout class applies, whether the workspaces fit as tabs, and how wide the
// browser sidebar may be.
import type { KeyValueStore } from "../base/storage";

export type LayoutClass = "phone" | "tablet" | "desktop";

export const PHONE_BELOW = 640;
export const TABLET_BELOW = 1024;
/** From this width on the workspaces are a row of tabs, below it a menu. */
export const WORKSPACE_TABS_FROM = 1280;

export const SIDEBAR_KEY = "kelda.sidebar.width";
export const SIDEBAR_DEFAULT = 256;
export const SIDEBAR_MIN = 180;
/** The drawer leaves this much of the viewport visible beside it. */
export const DRAWER_MARGIN = 48;

export function layoutClass(width: number): LayoutClass {
  if (width < PHONE_BELOW) return "phone";
  if (width < TABLET_BELOW) return "tablet";
  return "desktop";
}

export function showsWorkspaceTabs(width: number): boolean {
  return width >= WORKSPACE_TABS_FROM;
}

/** 180 … max(180, half the window), whole pixels. */
export function clampSidebarWidth(width: number, windowWidth: number): number {
  const max = Math.max(SIDEBAR_MIN, windowWidth / 2);
  const value = Number.isFinite(width) ? width : SIDEBAR_DEFAULT;
  return Math.round(Math.min(max, Math.max(SIDEBAR_MIN, value)));
}

/** On phone and tablet the sidebar is a drawer that never covers the whole window. */
export function drawerWidth(width: number, windowWidth: number): number {
  return Math.max(0, Math.min(clampSidebarWidth(width, windowWidth), windowWidth - DRAWER_MARGIN));
}

/** The stored width, or the default when none or not a number is stored. */
export function readSidebarWidth(storage: KeyValueStore | null | undefined): number {
  let text: string | null;
  try {
    text = storage?.getItem(SIDEBAR_KEY) ?? null;
  } catch {
    return SIDEBAR_DEFAULT;
  }
  if (text === null || text.trim() === "") return SIDEBAR_DEFAULT;
  const value = Number(text);
  return Number.isFinite(value) ? value : SIDEBAR_DEFAULT;
}

export function writeSidebarWidth(storage: KeyValueStore | null | undefined, width: number): void {
  try {
    storage?.setItem(SIDEBAR_KEY, String(Math.round(width)));
  } catch {
    // A full or blocked storage only costs the remembered width.
  }
}
