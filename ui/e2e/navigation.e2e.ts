// The browser tree, the timeline and the document tabs in headless Chromium, in
// mock mode (the page's own backend), used as a person would: each test starts
// from File > New.
import type { Browser } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { ARTIFACTS, hasDocument, HOOK, launchBrowser, openPage, type PageRun, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

/** Opens the page in mock mode and records every op it sends. */
async function open(): Promise<PageRun> {
  const run = await suite.openMockDocument({ width: 1600, height: 900 });
  await run.page.evaluate(`(() => {
    const session = ${HOOK}.session;
    window.__sent = [];
    const apply = session.apply.bind(session);
    session.apply = (op) => (window.__sent.push(op), apply(op));
  })()`);
  return run;
}

/** File > New, as a person would; resolves once the new document is shown. */
async function fileNew(r: PageRun): Promise<string> {
  const before = (await r.page.evaluate(`${HOOK}.mainStore.getState().docId`)) as string;
  await r.page.getByRole("button", { name: "File", exact: true }).click();
  await r.page.getByRole("menu", { name: "File" }).getByRole("menuitem", { name: "New" }).click();
  await r.until(
    `${HOOK}.mainStore.getState().docId !== ${JSON.stringify(before)} && ${HOOK}.mainStore.getState().document != null`,
    "the new document",
  );
  return (await r.page.evaluate(`${HOOK}.mainStore.getState().docId`)) as string;
}

/** Makes features in the backend, as an edit from elsewhere would. */
async function addSketches(r: PageRun, count: number): Promise<void> {
  await r.page.evaluate(`(() => {
    const hook = ${HOOK};
    const docId = hook.mainStore.getState().docId;
    for (let i = 0; i < ${count}; i++)
      hook.session.server.apply(docId, { op: "feature.create", inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } } }, "user:local");
  })()`);
  await r.until(
    `(${HOOK}.mainStore.getState().document.features ?? []).length >= ${count}`,
    count + " features",
  );
}

const sent = (r: PageRun, name: string) =>
  r.page.evaluate(`window.__sent.filter((op) => op.op === ${JSON.stringify(name)})`) as Promise<unknown[]>;

describe("browser tree", () => {
  it('shows the root, expands "Origin" to the three planes, and says "no matches" for "zzz"', async () => {
    const r = await open();
    await fileNew(r);
    const tree = r.page.getByRole("navigation", { name: "Browser" });
    await tree.getByRole("button", { name: "Untitled (root component)" }).waitFor();
    expect(await tree.getByText("XY plane").count()).toBe(0);
    await tree.getByRole("button", { name: "Origin" }).click();
    for (const plane of ["XY plane", "XZ plane", "YZ plane"])
      await tree.getByText(plane, { exact: true }).waitFor();
    await r.page.keyboard.press("Control+f");
    await r.page.keyboard.type("zzz");
    await tree.getByText("no matches", { exact: true }).waitFor();
    expect(await tree.getByText("XY plane").count()).toBe(0);

    // Ctrl+F again, from elsewhere: the filter's whole text is selected, so typing replaces it.
    const filter = tree.getByRole("searchbox");
    await filter.evaluate((input: HTMLInputElement) => input.blur());
    await r.page.keyboard.press("Control+f");
    expect(
      await filter.evaluate((input: HTMLInputElement) => [
        input === document.activeElement,
        input.selectionStart,
        input.selectionEnd,
      ]),
    ).toEqual([true, 0, 3]);
    await r.page.keyboard.type("YZ");
    expect(await filter.inputValue()).toBe("YZ");
  });

  it("renaming a body to blank sends feature.rename_body with name null; names are text", async () => {
    const r = await open();
    await fileNew(r);
    await addSketches(r, 1);
    const markup = "<img src=x onerror=alert(1)>Sketch";
    const sketch = (await r.page.evaluate(`${HOOK}.mainStore.getState().document.features[0].id`)) as string;
    await r.page.evaluate(`${HOOK}.session.server.apply(${HOOK}.mainStore.getState().docId,
      { op: "feature.rename", feature_id: ${JSON.stringify(sketch)}, name: ${JSON.stringify(markup)} }, "user:local")`);
    const tree = r.page.getByRole("navigation", { name: "Browser" });
    // Names from the document are text, never markup.
    await tree.getByRole("button", { name: markup, exact: true }).waitFor();
    expect(await tree.locator("img").count()).toBe(0);
    // A body the sketch made, as the mesh stream would show it.
    await r.page.evaluate(`${HOOK}.mainStore.getState().set({ qovr: { version: 1, bodies: [{ meta: {
      id: "${sketch}/body0", name: "Housing", feature_id: "${sketch}", color: [1, 1, 1, 1], faces: [], edges: [], vertices: [] },
      positions: new Float32Array(0), normals: new Float32Array(0), indices: new Uint32Array(0),
      edgePoints: new Float32Array(0), vertexPoints: new Float32Array(0), hash: "0000000000000000" }] } })`);
    const row = tree.getByRole("button", { name: "Housing", exact: true });
    await row.click();
    await row.press("F2");
    const field = r.page.getByRole("textbox", { name: "New name for Housing" });
    await field.fill("  ");
    await field.press("Enter");
    await expect
      .poll(() => sent(r, "feature.rename_body"))
      .toEqual([{ op: "feature.rename_body", feature_id: sketch, body: sketch + "/body0", name: null }]);
  });

  it("right-clicking the root opens its component menu", async () => {
    const r = await open();
    await fileNew(r);
    await r.page.getByRole("button", { name: "Untitled (root component)" }).click({ button: "right" });
    const menu = r.page.getByRole("menu", { name: "Untitled component actions" });
    await menu.getByRole("menuitem", { name: "Rename Document" }).waitFor();
    expect(await menu.getByRole("menuitem", { name: "Delete" }).count()).toBe(0);
    await menu.getByRole("menuitem", { name: "Insert Component…" }).click();
    // Outside the shell the page's own chooser asks for the file.
    await r.page.getByRole("dialog", { name: "Insert Component", exact: true }).waitFor();
  });
});

describe("timeline", () => {
  it("dragging the third of five features onto the right half of the fifth sends index 4", async () => {
    const r = await open();
    await fileNew(r);
    await addSketches(r, 5);
    const items = r.page.getByRole("region", { name: "Timeline" }).locator("[data-feature-id]");
    await items.nth(4).waitFor();
    const ids = await items.evaluateAll((nodes) => nodes.map((n) => (n as HTMLElement).dataset.featureId));
    const box = await items.nth(4).boundingBox();
    await items.nth(2).dragTo(items.nth(4), { targetPosition: { x: box!.width * 0.75, y: box!.height / 2 } });
    await expect.poll(() => sent(r, "feature.reorder")).toMatchObject([{ feature_id: ids[2], index: 4 }]);
  });

  it("End on the rollback marker sends timeline.rollback with index null", async () => {
    const r = await open();
    await fileNew(r);
    await addSketches(r, 5);
    const marker = r.page.getByRole("slider", { name: "Rollback marker" });
    await marker.focus();
    await marker.press("Home");
    await r.until(`${HOOK}.mainStore.getState().document.rollback_index === 0`, "rolled back to the start");
    expect(await marker.getAttribute("aria-valuetext")).toBe("after 0 features");
    await marker.focus();
    await marker.press("End");
    await expect.poll(() => sent(r, "timeline.rollback")).toMatchObject([{ index: 0 }, { index: null }]);
    await r.until(`${HOOK}.mainStore.getState().document.rollback_index == null`, "rolled forward");
    expect(await marker.getAttribute("aria-valuetext")).toBe("end of timeline");
  });
});

describe("document tabs", () => {
  it('File > New shows the "Documents" tabs; closing a dirty one asks, and Escape keeps it', async () => {
    const r = await open();
    // An edit makes the first document dirty, so it stays beside the new one.
    await addSketches(r, 1);
    expect(await r.page.getByRole("tablist", { name: "Documents" }).count()).toBe(0);
    await fileNew(r);
    const tabs = r.page.getByRole("tablist", { name: "Documents" });
    await tabs.getByRole("tab").nth(1).waitFor();
    expect(await tabs.getByRole("tab").allInnerTexts()).toEqual(["Untitled", "Untitled"]);
    const dirty = tabs.getByRole("tab").first();
    await dirty.getByRole("img", { name: "unsaved changes" }).waitFor();
    await dirty.getByRole("button", { name: "Close Untitled" }).click();
    const question = r.page.getByRole("alertdialog", { name: "Save changes to Untitled?" });
    await question.waitFor();
    await r.page.keyboard.press("Escape");
    await question.waitFor({ state: "detached" });
    expect(await tabs.getByRole("tab").count()).toBe(2);
  });
});

describe("document tab strip", () => {
  // Playwright hides Chromium's scroll bars; these tests look at one.
  let browser: Browser | undefined;
  beforeAll(async () => {
    browser = await launchBrowser({ scrollBars: true });
  });
  afterAll(async () => {
    await browser?.close();
  });

  it("keeps the tab labels clear of its scroll bar when more documents are open than it shows", async () => {
    const r = suite.keep(await openPage(browser!, suite.url + "/?mock=1", hasDocument));
    await r.page.setViewportSize({ width: 1600, height: 900 });
    await r.page.evaluate(`(async () => {
      const hook = ${HOOK};
      for (let i = 1; i <= 14; i++) {
        const created = await hook.session.api.createDoc("Bracket, revision " + i);
        await hook.tabs.getState().openTab(created.doc_id, created.document);
      }
    })()`);
    const strip = r.page.getByRole("tablist", { name: "Documents" });
    // The first, empty document gave its place to the first of them.
    await r.until(
      `document.querySelectorAll('[role="tablist"][aria-label="Documents"] [role="tab"]').length === 14`,
      "fourteen tabs",
    );
    // Scrolled as a person would, with the wheel over the strip.
    const box = (await strip.boundingBox())!;
    await r.page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await r.page.mouse.wheel(600, 0);
    await r.until(
      `document.querySelector('[role="tablist"][aria-label="Documents"]').scrollLeft > 0`,
      "the strip scrolled",
    );
    // Below its client area (and above its bottom border) the strip keeps a band as high as the
    // page's thin scroll bar, for the bar alone: every tab, its label and the shown tab's mark,
    // stands above it.
    const seen = (await strip.evaluate((element) => {
      const rect = element.getBoundingClientRect();
      const clientBottom = rect.top + element.clientTop + element.clientHeight;
      const tabs = [...element.querySelectorAll('[role="tab"]')].map((tab) => tab.getBoundingClientRect());
      return {
        scrolls: element.scrollWidth > element.clientWidth,
        bar: parseFloat(getComputedStyle(element).getPropertyValue("--q-scroll-size")),
        band: rect.bottom - parseFloat(getComputedStyle(element).borderBottomWidth) - clientBottom,
        below: tabs.filter((tab) => tab.bottom > clientBottom + 0.5).length,
      };
    })) as { scrolls: boolean; bar: number; band: number; below: number };
    expect(seen.scrolls).toBe(true);
    expect(seen.bar).toBeGreaterThan(0);
    expect(seen.band).toBeGreaterThanOrEqual(seen.bar);
    expect(seen.below).toBe(0);
    await r.page.screenshot({
      path: ARTIFACTS + "/document-tabs-scrolled.png",
      clip: { x: box.x, y: box.y - 8, width: box.width, height: box.height + 16 },
    });
  });
});
