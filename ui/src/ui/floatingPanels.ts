// What every floating panel shares: the area the frame gives them (the viewport's, below the
// ribbon and above the timeline, wherever a panel is mounted), the panels open now in the order
// they opened, so that each keeps clear of those opened before it at its corner (also when one
// of them grows as its content comes), and Escape, which closes the last one opened.
import type { Command } from "../registry/commandTypes";
import type { Placement, Rect } from "./dialogLayout";

export interface OpenPanel {
  placement: Placement;
  element: HTMLElement;
  /** Closes the panel, when it can be closed. */
  close(): (() => void) | undefined;
  /** Looks again at its place, once a panel opened before it at its corner moved or changed size. */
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

/**
 * The panels open at this corner before `element` (all of them while it is not yet noted as
 * open), as rectangles on the page.
 */
export function panelsBefore(placement: Placement, element: HTMLElement): Rect[] {
  const at = open.findIndex((panel) => panel.element === element);
  return (at < 0 ? open : open.slice(0, at))
    .filter((panel) => panel.placement === placement)
    .map((panel) => panel.element.getBoundingClientRect())
    .filter((box) => box.width > 0 && box.height > 0)
    .map((box) => ({ left: box.left, top: box.top, width: box.width, height: box.height }));
}

/** A panel moved or changed size: those opened after it at its corner look again at their place. */
export function panelMoved(element: HTMLElement): void {
  const at = open.findIndex((panel) => panel.element === element);
  if (at < 0) return;
  const { placement } = open[at];
  for (const panel of open.slice(at + 1)) if (panel.placement === placement) panel.placeAgain();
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
