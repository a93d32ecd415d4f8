// Plugs the topology optimisation's runs into the simulation workspace: the
// live design fed by the extraction worker, what leaving the results restores,
// and the test hook's stores. Its panels come with the workspace's chunk.

import { extendTestHook } from "../../registry/testHook";
import { feaState, useFeaStore } from "../feaStore";
import { viewedJob } from "../results/resultsFeed";
import { startLiveDesign, useLiveDesign, type LiveClient } from "./liveDesign";
import { useTopologyStore } from "./topologyApi";

/**
 * The design shown belongs to one topology result: leaving the results (or
 * showing another job) hides it and gives the deformation back its automatic
 * scale, which showing the design had switched off.
 */
function followDesignShown(): () => void {
  return useFeaStore.subscribe((state, before) => {
    if (typeof state.design !== "number") return;
    const left = state.view !== "results" && before.view === "results";
    const other = viewedJob(state)?.job_id !== viewedJob(before)?.job_id;
    if (left || other) feaState().set({ design: null, deform: "auto" });
  });
}

export function installTopology(client: LiveClient): () => void {
  extendTestHook({ topologyStore: useTopologyStore, liveDesign: useLiveDesign });
  const stops = [startLiveDesign(client), followDesignShown()];
  return () => stops.forEach((stop) => stop());
}
