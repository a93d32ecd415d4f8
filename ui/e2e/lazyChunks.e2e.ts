// Workspaces load on first use: the page starts without the simulation workspace's chunks, shows
// the study browser and starts the workspace's feeds once the FEA workspace is chosen, and a panel whose chunk fails to load shows
// its frame with the failure and a toast rather than a blank space.
import { describe, expect, it } from "vitest";
import { HOOK, pageSuite } from "./harness";

const OPTIMISE_CHUNK = /\/assets\/OptimisePanel-[^/]*\.js$/;
// Mock mode asks for "/demo/mesh", which the test's static server does not have; the refused
// chunk is logged as a failed load.
const suite = pageSuite([/status of 404/, /net::ERR_FAILED/, /OptimisePanel/]);

describe("chunks loaded on first use", () => {
  it("fetches the simulation workspace only once it is chosen", async () => {
    const r = await suite.openMockDocument();
    const scripts: string[] = [];
    r.page.on("request", (request) => {
      if (request.resourceType() === "script") scripts.push(request.url());
    });
    const before = await r.page.evaluate(() =>
      performance.getEntriesByType("resource").map((entry) => entry.name),
    );
    expect(before.filter((name) => /\/assets\/(StudyBrowser|panels-|workspaceFeeds-)/.test(name))).toEqual(
      [],
    );
    await r.page.evaluate(`${HOOK}.mainStore.getState().setWorkspace("FEA")`);
    await expect
      .poll(() => r.page.getByText("No study yet", { exact: false }).count(), { timeout: 60_000 })
      .toBeGreaterThan(0);
    expect(scripts.some((url) => /\/assets\/panels-/.test(url))).toBe(true);
    expect(scripts.some((url) => /\/assets\/workspaceFeeds-/.test(url))).toBe(true);
  });

  it("shows the panel's frame with the failure and a toast when its chunk does not load", async () => {
    const r = await suite.openMockDocument();
    await r.page.route(OPTIMISE_CHUNK, (route) => route.abort());
    await r.page.evaluate(`${HOOK}.frame.getState().togglePanel("optimisation")`);
    const panel = r.page.getByRole("complementary", { name: "Optimise" });
    await expect
      .poll(() => panel.getByText("Could not load the Optimise panel", { exact: false }).count(), {
        timeout: 60_000,
      })
      .toBe(1);
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.startsWith("Could not load the Optimise panel: "))`,
      "the failure's toast",
    );
  });
});
