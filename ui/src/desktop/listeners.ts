// The shell's "backend-status" and "open-files" events. Both listeners are
// asked for at once, before anything else of the start-up is awaited, so an
// event raised while the page waits for the backend's port is not lost.

import { backendStatusAction, isDesktop, listenShellEvent, type StatusEvent } from "./bridge";

export interface ListenerDeps {
  backendUrl(): string | null;
  toast(kind: "info" | "error", text: string): void;
  reload(): void;
  openFiles(paths: unknown): void;
}

export function installShellListeners(deps: ListenerDeps): () => void {
  if (!isDesktop()) return () => {};
  const subscriptions = [
    listenShellEvent<StatusEvent>("backend-status", (event) => {
      const action = backendStatusAction(event, deps.backendUrl());
      if (action.kind === "reload") deps.reload();
      else if (action.kind === "toast") deps.toast(action.toast, action.text);
    }),
    listenShellEvent<unknown>("open-files", (paths) => deps.openFiles(paths)),
  ].map((listening) =>
    listening.catch((error) => {
      console.warn("shell event listener", error);
      return null;
    }),
  );
  return () => {
    for (const listening of subscriptions) void listening.then((unlisten) => unlisten?.().catch(() => {}));
  };
}
