// What a menu opens (see Menu.tsx): the popover, the menu with its sections, separators,
// submenus, keyboard hints, and check or radio items.
import { useContext, type ReactNode } from "react";
import { Check, ChevronRight } from "lucide-react";
import {
  Header,
  Keyboard,
  Menu as AriaMenu,
  MenuContext,
  MenuItem as AriaMenuItem,
  MenuSection as AriaMenuSection,
  OverlayTriggerStateContext,
  Popover,
  PopoverContext,
  Provider,
  RootMenuTriggerStateContext,
  Separator,
  SubmenuTrigger,
  type MenuItemProps as AriaMenuItemProps,
  type MenuProps,
  type MenuSectionProps,
  type PopoverProps,
} from "react-aria-components";
import { Icon } from "../../icons/Icon";
import { cx } from "../cx";
import { MenuTriggerContext } from "../overlayTriggers";

export { SubmenuTrigger };

/**
 * A menu's popover. Under a kit menu trigger it takes the trigger's state and the menu's
 * properties, as the library's own trigger hands them; elsewhere (a context menu, a select) it
 * is the library's popover as it stands.
 */
export function MenuPopover({ className, ...props }: PopoverProps & { className?: string }) {
  const opened = useContext(MenuTriggerContext);
  const popover = (
    <Popover
      offset={4}
      {...props}
      className={cx(
        "zorvi-scrollbar min-w-48 overflow-auto rounded-surface bg-elevated p-1 text-fg shadow-overlay outline-none",
        className,
      )}
    />
  );
  if (!opened) return popover;
  const { state, menuProps, triggerRef, scrollRef, contextMenu } = opened;
  return (
    <Provider
      values={[
        [MenuTriggerContext, null],
        [MenuContext, { ...menuProps, ref: scrollRef } as never],
        [OverlayTriggerStateContext, state],
        [RootMenuTriggerStateContext, state],
        [
          PopoverContext,
          {
            trigger: "MenuTrigger",
            triggerRef,
            scrollRef,
            placement: "bottom start",
            "aria-labelledby": menuProps["aria-labelledby"],
            offset: contextMenu ? 0 : undefined,
          } as never,
        ],
      ]}
    >
      {popover}
    </Provider>
  );
}

/**
 * A menu given a name of its own keeps it: its trigger would otherwise name it too (the
 * trigger lends its id as the menu's aria-labelledby, which outweighs aria-label). An
 * empty aria-labelledby holds no id, so the menu's aria-label alone names it.
 */
export function Menu<T extends object>({ className, ...props }: MenuProps<T> & { className?: string }) {
  const ownName =
    props["aria-label"] && props["aria-labelledby"] === undefined ? { "aria-labelledby": "" } : {};
  return <AriaMenu {...props} {...ownName} className={cx("outline-none", className)} />;
}

export interface MenuItemProps extends Omit<AriaMenuItemProps, "children"> {
  icon?: string;
  /** A keyboard hint shown at the right, for example "Ctrl+S". */
  keys?: string;
  children: ReactNode;
  className?: string;
}

export function MenuItem({ icon, keys, children, className, ...props }: MenuItemProps) {
  const text = typeof children === "string" ? children : undefined;
  return (
    <AriaMenuItem
      textValue={props.textValue ?? text}
      {...props}
      className={cx(
        "zorvi-body flex cursor-default items-center gap-2 rounded-mark py-1 pr-2 pl-1.5 outline-none",
        "data-[focused]:bg-selected data-[focused]:text-on-selected data-[disabled]:opacity-45",
        className,
      )}
    >
      {({ selectionMode, isSelected, hasSubmenu }) => (
        <>
          {selectionMode !== "none" ? (
            <Check size={14} aria-hidden className={isSelected ? "" : "invisible"} />
          ) : icon ? (
            <Icon name={icon} size={16} />
          ) : (
            <span className="w-0" />
          )}
          <span className="flex-1 truncate">{children}</span>
          {keys ? <Keyboard className="zorvi-caption font-mono text-fg-subtle">{keys}</Keyboard> : null}
          {hasSubmenu ? <ChevronRight size={14} aria-hidden /> : null}
        </>
      )}
    </AriaMenuItem>
  );
}

export function MenuSection<T extends object>({
  title,
  children,
  ...props
}: Omit<MenuSectionProps<T>, "children"> & { title?: string; children: ReactNode }) {
  return (
    <AriaMenuSection {...props}>
      {title ? <Header className="zorvi-eyebrow px-2 pt-2 pb-1">{title}</Header> : null}
      {children}
    </AriaMenuSection>
  );
}

export function MenuSeparator() {
  return <Separator className="mx-1 my-1 h-px border-0 bg-rule" />;
}
