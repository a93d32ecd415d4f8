// The simulation's working part (./runtime.ts) as one chunk. The page's one extraction client is
// given to it as it loads; the workspace's panels and feeds load after it.
import { extendTestHook } from "../registry/testHook";
import { chunk } from "../ui/lazy";
import type { ExtractPrimer } from "./loadResult";

let extract: ExtractPrimer | null = null;

/** The page's extraction client, primed by finished jobs once the working part has come. */
export function setPageExtractClient(client: ExtractPrimer | null): void {
  extract = client;
  feaRuntime.current()?.setExtractClient(client);
}

export const feaRuntime = chunk("the simulation workspace", () =>
  import("./runtime").then((module) => {
    module.setExtractClient(extract);
    extendTestHook({ feaLinks: { open: module.openStudyLink, resolve: module.resolveLink } });
    return module;
  }),
);
