import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import type { Browser } from "playwright-core";
import {
  backendPort,
  connectionIs,
  FakeBackendServer,
  HOOK,
  launchBrowser,
  openPage,
  type PageRun,
  StaticServer,
  tabState,
} from "./harness";

// A failed or refused socket is logged by Chromium itself; these tests cause them on purpose.
const SOCKET_NOISE = [/WebSocket connection to .* failed/];

let browser: Browser;
let site: StaticServer;
let backend: FakeBackendServer | null = null;
let run: PageRun | null = null;

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

beforeEach(async () => {
  backend = await FakeBackendServer.start(backendPort());
});

afterEach(async () => {
  await run?.close();
  await backend?.close();
  run = backend = null;
});

describe("the page's session", () => {
  it("loads without a console error and opens one tab Untitled", async () => {
    run = await openPage(browser, site.url + "/");
    await run.until(`${HOOK}.tabs.getState().tabs.length === 1`, "a tab");
    expect(await tabState(run.page)).toMatchObject({ titles: ["Untitled"], shown: "doc-1" });
    run.expectNoErrors();
  });

  it("opens a second tab and switches between the two", async () => {
    run = await openPage(browser, site.url + "/");
    await run.until(`${HOOK}.tabs.getState().tabs.length === 1`, "a tab");
    await run.page.evaluate(`(async () => {
      const hook = ${HOOK};
      hook.tabs.getState().markEdited("doc-1");
      const created = await hook.session.api.createDoc("Second");
      await hook.tabs.getState().openTab(created.doc_id, created.document);
    })()`);
    expect(await tabState(run.page)).toMatchObject({ titles: ["Untitled", "Second"], shown: "doc-2" });
    await run.page.evaluate(`${HOOK}.tabs.getState().switchTab("doc-1")`);
    await run.until(`${HOOK}.mainStore.getState().docId === "doc-1"`, "the first tab shown");
    expect(await tabState(run.page)).toMatchObject({ titles: ["Untitled", "Second"], shown: "doc-1" });
    expect(new URL(run.page.url()).searchParams.get("doc")).toBe("doc-1");
    run.expectNoErrors();
  });

  it("starts while the backend's health has not answered, which the status bar shows as pending", async () => {
    // The page's health request never settles; everything else reaches the backend.
    const heldHealth = `(() => {
      const fetch = window.fetch;
      window.fetch = (input, init) =>
        String(input instanceof Request ? input.url : input).endsWith("/health") ? new Promise(() => {}) : fetch(input, init);
    })()`;
    run = await openPage(browser, site.url + "/", connectionIs("open"), heldHealth);
    await run.until(`${HOOK}.tabs.getState().tabs.length === 1`, "a tab");
    expect(await tabState(run.page)).toMatchObject({ titles: ["Untitled"] });
    expect(await run.page.evaluate(`${HOOK}.mainStore.getState().health.status`)).toBe("pending");
    expect(await run.page.getByTestId("status-health").textContent()).toBe("Backend: connecting…");
    run.expectNoErrors();
  });

  it("runs its start-up again when the connection went during it", async () => {
    let drops = 1;
    const list = backend!.backend.handlers.get("doc.list")!;
    backend!.backend.handlers.set("doc.list", (params, b) => {
      if (drops-- > 0) {
        b.dropAll("backend restarting");
        return new Promise(() => {});
      }
      return list(params, b);
    });
    run = await openPage(browser, site.url + "/");
    await run.until(`${HOOK}.tabs.getState().tabs.length === 1`, "a tab after the second start-up");
    expect(await tabState(run.page)).toMatchObject({ titles: ["Untitled"] });
    expect(backend!.backend.count("session.hello")).toBe(2);
    run.expectNoErrors(SOCKET_NOISE);
  });

  it("comes back after a lost connection and a new backend", async () => {
    run = await openPage(browser, site.url + "/");
    await run.until(`${HOOK}.tabs.getState().tabs.length === 1`, "a tab");
    await backend!.close();
    await run.until(connectionIs("reconnecting"), "reconnecting");
    backend = await FakeBackendServer.start(backendPort());
    backend.backend.addDoc("Untitled");
    await run.until(connectionIs("open"), "open again");
    await run.until(`${HOOK}.mainStore.getState().revision === 0`, "the document re-read");
    await expect.poll(() => backend!.backend.count("doc.get")).toBeGreaterThan(0);
    expect(backend.backend.calls.map((c) => c.method)).toContain("doc.subscribe");
    run.expectNoErrors(SOCKET_NOISE);
  });
});
