// What a menu's or a tooltip's trigger hands to the popover or tooltip it opens. The triggers are
// drawn on the first screen; what they open comes with the widgets' chunk and finds here the
// trigger's state and the properties the library made for it.
import { createContext, type DOMAttributes, type RefObject } from "react";
import type { AriaMenuOptions } from "react-aria/useMenu";
import type { RootMenuTriggerState } from "react-stately/useMenuTriggerState";
import type { TooltipTriggerState } from "react-stately/useTooltipTriggerState";

export interface OpenedMenu {
  state: RootMenuTriggerState;
  menuProps: AriaMenuOptions<unknown>;
  triggerRef: RefObject<HTMLElement | null>;
  scrollRef: RefObject<HTMLElement | null>;
  contextMenu: boolean;
}

export const MenuTriggerContext = createContext<OpenedMenu | null>(null);

export interface OpenedTooltip {
  state: TooltipTriggerState;
  tooltipProps: DOMAttributes<HTMLElement>;
  triggerRef: RefObject<HTMLElement | null>;
}

export const TooltipTriggerContext = createContext<OpenedTooltip | null>(null);
