import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser } from "playwright-core";
import { HOOK, launchBrowser, openPage, type PageRun, StaticServer, tabState } from "./harness";

// Mock mode needs no backend: the page runs its own MockServer.
let browser: Browser;
let site: StaticServer;
let run: PageRun | null = null;

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

afterEach(async () => {
  await run?.close();
  run = null;
});

describe("the page in mock mode", () => {
  it("opens one tab Untitled and shows an op applied from the test", async () => {
    run = await openPage(browser, site.url + "/?mock=1");
    await run.until(`${HOOK}.tabs.getState().tabs.length === 1`, "a tab");
    const { titles, shown } = await tabState(run.page);
    expect(titles).toEqual(["Untitled"]);
    expect(await run.page.evaluate(`${HOOK}.session.server.docIds()`)).toEqual([shown]);

    await run.page.evaluate(`(() => {
      const hook = ${HOOK};
      hook.session.server.apply(hook.mainStore.getState().docId, {
        op: "param.create",
        name: "width",
        expression: "40 mm",
      }, "user:local");
    })()`);
    await run.until(
      `${HOOK}.mainStore.getState().document?.parameters?.some((p) => p.name === "width")`,
      "the new parameter in the document",
    );
    expect(await run.page.evaluate(`${HOOK}.mainStore.getState().mock`)).toBe(true);
    run.expectNoErrors();
  });
});
