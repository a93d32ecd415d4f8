// Versions and change sets join the page: their side panels, the merge
// dialog, and the loads their panels need while open (versions on the
// document's changes and "versions.changed"; the review queue on branch and
// session changes and every 15 s).
import { fillSlot, joinSlot } from "../registry/slots";
import { extendTestHook } from "../registry/testHook";
import { useFrameStore, useMainStore, frameState, mainState } from "../store";
import { useAssistantStore } from "../assistant/assistantStore";
import { chunk, fromChunk, lazyAction, lazyOverlay, lazySidePanel } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// The panels and the merge dialog: one chunk, loaded when one is first opened.
const panels = chunk("the version history", () => import("./panels"));
const VersionsPanel = lazySidePanel(
  fromChunk(panels, (m) => m.VersionsPanel),
  {
    id: "versions",
    label: { command: "panel.versions" },
    onClose: () => frameState().togglePanel("versions"),
  },
);
const ChangeSetsPanel = lazySidePanel(
  fromChunk(panels, (m) => m.ChangeSetsPanel),
  {
    id: "changesets",
    label: { command: "panel.review" },
    onClose: () => mainState().closeReview(),
  },
);
const MergeDialog = lazyOverlay(
  fromChunk(panels, (m) => m.MergeDialog),
  () => useVersionsStore((s) => s.merge !== null),
);
import { initialVersionsState, installVersionsSync, useVersionsStore } from "./versionsStore";

// The panels' backend calls load with the panels; a load asked for meanwhile runs once they came.
const loadVersions = lazyAction(panels, (m) => m.loadVersions);
const loadQueue = lazyAction(panels, (m) => m.loadQueue);

export const QUEUE_REFRESH_MS = 15_000;

const branchesKey = (s: ReturnType<typeof useMainStore.getState>) =>
  s.branches.map((b) => b.name + ":" + b.status + ":" + b.head_rev).join(",");
const statusKey = (s: ReturnType<typeof useAssistantStore.getState>) =>
  Object.values(s.sessions)
    .map((x) => x.id + ":" + String(x.status))
    .join(",");

let installed = false;

export function installVersions(): () => void {
  if (installed) return () => {};
  installed = true;
  extendTestHook({ versionsStore: useVersionsStore });
  let timer: ReturnType<typeof setInterval> | null = null;
  const versionsOpen = () => useFrameStore.getState().panels.versions;
  const reviewOpen = () => useMainStore.getState().reviewOpen;
  const queueTimer = (on: boolean) => {
    if (timer !== null) clearInterval(timer);
    timer = on ? setInterval(() => void loadQueue(), QUEUE_REFRESH_MS) : null;
  };
  const stops = [
    fillSlot("panel.versions", VersionsPanel),
    fillSlot("panel.changeSets", ChangeSetsPanel),
    joinSlot("dialogs", MergeDialog),
    installVersionsSync(() => versionsOpen() && void loadVersions()),
    watchFields(useFrameStore, [(s) => s.panels.versions], (state) => {
      if (state.panels.versions) void loadVersions();
    }),
    watchFields(useMainStore, ["docId", "revision", "reviewOpen", "branches"], (state, before) => {
      if (state.docId !== before.docId) {
        const { queueSupported, queue } = useVersionsStore.getState();
        useVersionsStore.setState({ ...initialVersionsState(), queueSupported, queue });
      }
      if (versionsOpen() && (state.docId !== before.docId || state.revision !== before.revision))
        void loadVersions();
      if (state.reviewOpen !== before.reviewOpen) {
        queueTimer(state.reviewOpen);
        if (state.reviewOpen) void loadQueue();
      } else if (state.reviewOpen && branchesKey(state) !== branchesKey(before)) void loadQueue();
    }),
    watchFields(useAssistantStore, ["sessions"], (state, before) => {
      if (reviewOpen() && statusKey(state) !== statusKey(before)) void loadQueue();
    }),
  ];
  return () => {
    installed = false;
    queueTimer(false);
    for (const stop of stops) stop();
  };
}
