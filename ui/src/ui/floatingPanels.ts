// What every floating panel shares: the area the frame gives them (the viewport's, below the
// ribbon and above the timeline, wherever a panel is mounted), the controls in that area they
// keep clear of (the viewport's navigation bar), the panels open now in the order they opened,
// so that each keeps clear of those opened before it (also when one of them grows as its
// content comes), and Escape, which closes the last one opened.
import type { Command } from "../registry/commandTypes";
import type { Rect } from "./dialogLayout";

export interface OpenPanel {
  element: HTMLElement;
  /** Stands over everything on a backdrop of its own: the others do not keep clear of it. */
  overAll: boolean;
  /** Closes the panel, when it can be closed. */
  close(): (() => void) | undefined;
  /** Looks again at its place, once a panel opened before it or a control it keeps clear of moved or changed size. */
  placeAgain(): void;
}

const open: OpenPanel[] = [];

/** Notes a panel as open until the returned function is called. */
export function panelOpened(panel: OpenPanel): () => void {
  open.push(panel);
  return () => {
    const at = open.indexOf(panel);
    if (at >= 0) open.splice(at, 1);
  };
}

const pageRect = (element: Element): Rect | null => {
  const box = element.getBoundingClientRect();
  return box.width > 0 && box.height > 0
    ? { left: box.left, top: box.top, width: box.width, height: box.height }
    : null;
};

/**
 * The panels open before `element` (all of them while it is not yet noted as open), but those
 * over a backdrop of their own, as rectangles on the page.
 */
export function panelsBefore(element: HTMLElement): Rect[] {
  const at = open.findIndex((panel) => panel.element === element);
  return (at < 0 ? open : open.slice(0, at))
    .filter((panel) => !panel.overAll)
    .map((panel) => pageRect(panel.element))
    .filter((box) => box !== null);
}

/** A panel moved or changed size: those opened after it look again at their place. */
export function panelMoved(element: HTMLElement): void {
  const at = open.findIndex((panel) => panel.element === element);
  if (at < 0) return;
  for (const panel of open.slice(at + 1)) panel.placeAgain();
}

const keptClear: HTMLElement[] = [];

/**
 * Floating panels keep clear of this element (a control standing in their area, such as the
 * viewport's navigation bar) until the returned function is called; the panels open look again
 * at their place whenever it comes or changes size.
 */
export function panelsKeepClearOf(element: HTMLElement): () => void {
  keptClear.push(element);
  const observer = new ResizeObserver(() => {
    for (const panel of [...open]) panel.placeAgain();
  });
  observer.observe(element);
  return () => {
    observer.disconnect();
    const at = keptClear.indexOf(element);
    if (at >= 0) keptClear.splice(at, 1);
  };
}

/** A ref for such an element: the panels keep clear of it while it is mounted. */
export const keepPanelsClear = (element: HTMLElement | null) =>
  element ? panelsKeepClearOf(element) : undefined;

/** What floating panels keep clear of besides each other, as rectangles on the page. */
export function areasKeptClear(): Rect[] {
  return keptClear.map(pageRect).filter((box) => box !== null);
}

let area: () => Element | null = () => null;

/** The frame names the element whose box floating panels are placed in. */
export function setPanelArea(element: () => Element | null): () => void {
  area = element;
  return () => {
    if (area === element) area = () => null;
  };
}

/** The box floating panels are placed in, or none when the frame gives none. */
export function panelArea(): Element | null {
  return area();
}

const lastClosable = () => open.findLast((panel) => panel.close() !== undefined);

export const FLOATING_PANEL_COMMANDS: Command[] = [
  {
    id: "panel.closeLast",
    label: "Close Panel",
    keys: [{ chord: "Escape", tier: "panel" }],
    enabled: () => lastClosable() !== undefined,
    run: () => lastClosable()?.close()?.(),
  },
];
