// The assistant's working part, joined to the page once its chunk has loaded: the sessions'
// sync, document activation, the branch view and follow mode with the pause rule on every
// press, the composer's host, the banners over the viewport and the test hook's handles.
import { extendTestHook } from "../registry/testHook";
import { mainState } from "../store";
import { formSession } from "../form/formSession";
import { formState } from "../form/formStore";
import type { RpcClient } from "../backend";
import {
  closeBranchView,
  installBranchView,
  leaveBranchView,
  toggleBranchView,
  viewBranch,
  viewSessionBranch,
} from "./branchView";
import { handleActivate, useActivationStore } from "./docActivation";
import { installFollow, setActiveDocReader } from "./follow";
import { pressZone, registerFormFocus } from "./followHost";
import { follow } from "./followInstance";
import { sessions } from "./sessions";
import { closeComposer, openComposer, setComposerHost } from "./composer";
import { pageComposerHost } from "./composerHost";
import type { SelItem } from "./composerRules";

export { AssistantOverlays } from "./AssistantOverlays";
export { closeComposer, handleActivate, openComposer };

let stopRuntime: (() => void) | null = null;

/** Joins the assistant's working part to the page, once. */
export function installRuntime(): void {
  if (stopRuntime) return;
  setActiveDocReader(() => mainState().docId);
  // Follow mode edits the form the assistant works on; entering one leaves the previous with its selection.
  registerFormFocus(
    (id) => (id === null ? formSession.exit() : void formSession.enter(id)),
    () => formState().featureId,
  );
  const onPointer = (event: PointerEvent) => follow.press("pointer", pressZone(event.target));
  const onKey = (event: KeyboardEvent) => follow.press("key", pressZone(event.target), event.key);
  if (typeof document !== "undefined") {
    document.addEventListener("pointerdown", onPointer, true);
    document.addEventListener("keydown", onKey, true);
  }
  extendTestHook({
    activationStore: useActivationStore,
    sessions,
    branchView: { viewBranch, viewSessionBranch, toggleBranchView, closeBranchView, leaveBranchView },
    follow,
    // The composer, and the context it captures: the selection as the backend gets it, and a capture of it.
    composer: {
      open: openComposer,
      close: closeComposer,
      items: () => pageComposerHost.items(),
      capture: (fields: Record<string, unknown>) => pageComposerHost.capture(fields),
    },
  });
  setComposerHost(pageComposerHost);
  const stops = [installBranchView(), installFollow(follow)];
  stopRuntime = () => {
    registerFormFocus(null);
    setComposerHost(null);
    if (typeof document !== "undefined") {
      document.removeEventListener("pointerdown", onPointer, true);
      document.removeEventListener("keydown", onKey, true);
    }
    for (const stop of stops) stop();
  };
}

export function uninstallRuntime(): void {
  stopRuntime?.();
  stopRuntime = null;
}

/** The sessions' sync over the session's client; answers its stop. */
export function startSync(client: RpcClient): () => void {
  const sync = sessions.startSessionSync(client);
  return () => sync.stop();
}

/** The panel shows a session's chat (the build agent's, say), its transcript asked for when not loaded. */
export const openSessionChat = (id: string) => sessions.openChat(id);

/** No activation stays offered once the session that asked has stopped. */
export const clearActivation = () => useActivationStore.setState({ current: null });

/** A feature's entry comments on its references among the selection, or on the feature itself. */
export function commentOnFeature(featureId: string): void {
  const mine = pageComposerHost
    .items()
    .filter((i) => i.feature_id === featureId || i.sketch_id === featureId);
  const items: SelItem[] = mine.length
    ? mine
    : [{ kind: "feature", feature_id: featureId, source: "browser" }];
  openComposer({ items });
}
