// The comment composer's store, apart from what the composer does: the commands' enabled rules
// and the overlay's trigger read it before the composer itself has loaded.
import { create } from "zustand";
import type { Destination, SelItem } from "./composerRules";

export interface ComposerState {
  open: boolean;
  /** A fixed selection, or null for the current one. */
  items: SelItem[] | null;
  mode: "comment" | "values";
  text: string;
  dest: Destination;
  targetSession: string | null;
  targetAgent: string | null;
  screenshot: boolean;
  wide: boolean;
  /** Value text by row id. */
  edits: Record<string, string>;
  /** The captured context, once it arrived for the current key. */
  bundle: unknown;
  bundleKey: string | null;
  busy: boolean;
  /** The external agents as last polled. */
  agents: unknown[];
}

export const initialComposerState = (): ComposerState => ({
  open: false,
  items: null,
  mode: "comment",
  text: "",
  dest: "new",
  targetSession: null,
  targetAgent: null,
  screenshot: true,
  wide: false,
  edits: {},
  bundle: null,
  bundleKey: null,
  busy: false,
  agents: [],
});

export const useComposerStore = create<ComposerState>()(() => initialComposerState());

export const composerState = () => useComposerStore.getState();
