// The recovery offer, a running file operation, an upload, Settings and About in headless Chromium.
import { createHash } from "node:crypto";
import { afterAll, afterEach, beforeAll, describe, expect, inject, it } from "vitest";
import type { Browser } from "playwright-core";
import {
  ARTIFACTS,
  backendPort,
  FakeBackendServer,
  HOOK,
  launchBrowser,
  openPage,
  type PageRun,
  StaticServer,
} from "./harness";

let browser: Browser;
let site: StaticServer;
let backend: FakeBackendServer | null = null;
let run: PageRun | null = null;

/** A page without a backend cannot connect; the browser logs each refused attempt. */
const REFUSED = [/ERR_CONNECTION_REFUSED/, /WebSocket connection .* failed/];

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

afterEach(async () => {
  const done = run;
  const withBackend = backend !== null;
  try {
    done?.expectNoErrors(withBackend ? [] : REFUSED);
  } finally {
    await done?.close();
    await backend?.close();
    run = backend = null;
  }
});

async function openWithBackend(): Promise<PageRun> {
  backend = await FakeBackendServer.start(backendPort());
  run = await openPage(browser, site.url + "/");
  await run.until(`${HOOK}?.mainStore.getState().document != null`, "a document");
  return run;
}

describe("recovery offer", () => {
  it("cannot be dismissed with Escape; an answer closes it", async () => {
    const r = await openWithBackend();
    await r.page.evaluate(`${HOOK}.recovery.setState({
      offer: {
        records: [
          { doc_id: "gone-1", file_path: "/home/u/bracket.talvo", title: "bracket.talvo", since: 1 },
          { doc_id: "gone-2", file_path: null, title: "", since: 2 },
        ],
        heldBack: [],
        reopen: async () => true,
      },
    })`);
    const dialog = r.page.getByTestId("recovery-dialog");
    await dialog.waitFor();
    expect(await dialog.getByRole("heading").textContent()).toBe("Recover 2 unsaved documents?");
    expect(await dialog.textContent()).toContain("never saved");
    await r.page.keyboard.press("Escape");
    await r.page.mouse.click(5, 5);
    expect(await dialog.isVisible()).toBe(true);
    await dialog.getByRole("button", { name: "Discard changes" }).click();
    await dialog.waitFor({ state: "detached" });
    expect(await r.page.evaluate(`${HOOK}.recovery.getState().offer`)).toBeNull();
  });
});

describe("a running file operation", () => {
  it("shows its label with a spinner called Working and disables the File menu", async () => {
    const r = await openWithBackend();
    await r.page.evaluate(`${HOOK}.exchange.setState({ busy: "Opening bracket.talvo" })`);
    await r.page.getByRole("progressbar", { name: "Working" }).waitFor();
    expect(await r.page.locator("header").textContent()).toContain("Opening bracket.talvo…");
    await r.page.getByRole("button", { name: "File", exact: true }).click();
    const menu = r.page.getByRole("menu", { name: "File" });
    await menu.waitFor();
    const states = await menu
      .getByRole("menuitem")
      .evaluateAll((items) => items.map((i) => [i.textContent, i.getAttribute("aria-disabled")]));
    expect(states.length).toBeGreaterThan(0);
    expect(states.filter(([, disabled]) => disabled !== "true")).toEqual([]);
    await r.page.keyboard.press("Escape");
    await r.page.evaluate(`${HOOK}.exchange.setState({ busy: null })`);
    await r.page.getByRole("progressbar", { name: "Working" }).waitFor({ state: "detached" });
  });
});

describe("an upload", () => {
  it("Mesh to B-rep sends the picked file in chunks, shows how far it has come, then opens the feature", async () => {
    const r = await openWithBackend();
    const chunk = 4 * 1024 * 1024;
    const bytes = Buffer.alloc(3 * chunk, "facet normal 0 0 1 outer loop vertex 1 2 3 endloop endfacet ");
    const sent: { offset: number; size: unknown; sha256: unknown }[] = [];
    // The second chunk is answered once the page has been seen showing a third done.
    let release = () => {};
    const held = new Promise<void>((resolve) => (release = resolve));
    backend!.backend.handlers.set("exchange.upload_blob", async (p) => {
      sent.push({ offset: Number(p.offset), size: p.size, sha256: p.sha256 });
      if (p.offset === chunk) await held;
      return p.final ? { done: true, sha256: String(p.sha256) } : { done: false, upload_id: "u1" };
    });
    const chooser = r.page.waitForEvent("filechooser");
    await r.page.evaluate(`${HOOK}.runCommand("import.meshToBrep")`);
    await (await chooser).setFiles({ name: "scan.stl", mimeType: "model/stl", buffer: bytes });
    const progress = r.page.getByTestId("file-progress");
    await progress.waitFor();
    expect(await progress.textContent()).toBe("33 %");
    expect(await r.page.locator("header").textContent()).toContain("Uploading scan.stl…33 %");
    await r.page.getByRole("progressbar", { name: "Working" }).waitFor();
    await r.page.screenshot({ path: ARTIFACTS + "/upload-progress.png" });
    release();
    await r.until(
      `${HOOK}.mainStore.getState().dialog?.featureType === "mesh_to_brep"`,
      "the feature dialog",
    );
    await progress.waitFor({ state: "detached" });
    // The page's digest (worked out in its worker) is the file's, and every chunk declares its size.
    const sha256 = createHash("sha256").update(bytes).digest("hex");
    expect(sent).toEqual([0, 1, 2].map((n) => ({ offset: n * chunk, size: bytes.length, sha256 })));
    expect(await r.page.evaluate(`${HOOK}.mainStore.getState().dialog.inputs.file`)).toEqual({
      sha256,
      filename: "scan.stl",
      size: bytes.length,
    });
  });
});

describe("Settings", () => {
  it("on SwiftShader shows the performance preset as this computer's default", async () => {
    const r = await openWithBackend();
    await r.page.evaluate(`${HOOK}.runCommand("view.settings")`);
    const graphics = r.page.getByTestId("graphics-settings");
    await graphics.waitFor();
    expect(await graphics.getAttribute("data-preset")).toBe("performance");
    expect(await r.page.locator("[data-setting=preset]").textContent()).toContain(
      "The default of this computer (software rendering detected).",
    );
    const inPlace = r.page.getByRole("switch", { name: "Save documents in place" });
    expect(await inPlace.isDisabled()).toBe(true);
    expect(await r.page.getByTestId("autosave-settings").textContent()).toContain("Only in the desktop app.");
    await r.page.screenshot({ path: ARTIFACTS + "/settings-dialog.png" });
    await r.page.getByRole("button", { name: "Close", exact: true }).click();
    await r.page.getByTestId("settings-dialog").waitFor({ state: "detached" });
  });
});

describe("About", () => {
  it("without a backend says it is not reachable", async () => {
    const r = (run = await openPage(browser, site.url + "/", `${HOOK}?.about != null`));
    await r.page.evaluate(`${HOOK}.runCommand("help.about")`);
    const dialog = r.page.getByTestId("about-dialog");
    await dialog.waitFor();
    await r.until(
      `document.querySelector("[data-testid=about-dialog]")?.textContent.includes("Backend not reachable: ")`,
      "the not-reachable banner",
    );
    expect(await r.page.getByTestId("about-version").textContent()).toBe("…");
    await dialog.getByRole("button", { name: "Check for updates" }).click();
    expect(await r.page.getByTestId("about-update").textContent()).toBe(
      "Updates are handled by the desktop app.",
    );
    await r.page.screenshot({ path: ARTIFACTS + "/about-dialog.png" });
    await dialog.getByRole("button", { name: "Close", exact: true }).click();
    await dialog.waitFor({ state: "detached" });
  });
});
