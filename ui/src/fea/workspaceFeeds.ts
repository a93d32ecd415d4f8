// What keeps the simulation workspace's drawing in step with the page: the results and mesh
// views, the live design of a topology run, the markers of the setup, the level set and the
// drawing over a result. Each draws nothing outside the workspace, so they load and start
// when it is first shown (install.tsx) and run from then on.

import { feaState, useFeaStore } from "./feaStore";
import { startMarkerFeed } from "./markerFeed";
import type { ExtractClient } from "./extract/extractClient";
import { startResultsFeed, viewedJob } from "./results/resultsFeed";
import { startLevelSetRules } from "./summary/levelSetRules";
import { startOverlayFeed } from "./summary/overlayFeed";
import { startLiveDesign } from "./topology/liveDesign";
import { watchFields } from "../base/watchFields";

/**
 * The design shown belongs to one topology result: leaving the results (or
 * showing another job) hides it and gives the deformation back its automatic
 * scale, which showing the design had switched off.
 */
function followDesignShown(): () => void {
  return watchFields(useFeaStore, ["view", (s) => viewedJob(s)?.job_id], (state, before) => {
    if (typeof state.design !== "number") return;
    const left = state.view !== "results" && before.view === "results";
    const other = viewedJob(state)?.job_id !== viewedJob(before)?.job_id;
    if (left || other) feaState().set({ design: null, deform: "auto" });
  });
}

/** Starts the feeds; the returned function stops them and clears what they drew. */
export function startWorkspaceFeeds(client: ExtractClient): () => void {
  const results = startResultsFeed(client);
  const stops = [
    () => results.stop(),
    startLiveDesign(client),
    followDesignShown(),
    startMarkerFeed(),
    startLevelSetRules(),
    startOverlayFeed(),
  ];
  return () => stops.forEach((stop) => stop());
}
