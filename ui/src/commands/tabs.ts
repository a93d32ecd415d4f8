// Document tabs from the keyboard: next, previous, close.
import { currentSession, mainState, tabsState } from "./context";
import type { Command } from "./types";

function neighbour(step: number): string | null {
  const tabs = tabsState().tabs;
  if (tabs.length < 2) return null;
  const index = tabs.findIndex((t) => t.docId === mainState().docId);
  return tabs[(index + step + tabs.length) % tabs.length].docId;
}

export const TAB_COMMANDS: Command[] = [
  {
    id: "tabs.next",
    label: "Next Tab",
    keys: [{ chord: "Mod+Tab", tier: "always" }],
    enabled: () => tabsState().tabs.length > 1,
    run: () => {
      const docId = neighbour(1);
      return docId && tabsState().switchTab(docId);
    },
  },
  {
    id: "tabs.previous",
    label: "Previous Tab",
    keys: [{ chord: "Mod+Shift+Tab", tier: "always" }],
    enabled: () => tabsState().tabs.length > 1,
    run: () => {
      const docId = neighbour(-1);
      return docId && tabsState().switchTab(docId);
    },
  },
  {
    id: "tabs.close",
    label: "Close Tab",
    keys: [{ chord: "Mod+W", tier: "always" }],
    enabled: () => currentSession() !== null && mainState().docId !== null,
    run: () => {
      const docId = mainState().docId;
      return docId && tabsState().closeTab(docId);
    },
  },
];
