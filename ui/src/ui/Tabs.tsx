import {
  Tab as AriaTab,
  TabList as AriaTabList,
  TabPanel as AriaTabPanel,
  Tabs as AriaTabs,
  type TabListProps,
  type TabPanelProps,
  type TabProps,
  type TabsProps,
} from "react-aria-components";
import { cx } from "./cx";

export function Tabs({ className, ...props }: TabsProps & { className?: string }) {
  return (
    <AriaTabs
      {...props}
      className={cx(
        "flex data-[orientation=horizontal]:flex-col data-[orientation=vertical]:flex-row",
        className,
      )}
    />
  );
}

export function TabList<T extends object>({ className, ...props }: TabListProps<T> & { className?: string }) {
  return (
    <AriaTabList
      {...props}
      className={cx(
        "flex data-[orientation=horizontal]:flex-row data-[orientation=horizontal]:gap-1",
        "data-[orientation=vertical]:flex-col",
        className,
      )}
    />
  );
}

export function Tab({ className, ...props }: TabProps & { className?: string }) {
  return (
    <AriaTab
      {...props}
      className={cx(
        "zorvi-nav relative flex cursor-default items-center gap-1.5 px-2.5 py-1.5 text-fg-muted outline-none",
        "data-[hovered]:text-fg data-[selected]:text-fg data-[disabled]:opacity-45",
        "data-[focus-visible]:rounded-mark data-[focus-visible]:outline-2 data-[focus-visible]:outline-focus",
        // The selected tab is marked by a line in the signal colour under it (or at its start edge).
        "after:absolute after:bg-signal after:opacity-0 data-[selected]:after:opacity-100",
        "after:inset-x-2 after:bottom-0 after:h-0.5",
        className,
      )}
    />
  );
}

export function TabPanel({ className, ...props }: TabPanelProps & { className?: string }) {
  return <AriaTabPanel {...props} className={cx("outline-none", className)} />;
}
