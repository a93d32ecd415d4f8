// The browser tree, the timeline and the document tabs in headless Chromium,
// used as a person would, against the scripted backend.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import type { Browser } from "playwright-core";
import { FakeBackendServer, HOOK, launchBrowser, openPage, type PageRun, StaticServer } from "./harness";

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
  backend = await FakeBackendServer.start(inject("backendPort"));
});

afterEach(async () => {
  const done = run;
  try {
    done?.expectNoErrors();
  } finally {
    await done?.close();
    await backend?.close();
    run = backend = null;
  }
});

const feature = (id: string, type = "extrude") => ({
  id,
  name: id,
  inputs: { type },
  created_by: { kind: "user", id: "local" },
});

async function open(): Promise<PageRun> {
  run = await openPage(browser, site.url + "/");
  await run.page.setViewportSize({ width: 1600, height: 900 });
  await run.until(`${HOOK}?.mainStore.getState().document != null`, "a document");
  return run;
}

/** Gives the shown document new contents, as an edit in the backend would. */
async function changeDocument(r: PageRun, extra: Record<string, unknown>): Promise<void> {
  const doc = backend!.backend.doc("doc-1");
  doc.document = { ...doc.document, ...extra };
  const revision = backend!.backend.change("doc-1", "test.edit");
  await r.until(`${HOOK}.mainStore.getState().revision === ${revision}`, "revision " + revision);
}

const ops = (name: string) =>
  backend!.backend.calls
    .filter((c) => c.method === "op.apply" && (c.params.op as { op?: string }).op === name)
    .map((c) => c.params.op);

describe("browser tree", () => {
  it('shows the root, expands "Origin" to the three planes, and says "no matches" for "zzz"', async () => {
    const r = await open();
    const tree = r.page.getByRole("navigation", { name: "Browser tree" });
    await tree.getByRole("button", { name: "Untitled (root component)" }).waitFor();
    expect(await tree.getByText("XY plane").count()).toBe(0);
    await tree.getByRole("button", { name: "Origin" }).click();
    for (const plane of ["XY plane", "XZ plane", "YZ plane"])
      await tree.getByText(plane, { exact: true }).waitFor();
    await r.page.keyboard.press("Control+f");
    await r.page.keyboard.type("zzz");
    await tree.getByText("no matches", { exact: true }).waitFor();
    expect(await tree.getByText("XY plane").count()).toBe(0);
  });

  it("renaming a body to blank sends feature.rename_body with name null", async () => {
    const r = await open();
    const markup = "<img src=x onerror=alert(1)>Sketch";
    await changeDocument(r, {
      features: [feature("Extrude1"), { ...feature("S1", "sketch"), name: markup }],
    });
    // Names from the document are text, never markup.
    await r.page.getByRole("button", { name: markup, exact: true }).waitFor();
    expect(await r.page.locator("nav[aria-label='Browser tree'] img").count()).toBe(0);
    await r.page.evaluate(`${HOOK}.mainStore.getState().set({ qovr: { version: 1, bodies: [{ meta: {
      id: "Extrude1/body0", name: "Housing", feature_id: "Extrude1", color: [1, 1, 1, 1], faces: [], edges: [], vertices: [] },
      positions: new Float32Array(0), normals: new Float32Array(0), indices: new Uint32Array(0),
      edgePoints: new Float32Array(0), vertexPoints: new Float32Array(0), hash: "0000000000000000" }] } })`);
    const row = r.page.getByRole("button", { name: "Housing", exact: true });
    await row.click();
    await row.press("F2");
    const field = r.page.getByRole("textbox", { name: "New name for Housing" });
    await field.fill("  ");
    await field.press("Enter");
    await r.until(`${HOOK}.mainStore.getState().renamingBodyId === null`, "the rename field closed");
    await expect
      .poll(() => ops("feature.rename_body"))
      .toEqual([{ op: "feature.rename_body", feature_id: "Extrude1", body: "Extrude1/body0", name: null }]);
  });
});

describe("timeline", () => {
  const five = ["F1", "F2", "F3", "F4", "F5"].map((id) => feature(id));

  it("dragging the third of five features onto the right half of the fifth sends index 4", async () => {
    const r = await open();
    await changeDocument(r, { features: five });
    const timeline = r.page.getByRole("region", { name: "Timeline" });
    const item = (id: string) => timeline.locator(`[data-feature-id="${id}"]`);
    const target = await item("F5").boundingBox();
    await item("F3").dragTo(item("F5"), {
      targetPosition: { x: target!.width * 0.75, y: target!.height / 2 },
    });
    await expect
      .poll(() => ops("feature.reorder"))
      .toMatchObject([{ op: "feature.reorder", feature_id: "F3", index: 4 }]);
  });

  it("End on the rollback marker sends timeline.rollback with index null", async () => {
    const r = await open();
    await changeDocument(r, { features: five, rollback_index: 2 });
    const marker = r.page.getByRole("slider", { name: "Rollback marker" });
    expect(await marker.getAttribute("aria-valuetext")).toBe("after 2 features");
    await marker.focus();
    await marker.press("End");
    await expect
      .poll(() => ops("timeline.rollback"))
      .toMatchObject([{ op: "timeline.rollback", index: null }]);
  });
});

describe("document tabs", () => {
  it('a second document shows the "Documents" tabs; closing a dirty one asks, and Escape keeps it', async () => {
    const r = await open();
    expect(await r.page.getByRole("tablist", { name: "Documents" }).count()).toBe(0);
    await r.page.evaluate(`(async () => {
      const hook = ${HOOK};
      hook.tabs.getState().markDirty("doc-1");
      const created = await hook.session.api.createDoc("Second");
      await hook.tabs.getState().openTab(created.doc_id, created.document);
    })()`);
    const tabs = r.page.getByRole("tablist", { name: "Documents" });
    await tabs.getByRole("tab").nth(1).waitFor();
    expect(await tabs.getByRole("tab").allInnerTexts()).toEqual(["Untitled", "Second"]);
    await tabs.getByRole("button", { name: "Close Untitled" }).click();
    const question = r.page.getByRole("alertdialog", { name: "Save changes to Untitled?" });
    await question.waitFor();
    await r.page.keyboard.press("Escape");
    await question.waitFor({ state: "detached" });
    expect(await tabs.getByRole("tab").count()).toBe(2);
  });
});

describe("in mock mode", () => {
  it("the tree, the timeline's drag reorder and its marker work on the in-page backend", async () => {
    run = await openPage(browser, site.url + "/?mock=1");
    const r = run;
    await r.page.setViewportSize({ width: 1600, height: 900 });
    await r.until(`${HOOK}?.mainStore.getState().document != null`, "a document");
    await r.page.getByRole("button", { name: "Untitled (root component)" }).waitFor();
    // Five sketches made in the backend, and every op the page sends recorded.
    await r.page.evaluate(`(() => {
      const hook = ${HOOK};
      const session = hook.session;
      window.__sent = [];
      const apply = session.apply.bind(session);
      session.apply = (op) => (window.__sent.push(op), apply(op));
      const docId = hook.mainStore.getState().docId;
      for (let i = 0; i < 5; i++)
        session.server.apply(docId, { op: "feature.create", inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } } }, "user:local");
    })()`);
    const timeline = r.page.getByRole("region", { name: "Timeline" });
    const items = timeline.locator("[data-feature-id]");
    await items.nth(4).waitFor();
    const ids = await items.evaluateAll((nodes) => nodes.map((n) => (n as HTMLElement).dataset.featureId));
    const box = await items.nth(4).boundingBox();
    await items.nth(2).dragTo(items.nth(4), { targetPosition: { x: box!.width * 0.75, y: box!.height / 2 } });
    const sent = (name: string) =>
      r.page.evaluate(`window.__sent.filter((op) => op.op === ${JSON.stringify(name)})`) as Promise<
        unknown[]
      >;
    await expect.poll(() => sent("feature.reorder")).toMatchObject([{ feature_id: ids[2], index: 4 }]);
    const marker = r.page.getByRole("slider", { name: "Rollback marker" });
    await marker.focus();
    await marker.press("Home");
    await r.until(`${HOOK}.mainStore.getState().document.rollback_index === 0`, "rolled back to the start");
    await marker.focus();
    await marker.press("End");
    await expect.poll(() => sent("timeline.rollback")).toMatchObject([{ index: 0 }, { index: null }]);
    await r.until(`${HOOK}.mainStore.getState().document.rollback_index == null`, "rolled forward");
    // Mock mode asks for "/demo/mesh", which the test's static server does not have.
    r.expectNoErrors([/status of 404/]);
    r.errors.length = 0;
  });
});
