// Plugs the topology optimisation's runs into the simulation workspace: the test hook's
// stores. The live design and what leaving the results restores start with the workspace's
// feeds (../workspaceFeeds.ts); its panels come with the workspace's chunk.

import { extendTestHook } from "../../registry/testHook";
import { useLiveDesign } from "./liveDesignStore";
import { useTopologyStore } from "./topologyStore";

export function installTopology(): void {
  extendTestHook({ topologyStore: useTopologyStore, liveDesign: useLiveDesign });
}
