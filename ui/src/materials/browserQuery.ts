/** What the browser's list is narrowed by; its own store, so a keystroke redraws only the list. */
import { create } from "zustand";
import type { ListPick, PropertyFilter, ScopeChoice } from "./search";

export interface BrowserQuery {
  scope: ScopeChoice;
  pick: ListPick;
  search: string;
  filters: PropertyFilter[];
  /** Category keys shown open. */
  expanded: ReadonlySet<string>;
}

export const initialQuery = (): BrowserQuery => ({
  scope: "all",
  pick: { kind: "all" },
  search: "",
  filters: [],
  expanded: new Set(),
});

export const useBrowserQuery = create<BrowserQuery>()(() => initialQuery());

export const setQuery = (change: Partial<BrowserQuery>) => useBrowserQuery.setState(change);
export const queryState = () => useBrowserQuery.getState();
