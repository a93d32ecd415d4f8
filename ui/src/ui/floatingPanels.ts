// What every floating panel shares: the area the frame gives them (the viewport's, below the
// ribbon and above the timeline, wherever a panel is mounted), the panels open now in the order
// they opened, so that a new one keeps clear of those at its corner, and Escape, which closes
// the last one opened.
import type { Command } from "../registry/commandTypes";
import type { Placement, Rect } from "./dialogLayout";

export interface OpenPanel {
  placement: Placement;
  element: HTMLElement;
  /** Closes the panel, when it can be closed. */
  close(): (() => void) | undefined;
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

/** The other open panels at this corner, as rectangles on the page. */
export function panelsAt(placement: Placement, except: HTMLElement): Rect[] {
  return open
    .filter((panel) => panel.placement === placement && panel.element !== except)
    .map((panel) => panel.element.getBoundingClientRect())
    .filter((box) => box.width > 0 && box.height > 0)
    .map((box) => ({ left: box.left, top: box.top, width: box.width, height: box.height }));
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
