// What the branch view, follow mode and the version history add to the assistant's sync: apart
// from the sync itself so that a part can join it before the sync's module has loaded.
import type { RpcClient } from "../backend";
import type { SessionRecord } from "./sessionRules";

/** Hooks the branch view, follow mode and the version history give the sync; set by their modules. */
export interface SyncHooks {
  onStatus?(before: SessionRecord | undefined, after: SessionRecord): void;
  onDocumentChanged?(): void;
  onReconnect?(): void;
  start?(client: RpcClient): () => void;
}

const hooks: SyncHooks[] = [];

export function addSyncHooks(h: SyncHooks): () => void {
  hooks.push(h);
  return () => {
    const i = hooks.indexOf(h);
    if (i >= 0) hooks.splice(i, 1);
  };
}

/** The hooks in the order they joined. */
export const syncHooks = (): readonly SyncHooks[] => hooks;
