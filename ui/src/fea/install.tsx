// Plugs the simulation setup into the page: the study browser, the markers
// with their callouts and legend, the study dialog over the viewport, the
// solver back-ends dialog, the active study's rule, the test
// hook's handles, and what each connection resets.

import { autoSaveBusy, resultsOpener, studyLinkOpener, studyLinkView } from "../registry/ports";
import { commandsChanged } from "../registry/commands";
import { extendTestHook } from "../registry/testHook";
import { fillSlot, joinSlot } from "../registry/slots";
import { registerSessionService, heldNotifications } from "../session";
import { useMainStore } from "../store";
import { registerTools } from "../ribbon/toolRecords";
import { activeJobRunning, feaTools } from "./feaCommands";
import { feaState, forgetSolversOff, initialFeaState, isRunning, useFeaStore } from "./feaStore";
import { storedStudies } from "./study";
import { StudyLink } from "./StudyLink";
import { useMarkerStore } from "./markerStore";
import { ExtractClient } from "./extract/extractClient";
import { feaRuntime, setPageExtractClient } from "./runtimeChunk";
import { useFlowDisplay, useResultView } from "./results/viewStore";
import { installTopology } from "./topology/install";
import { chunk, fromChunk, lazyAction, lazyComponent, lazyFeed, lazyOverlay, LoadingBody } from "../ui/lazy";
import { watchFields } from "../base/watchFields";

// The panels and feeds work through the simulation's working part: it comes first.
const panels = chunk("the simulation workspace", () =>
  feaRuntime
    .load()
    .then(() => import("./panels"))
    .then((m) => {
      m.mountResultSummaries();
      m.mountTopologyResult();
      return m;
    }),
);
const StudyBrowser = lazyComponent(
  fromChunk(panels, (m) => m.StudyBrowser),
  { placeholder: (_props, { failure }) => <LoadingBody what={panels.what} failure={failure} /> },
);
function useInResults(): boolean {
  const workspace = useMainStore((s) => s.workspace);
  const view = useFeaStore((s) => s.view);
  return workspace === "FEA" && view === "results";
}
const MarkerOverlay = lazyOverlay(
  fromChunk(panels, (m) => m.MarkerOverlay),
  () => useMarkerStore((s) => s.markers.length > 0),
  { card: false },
);
const StudyDialogHost = lazyOverlay(
  fromChunk(panels, (m) => m.StudyDialogHost),
  () => useFeaStore((s) => s.dialog?.kind === "study"),
);
const EditDialogHost = lazyOverlay(
  fromChunk(panels, (m) => m.EditDialogHost),
  () => useFeaStore((s) => s.dialog !== null && s.dialog.kind !== "study" && s.dialog.kind !== "solvers"),
);
const RunPanelHost = lazyOverlay(
  fromChunk(panels, (m) => m.RunPanelHost),
  () => useFeaStore((s) => s.runPanel),
);
const ResultsPanelHost = lazyOverlay(
  fromChunk(panels, (m) => m.ResultsPanelHost),
  useInResults,
);
const ResultsOverlay = lazyOverlay(
  fromChunk(panels, (m) => m.ResultsOverlay),
  useInResults,
  { card: false },
);
function useInMesh(): boolean {
  const workspace = useMainStore((s) => s.workspace);
  const view = useFeaStore((s) => s.view);
  return workspace === "FEA" && view === "mesh";
}
const TopologyRegionsHost = lazyOverlay(
  fromChunk(panels, (m) => m.TopologyRegionsHost),
  useInMesh,
);
const SolversDialogHost = lazyOverlay(
  fromChunk(panels, (m) => m.SolversDialogHost),
  () => useFeaStore((s) => s.dialog?.kind === "solvers"),
);

const feeds = chunk("the simulation workspace", () =>
  feaRuntime.load().then(() => import("./workspaceFeeds")),
);

const refreshStatus = lazyAction(feaRuntime, (m) => m.refreshStatus);
const openStudyLink = lazyAction(feaRuntime, (m) => m.openStudyLink);
const openStudyResults = lazyAction(feaRuntime, (m) => m.openStudyResults);

/** The jobs the store holds are the shown document's: one of them queued or running holds its auto-save back. */
const jobsRunning = (docId: string) =>
  docId === useMainStore.getState().docId && Object.values(feaState().jobs).some(isRunning);

/** The back-end list belongs to the backend, not to a document: it stays across documents. */
function resetForDocument(): void {
  const { solvers, solversLoading, solversError, solversOff } = feaState();
  feaState().set({ ...initialFeaState(), solvers, solversLoading, solversError, solversOff });
}

/** When the active study is gone the first study becomes active (its status asked); with none, none is. */
function keepActiveStudy(): void {
  const studies = storedStudies(useMainStore.getState().document);
  const active = feaState().studyId;
  if (active !== null && studies.some((s) => s.id === active)) return;
  const first = typeof studies[0]?.id === "string" ? (studies[0].id as string) : null;
  if (first === active) return;
  feaState().set({ studyId: first, selectedLoad: null });
  if (first !== null) void refreshStatus(first);
}

/**
 * The FEA tools' enabled rules and toggles read the active study, the view and
 * whether the study's job runs; events change the jobs ten times a second, so
 * only a change of what the rules read redraws the tools.
 */
function followToolRules(): () => void {
  let running = activeJobRunning();
  return useFeaStore.subscribe((state, before) => {
    const nowRunning = activeJobRunning();
    if (state.studyId !== before.studyId || state.view !== before.view || nowRunning !== running) {
      running = nowRunning;
      commandsChanged();
    }
  });
}

/** The notifications the job feed listens on. */
const JOB_NOTIFICATIONS = ["fea.event", "fea.jobs_moved", "doc.changed", "recompute.done"];

export function installFea(): () => void {
  // One extraction worker's client for the page: the results view asks it, a finished job primes it.
  const client = new ExtractClient();
  // The study links' handles join the hook with the simulation's working part.
  extendTestHook({
    feaStore: useFeaStore,
    feaResults: { view: useResultView, flow: useFlowDisplay, extract: client },
  });
  installTopology();
  setPageExtractClient(client);
  const stops = [
    () => setPageExtractClient(null),
    registerTools("FEA", feaTools()),
    // The workspace's feeds would draw nothing before it is first shown.
    lazyFeed(feeds, {
      wanted: () => useMainStore.getState().workspace === "FEA",
      subscribe: (listener) => useMainStore.subscribe(listener),
      start: (m) => m.startWorkspaceFeeds(client),
    }),
    fillSlot("studyBrowser", StudyBrowser),
    joinSlot("viewportOverlays", MarkerOverlay),
    joinSlot("viewportOverlays", StudyDialogHost),
    joinSlot("viewportOverlays", EditDialogHost),
    joinSlot("viewportOverlays", RunPanelHost),
    joinSlot("viewportOverlays", ResultsPanelHost),
    joinSlot("viewportOverlays", ResultsOverlay),
    joinSlot("viewportOverlays", TopologyRegionsHost),
    // Study and results links in reports, notes and messages open here.
    studyLinkOpener.fill((link) => void openStudyLink(link)),
    resultsOpener.fill((studyId, field) => void openStudyResults(studyId, field)),
    autoSaveBusy.join(jobsRunning),
    // Notes and the assistant's messages draw study links with the simulation's own control.
    studyLinkView.fill(StudyLink),
    joinSlot("dialogs", SolversDialogHost),
    watchFields(useMainStore, ["docId", "document"], (state, before) => {
      if (state.docId !== before.docId) resetForDocument();
      keepActiveStudy();
      commandsChanged();
    }),
    followToolRules(),
    // Another connection may reach another backend: it is asked for its back-ends again. Job
    // notifications count while the session lasts.
    // The job feed comes with the working part; notifications that arrive meanwhile wait for it.
    registerSessionService("feaJobs", (session) => {
      forgetSolversOff();
      const held = heldNotifications(session.client, JOB_NOTIFICATIONS);
      const stops = [
        session.client.onOpen((reconnected) => reconnected && forgetSolversOff()),
        held.stop,
        lazyFeed(feaRuntime, {
          wanted: () => true,
          subscribe: () => () => {},
          start: (m) => held.release((source) => m.startJobFeed(source)),
        }),
      ];
      return () => stops.forEach((stop) => stop());
    }),
  ];
  return () => stops.forEach((stop) => stop());
}
