// The tabs' look, shared by the library's tabs (Tabs.tsx) and the plain tab row (TabRow.tsx):
// both draw the same classes and mark their state with the same data attributes.

export const TABS_CLASS = "flex data-[orientation=horizontal]:flex-col data-[orientation=vertical]:flex-row";

export const TAB_LIST_CLASS = [
  "flex data-[orientation=horizontal]:flex-row data-[orientation=horizontal]:gap-1",
  "data-[orientation=vertical]:flex-col",
];

export const TAB_CLASS = [
  "zorvi-nav relative flex cursor-default items-center gap-1.5 px-2.5 py-1.5 text-fg-muted outline-none",
  "data-[hovered]:text-fg data-[selected]:text-fg data-[disabled]:opacity-45",
  "data-[focus-visible]:rounded-mark data-[focus-visible]:outline-2 data-[focus-visible]:outline-focus",
  // The selected tab is marked by a line in the signal colour under it (or at its start edge).
  "after:absolute after:bg-signal after:opacity-0 data-[selected]:after:opacity-100",
  "after:inset-x-2 after:bottom-0 after:h-0.5",
];
