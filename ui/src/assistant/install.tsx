// The assistant joins the page: the sync and document activation as session
// services, the branch view and follow mode, the pause rule on every press,
// the banners over the viewport, and the test hook's handles.
import { isUserBusy } from "../registry/userBusy";
import { fillSlot, joinSlot } from "../registry/slots";
import { frameState, useFrameStore } from "../store/frameStore";
import { extendTestHook } from "../registry/testHook";
import { registerSessionService } from "../session/services";
import { mainState } from "../store/mainStore";
import { useAssistantStore } from "./assistantStore";
import { AssistantOverlays } from "./AssistantOverlays";
import {
  closeBranchView,
  installBranchView,
  leaveBranchView,
  toggleBranchView,
  viewBranch,
  viewSessionBranch,
} from "./branchView";
import { startDocActivation, useActivationStore } from "./docActivation";
import { installFollow, setActiveDocReader } from "./follow";
import { pressZone, registerFormFocus } from "./followHost";
import { formSession } from "../form/formSession";
import { formState } from "../form/formStore";
import { follow } from "./followInstance";
import { sessions } from "./sessions";
import { implement, registerCommands } from "../registry/commands";
import { featureMenuTarget } from "../browser/featureMenu";
import { COMMENT_COMMANDS } from "./commentCommands";
import { closeComposer, openComposer, setComposerHost, useComposerStore } from "./composer";
import { pageComposerHost } from "./composerHost";
import type { SelItem } from "./composerRules";
import { PANEL_TEXTS } from "./panelTexts";
import { useSelectionStore } from "../selection/selectionStore";
import { chunk, fromChunk, lazyOverlay, lazySidePanel } from "../ui/lazy";

const AssistantPanel = lazySidePanel(
  fromChunk(
    chunk("the assistant", () => import("./AssistantPanel")),
    (m) => m.AssistantPanel,
  ),
  {
    id: "assistant",
    label: PANEL_TEXTS.label,
    closeLabel: PANEL_TEXTS.close,
    onClose: () => frameState().togglePanel("assistant"),
  },
);
// The composer's button stands beside any selection; the composer loads with the first one.
const CommentOverlay = lazyOverlay(
  fromChunk(
    chunk("the comment composer", () => import("./CommentComposer")),
    (m) => m.CommentOverlay,
  ),
  () => {
    const open = useComposerStore((s) => s.open);
    const picked = useSelectionStore((s) => s.selection.length > 0);
    return open || picked;
  },
  { card: false },
);

/** A feature's entry comments on its references among the selection, or on the feature itself. */
function commentOnFeature(): void {
  const feature = featureMenuTarget();
  if (!feature) return;
  const mine = pageComposerHost
    .items()
    .filter((i) => i.feature_id === feature.id || i.sketch_id === feature.id);
  const items: SelItem[] = mine.length
    ? mine
    : [{ kind: "feature", feature_id: feature.id, source: "browser" }];
  openComposer({ items });
}

let installed = false;

export function installAssistant(): () => void {
  if (installed) return () => {};
  installed = true;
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
    assistantStore: useAssistantStore,
    activationStore: useActivationStore,
    sessions,
    branchView: { viewBranch, viewSessionBranch, toggleBranchView, closeBranchView, leaveBranchView },
    follow,
    composerStore: useComposerStore,
    // The composer, and the context it captures: the selection as the backend gets it, and a capture of it.
    composer: {
      open: openComposer,
      close: closeComposer,
      items: () => pageComposerHost.items(),
      capture: (fields: Record<string, unknown>) => pageComposerHost.capture(fields),
    },
  });
  registerCommands(COMMENT_COMMANDS);
  setComposerHost(pageComposerHost);
  const stops = [
    installBranchView(),
    installFollow(follow),
    registerSessionService("assistant", (session) => {
      const sync = sessions.startSessionSync(session.client);
      return () => sync.stop();
    }),
    registerSessionService("docActivate", (session) =>
      startDocActivation(session.client, () => isUserBusy()),
    ),
    joinSlot("viewportOverlays", AssistantOverlays),
    joinSlot("viewportOverlays", CommentOverlay),
    implement("featureMenu.comment", commentOnFeature),
    fillSlot("panel.assistant", AssistantPanel),
    // The sessions module opens the board or a chat by its store; the frame shows the panel.
    useAssistantStore.subscribe((state, before) => {
      if (state.open && !before.open && !useFrameStore.getState().panels.assistant)
        frameState().togglePanel("assistant");
    }),
  ];
  return () => {
    installed = false;
    registerFormFocus(null);
    setComposerHost(null);
    if (typeof document !== "undefined") {
      document.removeEventListener("pointerdown", onPointer, true);
      document.removeEventListener("keydown", onKey, true);
    }
    for (const stop of stops) stop();
  };
}
