// The assistant joins the page: its commands, the panel and the composer's overlay, the
// session services that start the sync and document activation, and the test hook's stores.
// What they run (the sync, the branch view, follow mode, the composer) is the assistant's own
// chunk, loaded as the session starts its services and joined to the page as it comes.
import { isUserBusy } from "../registry/userBusy";
import { fillSlot, joinSlot } from "../registry/slots";
import { assistantOpener } from "../registry/ports";
import { frameState, useFrameStore } from "../store";
import { extendTestHook } from "../registry/testHook";
import { registerSessionService } from "../session";
import { useAssistantStore } from "./assistantStore";
import { implement, registerCommands } from "../registry/commands";
import { featureMenuTarget } from "../browser/featureMenu";
import { COMMENT_COMMANDS } from "./commentCommands";
import { useComposerStore } from "./composerStore";
import { PANEL_TEXTS } from "./panelTexts";
import { useSelectionStore } from "../selection";
import {
  chunk,
  fromChunk,
  lazyAction,
  lazyComponent,
  lazyFeed,
  lazyOverlay,
  lazySidePanel,
} from "../ui/lazy";
import { assistantRuntime } from "./runtimeChunk";
import { watchFields } from "../base/watchFields";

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
// The composer's button stands beside any selection; the composer loads with the first one,
// after the assistant's part that gives it the page.
const CommentOverlay = lazyOverlay(
  fromChunk(
    chunk("the comment composer", () => assistantRuntime.load().then(() => import("./CommentComposer"))),
    (m) => m.CommentOverlay,
  ),
  () => {
    const open = useComposerStore((s) => s.open);
    const picked = useSelectionStore((s) => s.selection.length > 0);
    return open || picked;
  },
  { card: false },
);
// The banners have nothing to show before the assistant's part has come: drawn once it has.
const AssistantOverlays = lazyComponent(
  fromChunk(assistantRuntime, (m) => m.AssistantOverlays),
  { useWanted: () => false },
);

const commentOn = lazyAction(assistantRuntime, (m) => m.commentOnFeature);
const activate = lazyAction(assistantRuntime, (m) => m.handleActivate);
const openChat = lazyAction(assistantRuntime, (m) => m.openSessionChat);

let installed = false;

export function installAssistant(): () => void {
  if (installed) return () => {};
  installed = true;
  assistantRuntime.current()?.installRuntime();
  extendTestHook({ assistantStore: useAssistantStore, composerStore: useComposerStore });
  registerCommands(COMMENT_COMMANDS);
  const stops = [
    registerSessionService("assistant", (session) =>
      lazyFeed(assistantRuntime, {
        wanted: () => true,
        subscribe: () => () => {},
        start: (runtime) => runtime.startSync(session.client),
      }),
    ),
    // Asked while the assistant's part loads, the document is shown once it came.
    registerSessionService("docActivate", (session) => {
      const off = session.client.on("doc.activate", (params) => void activate(params, () => isUserBusy()));
      return () => {
        off();
        assistantRuntime.current()?.clearActivation();
      };
    }),
    joinSlot("viewportOverlays", AssistantOverlays),
    joinSlot("viewportOverlays", CommentOverlay),
    implement("featureMenu.comment", () => {
      const feature = featureMenuTarget();
      if (feature) void commentOn(feature.id);
    }),
    fillSlot("panel.assistant", AssistantPanel),
    // Other parts (the solver back-ends dialog's build agent) open the panel on a session's chat.
    assistantOpener.fill((id) => void openChat(id)),
    // The sessions module opens the board or a chat by its store; the frame shows the panel.
    watchFields(useAssistantStore, ["open"], (state) => {
      if (state.open && !useFrameStore.getState().panels.assistant) frameState().togglePanel("assistant");
    }),
  ];
  return () => {
    installed = false;
    assistantRuntime.current()?.uninstallRuntime();
    for (const stop of stops) stop();
  };
}
