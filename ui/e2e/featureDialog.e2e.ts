// The feature dialog in headless Chromium against the scripted backend: "e"
// opens "Extrude" with its profile field armed, Escape disarms before it
// closes, an expression previews its value, OK with problems shows each at its
// field and sends nothing, and OK creates the feature.
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, inject, it } from "vitest";
import type { Browser, Page } from "playwright-core";
import { join } from "node:path";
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

const SKETCH = {
  id: "s1",
  name: "Sketch 1",
  inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
  created_by: { kind: "user", id: "local" },
};

beforeAll(async () => {
  [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
});

afterAll(async () => {
  await browser?.close();
  await site?.close();
});

beforeEach(async () => {
  backend = await FakeBackendServer.start(backendPort());
  const scripted = backend.backend;
  scripted.capabilities = { recompute: true };
  scripted.addDoc("Part").document.features = [SKETCH];
  scripted.handlers.set("feature.preview", (p) => ({
    revision: scripted.doc(p.doc_id).document.revision,
    sent: false,
    ok: true,
    errors: [],
  }));
  scripted.handlers.set("op.apply", (p) => {
    const doc = scripted.doc(p.doc_id);
    const op = p.op as { op: string; feature_id: string; name?: string; inputs: Record<string, unknown> };
    const features = doc.document.features as unknown[];
    doc.document.features = [
      ...features,
      {
        id: op.feature_id,
        name: op.name ?? "Extrude 1",
        inputs: op.inputs,
        created_by: { kind: "user", id: "local" },
      },
    ];
    return { ok: true, revision: scripted.change(doc.doc_id, op.op), op };
  });
});

afterEach(async () => {
  run?.expectNoErrors();
  await run?.close();
  await backend?.close();
  run = backend = null;
});

const dialog = (page: Page) => page.locator('[data-testid="feature-dialog"]');
const armed = (r: PageRun) => r.page.evaluate(`${HOOK}.inputRegistry.getState().active`);
const distance = (page: Page) => page.locator('[data-path="inputs.extent.distance"]');

async function openExtrude(): Promise<PageRun> {
  const r = run ?? (run = await openPage(browser, site.url + "/"));
  await r.until(`${HOOK}.mainStore.getState().document?.features?.length === 1`, "the document");
  await r.page.locator("body").press("e");
  await dialog(r.page).waitFor();
  return r;
}

describe("the feature dialog", () => {
  it('"e" opens "Extrude" with its first selection field armed; Escape disarms, then closes', async () => {
    const r = await openExtrude();
    expect(await dialog(r.page).getAttribute("aria-label")).toBe("Extrude");
    expect(await armed(r)).toBe("form:inputs.profiles");
    expect(await r.page.locator('.armed[data-input-id="form:inputs.profiles"]').isVisible()).toBe(true);
    expect(await r.page.getByRole("button", { name: "Profiles", exact: true }).textContent()).toBe(
      "Select profile in viewport…",
    );

    await r.page.keyboard.press("Escape");
    await r.until(`${HOOK}.inputRegistry.getState().active === null`, "the input disarmed");
    expect(await dialog(r.page).isVisible()).toBe(true);

    await r.page.keyboard.press("Escape");
    await r.until(`${HOOK}.mainStore.getState().dialog === null`, "the dialog closed");
    expect(await dialog(r.page).count()).toBe(0);
  });

  it("previews an expression's value, keeps OK enabled for an invalid one, and creates the feature", async () => {
    const r = await openExtrude();
    const field = distance(r.page).locator("input");
    const preview = distance(r.page).locator("[data-preview]");
    const ok = r.page.getByRole("button", { name: "OK", exact: true });

    await field.fill("10 mm + 5");
    await r.until(
      `document.querySelector('[data-path="inputs.extent.distance"] [data-preview]')?.textContent === "= 15 mm"`,
      "the preview value",
    );

    await field.fill("10 mm +");
    await field.press("Tab");
    expect(await preview.textContent()).toBe("unexpected end of expression");
    expect(await preview.getAttribute("data-preview")).toBe("bad");
    expect(await ok.isDisabled()).toBe(false);

    await field.fill("10 mm + 5");
    await field.press("Tab");

    await r.page.getByRole("button", { name: "Add sketch to Profiles" }).click();
    await r.page.getByRole("menuitem", { name: "Sketch 1" }).click();
    await r.until(
      `${HOOK}.mainStore.getState().preview.result?.ok === true`,
      "a preview of the valid inputs",
    );
    const previews = backend!.backend.calls.filter((c) => c.method === "feature.preview");
    expect(previews.at(-1)!.params.op).toMatchObject({
      op: "feature.create",
      inputs: {
        profiles: [{ sketch_id: "s1", regions: [] }],
        extent: { kind: "distance", distance: "10 mm + 5" },
      },
    });

    await ok.click();
    await r.until(`${HOOK}.mainStore.getState().dialog === null`, "the dialog closed after OK");
    const applied = backend!.backend.calls.find((c) => c.method === "op.apply")!.params.op as Record<
      string,
      unknown
    >;
    expect(applied).toMatchObject({
      op: "feature.create",
      inputs: { type: "extrude", extent: { kind: "distance", distance: "10 mm + 5" } },
    });
    expect(applied.name).toBeUndefined();
    await r.until(
      `${HOOK}.mainStore.getState().document?.features?.length === 2`,
      "the new feature in the document",
    );
    expect(await r.page.evaluate(`${HOOK}.mainStore.getState().selectedFeatureId`)).toBe(applied.feature_id);
  });

  it("shows each local problem under its field and sends nothing, by OK and by Enter", async () => {
    const r = await openExtrude();
    const field = distance(r.page).locator("input");
    await field.fill("10 mm +");
    await field.press("Tab");
    const profiles = r.page.locator('[data-path="inputs.profiles"] [role="alert"]');
    const distanceAlert = distance(r.page).locator('[role="alert"]');
    for (const press of [
      () => r.page.getByRole("button", { name: "OK", exact: true }).click(),
      () => field.press("Enter"),
    ]) {
      await press();
      await profiles.waitFor();
      expect(await profiles.textContent()).toBe("select at least one");
      expect(await distanceAlert.textContent()).toBe("unexpected end of expression");
      // Said once at the field: the alert takes the place of the preview line.
      expect(await distance(r.page).getByText("unexpected end of expression").count()).toBe(1);
      await r.page.screenshot({ path: join(ARTIFACTS, "feature-dialog-problems.png") });
      // A change empties the dialog's own list; the next press finds the problems again.
      await field.fill("10 mm + ");
      await field.press("Tab");
      await profiles.waitFor({ state: "detached" });
      await field.fill("10 mm +");
      await field.press("Tab");
    }
    expect(backend!.backend.count("op.apply")).toBe(0);
    expect(backend!.backend.count("feature.preview")).toBe(0);
    expect(await r.page.evaluate(`${HOOK}.mainStore.getState().dialog?.kind`)).toBe("feature");
  });
});
