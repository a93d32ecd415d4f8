// The Versions and Change sets panels' store, and the sync's notice that versions changed:
// apart from the backend calls, which load with the panels.
import { create } from "zustand";
import { isRecord } from "../base/json";
import type { Conflict, VersionInfo } from "../schema";
import { mainState } from "../store";
import { addSyncHooks } from "../assistant/syncHooks";
import type { Choice, HistoryEntry, QueueItem } from "./versionRules";

export interface MergeState {
  branch: string;
  target: string;
  conflicts: Conflict[];
  choices: Record<string, Choice>;
  loading: boolean;
  busy: boolean;
  error: string | null;
}

export interface Keyed<T> {
  value: T | null;
  loading: boolean;
  error: string | null;
  /** The head revision the answer was asked for. */
  revision: number;
  /** The backend lacks the method. */
  missing?: boolean;
}

export interface VersionsState {
  versions: VersionInfo[];
  history: HistoryEntry[];
  loading: boolean;
  error: string | null;
  merge: MergeState | null;
  queue: QueueItem[];
  queueSupported: boolean;
  /** By document id + "\n" + branch. */
  params: Record<string, Keyed<unknown>>;
  pictures: Record<string, Keyed<string>>;
  /** The branch whose accept or reject runs. */
  deciding: string | null;
}

export const initialVersionsState = (): VersionsState => ({
  versions: [],
  history: [],
  loading: false,
  error: null,
  merge: null,
  queue: [],
  queueSupported: true,
  params: {},
  pictures: {},
  deciding: null,
});

export const useVersionsStore = create<VersionsState>()(() => initialVersionsState());

/** Joins the panels to the sync: "versions.changed" for the shown document. */
export function installVersionsSync(reload: () => void): () => void {
  return addSyncHooks({
    start: (c) =>
      c.on("versions.changed", (params) => {
        if (isRecord(params) && params.doc_id === mainState().docId) reload();
      }),
  });
}
