// The assistant's state in the page: the active document's sessions, the
// transcripts opened, the provider status and settings, and the branch view
// and follow state. The key itself is never held here, only its hint.

import { create } from "zustand";
import { pageStorage } from "../base/storage";
import type { QovrMesh } from "../mesh/qovr";
import type { Document } from "../schema";
import type { DiffBase, ViewPoint } from "./followRules";
import type { AssistantSettings, ProviderStatus, SessionRecord } from "./sessionRules";

export type { ProviderStatus };
import type { Transcript } from "./transcript";

export const SHOW_THINKING_KEY = "kelda.sessions.showThinking";
export const FOLLOW_NEW_KEY = "kelda.sessions.followNew";
/** The new-session draft's attachments sit under this key of `pending`. */
export const DRAFT_KEY = "__draft__";

export interface DiffState {
  mesh: QovrMesh | null;
  result: unknown;
  revision: number;
  loading: boolean;
  error: string | null;
}

export interface BranchViewState {
  sessionId: string | null;
  branch: string;
  qovr: QovrMesh | null;
  revision: number;
  error: string | null;
  diff: DiffState | null;
  at: ViewPoint | null;
  base: DiffBase | null;
  label: string | null;
  doc: Document | null;
}

export interface FollowState {
  sessionId: string;
  branch: string;
  paused: boolean;
  activity: string | null;
}

export interface AssistantState {
  sessions: Record<string, SessionRecord>;
  transcripts: Record<string, Transcript>;
  supported: boolean | null;
  provider: ProviderStatus | null;
  providerStatus: Record<string, ProviderStatus>;
  settings: AssistantSettings | null;
  open: boolean;
  view: "board" | "chat" | "settings";
  activeId: string | null;
  composer: Record<string, unknown> | null;
  drafts: Record<string, string>;
  attach: Record<string, boolean>;
  pending: Record<string, unknown[]>;
  branchView: BranchViewState | null;
  follow: FollowState | null;
  followNew: boolean;
  images: Record<string, string>;
  osNotify: boolean;
  showThinking: boolean;
}

export interface AssistantActions {
  set(update: Partial<AssistantState> | ((s: AssistantStore) => Partial<AssistantState>)): void;
  setShowThinking(on: boolean): void;
  setFollowNew(on: boolean): void;
}

export type AssistantStore = AssistantState & AssistantActions;

function readFlag(key: string, onUnlessZero: boolean): boolean {
  let value: string | null;
  try {
    value = pageStorage()?.getItem(key) ?? null;
  } catch {
    value = null;
  }
  return onUnlessZero ? value !== "0" : value === "1";
}

function writeFlag(key: string, on: boolean): void {
  try {
    pageStorage()?.setItem(key, on ? "1" : "0");
  } catch {
    // Settings that cannot be stored hold for this run.
  }
}

export const initialAssistantState = (): AssistantState => ({
  sessions: {},
  transcripts: {},
  supported: null,
  provider: null,
  providerStatus: {},
  settings: null,
  open: false,
  view: "board",
  activeId: null,
  composer: null,
  drafts: {},
  attach: {},
  pending: {},
  branchView: null,
  follow: null,
  followNew: readFlag(FOLLOW_NEW_KEY, false),
  images: {},
  osNotify: false,
  showThinking: readFlag(SHOW_THINKING_KEY, true),
});

export const useAssistantStore = create<AssistantStore>()((set) => ({
  ...initialAssistantState(),
  set: (update) => set(update),
  setShowThinking: (on) => {
    writeFlag(SHOW_THINKING_KEY, on);
    set({ showThinking: on });
  },
  setFollowNew: (on) => {
    writeFlag(FOLLOW_NEW_KEY, on);
    set({ followNew: on });
  },
}));

export const assistantState = () => useAssistantStore.getState();

export function resetAssistantStore(): void {
  useAssistantStore.setState(initialAssistantState());
}
