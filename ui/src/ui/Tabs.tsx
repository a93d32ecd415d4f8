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
import { TAB_CLASS, TAB_LIST_CLASS, TABS_CLASS } from "./tabClasses";

export function Tabs({ className, ...props }: TabsProps & { className?: string }) {
  return <AriaTabs {...props} className={cx(TABS_CLASS, className)} />;
}

export function TabList<T extends object>({ className, ...props }: TabListProps<T> & { className?: string }) {
  return <AriaTabList {...props} className={cx(...TAB_LIST_CLASS, className)} />;
}

export function Tab({ className, ...props }: TabProps & { className?: string }) {
  return <AriaTab {...props} className={cx(...TAB_CLASS, className)} />;
}

export function TabPanel({ className, ...props }: TabPanelProps & { className?: string }) {
  return <AriaTabPanel {...props} className={cx("outline-none", className)} />;
}
