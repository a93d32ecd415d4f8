// A row of tabs that chooses one of a few keys, with nothing under it (the header's workspaces):
// the library's tab list without its collection machinery, which the frame's first render paid
// for. It keeps the tab list's look (tabClasses.ts) and behaviour: a tab list of tabs, the chosen
// one selected and the one reached by Tab; the arrow keys move the focus around the row and
// choose the tab they reach, Home and End the first and last; a press chooses at once.
import { useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { isFocusVisible, useFocusVisibleListener } from "react-aria/private/interactions/useFocusVisible";
import { cx } from "./cx";
import { TAB_CLASS, TAB_LIST_CLASS, TABS_CLASS } from "./tabClasses";

/** The key a key press moves to from index `at` of `count` tabs, wrapping, or null for other keys. */
export function tabKeyTarget(key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  switch (key) {
    case "ArrowRight":
      return (at + 1) % count;
    case "ArrowLeft":
      return (at - 1 + count) % count;
    case "Home":
      return 0;
    case "End":
      return count - 1;
    default:
      return null;
  }
}

/** No text selection starts on the element while the pointer is pressed on it. */
function keepTextUnselected(element: HTMLElement): void {
  const was = element.style.userSelect;
  element.style.userSelect = "none";
  const restore = () => {
    element.style.userSelect = was;
    document.removeEventListener("pointerup", restore, true);
    document.removeEventListener("pointercancel", restore, true);
  };
  document.addEventListener("pointerup", restore, true);
  document.addEventListener("pointercancel", restore, true);
}

export interface TabRowProps<K extends string> {
  /** The tab list's accessible name. */
  label: string;
  keys: readonly K[];
  selected: K;
  onSelect: (key: K) => void;
  /** A tab's content; the key itself when absent. */
  children?: (key: K) => ReactNode;
  className?: string;
  listClassName?: string;
  tabClassName?: string;
}

export function TabRow<K extends string>({
  label,
  keys,
  selected,
  onSelect,
  children,
  className,
  listClassName,
  tabClassName,
}: TabRowProps<K>) {
  const [hovered, setHovered] = useState<K | null>(null);
  // The focused tab, and whether its focus shows (it came from the keyboard), as the library's
  // focus ring tells it: at the focus, and again whenever the way of input changes.
  const [focused, setFocused] = useState<{ key: K; visible: boolean } | null>(null);
  useFocusVisibleListener(
    (visible) => setFocused((was) => (was && was.visible !== visible ? { ...was, visible } : was)),
    [],
  );
  const tabs = useRef(new Map<K, HTMLElement>());
  // Tab reaches the selected tab, or the first when the selection is none of the keys.
  const current = keys.includes(selected) ? selected : keys[0];
  const choose = (key: K) => {
    if (key !== selected) onSelect(key);
  };
  const onKeyDown = (event: KeyboardEvent, key: K) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      choose(key);
      return;
    }
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const to = tabKeyTarget(event.key, keys.indexOf(key), keys.length);
    if (to === null) return;
    event.preventDefault();
    tabs.current.get(keys[to])?.focus();
    choose(keys[to]);
  };
  const tabClass = cx(...TAB_CLASS, tabClassName);
  return (
    <div className={cx(TABS_CLASS, className)} data-orientation="horizontal">
      <div
        role="tablist"
        aria-label={label}
        aria-orientation="horizontal"
        data-orientation="horizontal"
        className={cx(...TAB_LIST_CLASS, listClassName)}
      >
        {keys.map((key) => (
          <div
            key={key}
            ref={(element) => {
              if (element) tabs.current.set(key, element);
              else tabs.current.delete(key);
            }}
            role="tab"
            aria-selected={key === selected}
            tabIndex={key === current ? 0 : -1}
            data-selected={key === selected || undefined}
            data-hovered={key === hovered || undefined}
            data-focus-visible={(focused?.key === key && focused.visible) || undefined}
            className={tabClass}
            // A press chooses as it starts; the browser's own focus on the press keeps it a
            // pointer's focus, without the keyboard's ring.
            onPointerDown={(event) => {
              if (event.button !== 0) return;
              keepTextUnselected(event.currentTarget);
              choose(key);
            }}
            // A click without a pointer (an assistive technology's) chooses too.
            onClick={(event) => event.detail === 0 && choose(key)}
            onPointerEnter={(event) => event.pointerType !== "touch" && setHovered(key)}
            onPointerLeave={() => setHovered((was) => (was === key ? null : was))}
            onFocus={() => setFocused({ key, visible: isFocusVisible() })}
            onBlur={() => setFocused((was) => (was?.key === key ? null : was))}
            onKeyDown={(event) => onKeyDown(event, key)}
          >
            {children ? children(key) : key}
          </div>
        ))}
      </div>
    </div>
  );
}
