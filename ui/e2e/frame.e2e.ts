// The application frame in headless Chromium: breakpoints, theme, the browser
// sidebar's resize handle, the shortcut dispatcher, the test hook's absence in
// a release build, and screenshots of both themes kept as test artefacts.
import { execFile } from "node:child_process";
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import type { Browser } from "playwright-core";
import {
  backendPort,
  FakeBackendServer,
  HOOK,
  launchBrowser,
  openPage,
  type PageRun,
  StaticServer,
} from "./harness";

const ui = fileURLToPath(new URL("..", import.meta.url));
/** Screenshots are artefacts of the run, kept beside the build and never committed. */
export const ARTIFACTS =
  process.env.TALVO_ARTIFACTS ?? fileURLToPath(new URL("../../build/artifacts/page", import.meta.url));

let browser: Browser;
let site: StaticServer;
let backend: FakeBackendServer | null = null;
let run: PageRun | null = null;

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
  mkdirSync(ARTIFACTS, { recursive: true });
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

beforeEach(async () => {
  backend = await FakeBackendServer.start(backendPort());
  backend.backend.handlers.set("doc.undo", (p, b) => ({
    ok: true,
    revision: b.change(String(p.doc_id), "doc.undo"),
  }));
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

async function open(width = 1400, height = 900): Promise<PageRun> {
  run = await openPage(browser, site.url + "/");
  await run.page.setViewportSize({ width, height });
  await run.until(`${HOOK}?.mainStore.getState().document != null`, "a document");
  return run;
}

const visible = (r: PageRun, selector: string) => r.page.locator(selector).isVisible();
const byRole = (r: PageRun, role: "button" | "tablist" | "separator" | "textbox", name: string) =>
  r.page.getByRole(role, { name, exact: true });

describe("layout by window width", () => {
  it("639 px is a phone: name hidden, browser a drawer, actions in More actions", async () => {
    const r = await open(639, 800);
    expect(await byRole(r, "button", "More actions").isVisible()).toBe(true);
    expect(await byRole(r, "button", "Save").count()).toBe(0);
    expect(await byRole(r, "button", "Untitled").count()).toBe(0);
    expect(await visible(r, "aside[aria-label=Browser]")).toBe(false);
    expect(await visible(r, "[data-testid=status-health]")).toBe(false);
    await byRole(r, "button", "Browser").click();
    expect(await r.page.locator("aside[aria-label=Browser]").getAttribute("data-drawer")).toBe("true");
    // Renaming shows the field even on a phone.
    await r.page.evaluate(`${HOOK}.mainStore.getState().set({ renamingDoc: true })`);
    expect(await byRole(r, "textbox", "Document name").isVisible()).toBe(true);
  });

  it("640 px is a tablet: the name and the actions are back, the browser stays a drawer", async () => {
    const r = await open(640, 800);
    expect(await byRole(r, "button", "More actions").count()).toBe(0);
    expect(await byRole(r, "button", "Save").isVisible()).toBe(true);
    expect(await byRole(r, "button", "Untitled").isVisible()).toBe(true);
    expect(await byRole(r, "button", "Browser").isVisible()).toBe(true);
    expect(await visible(r, "aside[aria-label=Browser]")).toBe(false);
  });

  it("1279 px shows the workspace menu button, 1280 px the tabs", async () => {
    const r = await open(1279, 800);
    expect(await byRole(r, "button", "Workspace: Solid").isVisible()).toBe(true);
    expect(await byRole(r, "tablist", "Workspaces").count()).toBe(0);
    expect(await visible(r, "aside[aria-label=Browser]")).toBe(true);
    await r.page.setViewportSize({ width: 1280, height: 800 });
    await byRole(r, "tablist", "Workspaces").waitFor();
    expect(await byRole(r, "button", "Workspace: Solid").count()).toBe(0);
    await r.page.getByRole("tab", { name: "Assembly" }).click();
    expect(await r.page.evaluate(`${HOOK}.mainStore.getState().workspace`)).toBe("Assembly");
  });
});

describe("workspace tabs", () => {
  it("are a tab list: the chosen one selected and reached by Tab, the arrow keys, Home and End choose", async () => {
    const r = await open();
    const list = byRole(r, "tablist", "Workspaces");
    const tabs = list.getByRole("tab");
    expect(await tabs.allTextContents()).toEqual([
      "Solid",
      "Surface",
      "Form",
      "Sheet Metal",
      "Sketch",
      "Assembly",
      "Routing",
      "Inspect",
      "FEA",
      "Print",
      "Drawing",
    ]);
    expect(await list.getAttribute("aria-orientation")).toBe("horizontal");
    const shown = async () => ({
      workspace: await r.page.evaluate(`${HOOK}.mainStore.getState().workspace`),
      selected: await list.locator("[aria-selected=true]").allTextContents(),
      reached: await list.locator("[tabindex='0']").allTextContents(),
      focused: await r.page.evaluate(`document.activeElement?.textContent`),
      ring: await list.locator("[data-focus-visible]").allTextContents(),
      // The browser's own focus ring follows the keyboard too.
      browserRing: await r.page.evaluate(`document.activeElement?.matches(":focus-visible")`),
    });
    const after = (name: string) => ({
      workspace: name,
      selected: [name],
      reached: [name],
      focused: name,
      ring: [name],
      browserRing: true,
    });
    await tabs.first().focus();
    for (const [key, name] of [
      ["ArrowRight", "Surface"],
      ["ArrowLeft", "Solid"],
      ["ArrowLeft", "Drawing"],
      ["ArrowRight", "Solid"],
      ["End", "Drawing"],
      ["Home", "Solid"],
      ["ArrowDown", "Solid"],
    ]) {
      await r.page.keyboard.press(key);
      await expect.poll(shown).toEqual(after(name));
    }
    // A press chooses the tab and focuses it without the keyboard's ring.
    await r.page.getByRole("tab", { name: "Assembly" }).click();
    await expect.poll(shown).toEqual({ ...after("Assembly"), ring: [], browserRing: false });
    expect(await list.locator("[data-hovered]").allTextContents()).toEqual(["Assembly"]);
    await r.page.screenshot({
      path: ARTIFACTS + "/frame-workspace-tabs.png",
      clip: { x: 0, y: 0, width: 1400, height: 100 },
    });
    // Leaving and coming back with Tab lands on the chosen tab.
    await r.page.keyboard.press("Shift+Tab");
    await r.page.keyboard.press("Tab");
    await expect.poll(shown).toEqual(after("Assembly"));
  });
});

describe("theme", () => {
  it("the theme switch sets the root class and data-theme", async () => {
    const r = await open();
    const root = () =>
      r.page.evaluate(`[document.documentElement.className, document.documentElement.dataset.theme]`);
    expect(await root()).toEqual(["dark", "dark"]);
    await byRole(r, "button", "Switch to light theme").click();
    expect(await root()).toEqual(["light", "light"]);
    await byRole(r, "button", "Switch to dark theme").click();
    expect(await root()).toEqual(["dark", "dark"]);
  });
});

describe("browser sidebar", () => {
  it("dragging Resize browser clamps to 180 … half the window and is remembered", async () => {
    const r = await open(1400, 900);
    const handle = byRole(r, "separator", "Resize browser");
    const width = () =>
      r.page.locator("aside[aria-label=Browser]").evaluate((e) => e.getBoundingClientRect().width);
    expect(await width()).toBe(256);
    const drag = async (toX: number) => {
      const box = (await handle.boundingBox())!;
      await r.page.mouse.move(box.x + box.width / 2, box.y + 200);
      await r.page.mouse.down();
      await r.page.mouse.move(toX, box.y + 200, { steps: 5 });
      await r.page.mouse.up();
    };
    await drag(20);
    expect(await width()).toBe(180);
    await drag(1300);
    expect(await width()).toBe(700);
    await drag(400);
    const kept = await width();
    expect(kept).toBeGreaterThan(380);
    expect(await r.page.evaluate(`localStorage.getItem("kelda.sidebar.width")`)).toBe(String(kept));
    await r.page.reload();
    await r.until(`${HOOK}?.mainStore.getState().document != null`, "a document after reload");
    expect(await width()).toBe(kept);
  });
});

describe("keyboard", () => {
  it('"e" opens the extrude dialog once; again it does nothing while the dialog is open', async () => {
    const r = await open();
    await r.page.locator("main").click({ position: { x: 400, y: 300 } });
    await r.page.keyboard.press("e");
    await r.page.locator("[data-testid=feature-dialog-slot]").waitFor({ state: "attached" });
    const dialog = () => r.page.evaluate(`${HOOK}.mainStore.getState().dialog`);
    expect(await dialog()).toEqual({ kind: "feature", mode: "create", featureType: "extrude" });
    await r.page.evaluate(
      `${HOOK}.mainStore.getState().set({ dialog: { ...${HOOK}.mainStore.getState().dialog, marker: 1 } })`,
    );
    await r.page.keyboard.press("e");
    expect(await dialog()).toMatchObject({ featureType: "extrude", marker: 1 });
    expect(await r.page.locator("[data-testid=feature-dialog-slot]").count()).toBe(1);
  });

  it("Ctrl+Z in the document-name field sends no doc.undo; outside it, it does", async () => {
    const r = await open();
    await byRole(r, "button", "Untitled").click();
    const field = byRole(r, "textbox", "Document name");
    await field.pressSequentially("abc");
    await r.page.keyboard.press("Control+z");
    expect(backend!.backend.count("doc.undo")).toBe(0);
    await r.page.keyboard.press("Escape");
    expect(await field.count()).toBe(0);
    await r.page.locator("main").click({ position: { x: 400, y: 300 } });
    await r.page.keyboard.press("Control+z");
    await r.until(() => true, "a tick");
    await expect.poll(() => backend!.backend.count("doc.undo")).toBe(1);
  });
});

describe("screenshots", () => {
  it("the frame at 1400 × 900 in both themes", async () => {
    const r = await open(1400, 900);
    await r.page.evaluate(`document.fonts.ready`);
    await r.page.screenshot({ path: ARTIFACTS + "/frame-dark.png" });
    await byRole(r, "button", "Switch to light theme").click();
    await r.page.screenshot({ path: ARTIFACTS + "/frame-light.png" });
    await byRole(r, "button", "File").click();
    await r.page.getByRole("menu", { name: "File" }).waitFor();
    await r.page.screenshot({ path: ARTIFACTS + "/frame-file-menu-light.png" });
    await r.page.keyboard.press("Escape");
    await r.page.setViewportSize({ width: 600, height: 800 });
    await byRole(r, "button", "More actions").click();
    await r.page.getByRole("menu", { name: "More actions" }).waitFor();
    await r.page.screenshot({ path: ARTIFACTS + "/frame-phone-light.png" });
  });
});

describe("release build", () => {
  it("has no window.__kelda without ?mock=1", async () => {
    const dir = mkdtempSync(join(tmpdir(), "talvo-release-"));
    await promisify(execFile)(
      "npx",
      ["vite", "build", "--outDir", dir, "--emptyOutDir", "--logLevel", "error"],
      {
        cwd: ui,
        env: {
          ...process.env,
          NODE_ENV: "production",
          VITE_BACKEND_URL: "http://127.0.0.1:" + backendPort(),
          VITE_TEST_HOOK: "",
        },
        timeout: 170_000,
      },
    );
    const release = await StaticServer.start(dir);
    try {
      const context = await browser.newContext();
      const page = await context.newPage();
      await page.goto(release.url + "/");
      // As wide as the harness's own waits for a page: loads are slow on a loaded machine.
      await page.waitForFunction(`document.querySelector("main")?.dataset.connection === "open"`, undefined, {
        timeout: 50_000,
      });
      expect(await page.evaluate(`typeof window.__kelda`)).toBe("undefined");
      await context.close();
    } finally {
      await release.close();
      rmSync(dir, { recursive: true, force: true });
    }
  }, 180_000);
});
