// Menus: a trigger button, drawn on the first screen, and the popover menu it opens (sections
// with titles, separators, submenus, keyboard hints, check or radio items), which comes with the
// widgets' chunk: a closed menu draws none of its items.
import { useContext, useRef, type ReactNode } from "react";
import type { MenuTriggerProps as AriaMenuTriggerProps } from "react-aria-components";
import { PressResponder } from "react-aria/private/interactions/PressResponder";
import { useMenuTrigger } from "react-aria/useMenu";
import { useMenuTriggerState } from "react-stately/useMenuTriggerState";
import { lateWidget } from "./lateWidgets";
import { MenuTriggerContext } from "./overlayTriggers";

export type { MenuItemProps } from "./widgets/menus";

/**
 * The trigger (its first child, a kit button) and the menu's popover: opened by a press, or by
 * Enter, Space or the arrow keys with the focus on the first or last item, as the library's own
 * trigger does; the popover finds the state and the menu's properties in the trigger's context.
 */
export function MenuTrigger({ children, ...props }: AriaMenuTriggerProps & { children: ReactNode }) {
  const state = useMenuTriggerState(props);
  const triggerRef = useRef<HTMLElement>(null);
  const scrollRef = useRef<HTMLElement>(null);
  const { menuTriggerProps, menuProps } = useMenuTrigger({ ...props, type: "menu" }, state, triggerRef);
  return (
    <MenuTriggerContext.Provider
      value={{ state, menuProps, triggerRef, scrollRef, contextMenu: props.trigger === "contextMenu" }}
    >
      <PressResponder {...menuTriggerProps} ref={triggerRef} isPressed={state.isOpen}>
        {children}
      </PressResponder>
    </MenuTriggerContext.Provider>
  );
}

/** Wanted once its trigger first opens it, or, outside a kit trigger, once it is open. */
export const MenuPopover = lateWidget("MenuPopover", (props) => {
  const opened = useContext(MenuTriggerContext);
  return opened ? opened.state.isOpen : props.isOpen === true;
});
export const Menu = lateWidget("Menu");
export const MenuItem = lateWidget("MenuItem");
export const MenuSection = lateWidget("MenuSection");
export const MenuSeparator = lateWidget("MenuSeparator");
export const SubmenuTrigger = lateWidget("SubmenuTrigger");
