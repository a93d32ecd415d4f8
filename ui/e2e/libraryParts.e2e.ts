// Sheet metal's flat pattern, standard parts, plug-ins and canvas images in mock
// mode, where the mock offers none of their backend methods: what a person sees
// is the empty state, the refusals in place, and nothing insertable.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have;
// the refused methods are logged by the places that show them.
const suite = pageSuite([/status of 404/, /not found/]);

const ready = `${HOOK}?.tabs.getState().tabs.length === 1`;

describe("library parts in mock mode", () => {
  it("Flat Pattern says there is no sheet-metal body yet", async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.getByRole("tab", { name: "Sheet Metal" }).click();
    const toggle = run.page.getByRole("button", { name: "Flat Pattern", exact: true });
    await toggle.click();
    const panel = run.page.getByTestId("flat-pattern");
    await panel.getByText("No sheet-metal body yet: start with a Sheet Face or a Contour Flange.").waitFor();
    expect(await toggle.getAttribute("aria-pressed")).toBe("true");
    await run.page.screenshot({ path: ARTIFACTS + "/flat-pattern-empty.png" });
    await toggle.click();
    await panel.waitFor({ state: "detached" });
  });

  it("Standard Parts shows the query, the failed search and a disabled Insert", async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.evaluate(`${HOOK}.runCommand("tool.standard_parts")`);
    const dialog = run.page.getByTestId("standard-parts");
    await dialog.waitFor();
    expect(await dialog.getByLabel("Search parts").inputValue()).toBe("M6 cap screw");
    await dialog.getByRole("alert").filter({ hasText: "library.search" }).waitFor();
    expect(await dialog.getByRole("button", { name: "Insert" }).isDisabled()).toBe(true);
    await run.page.screenshot({ path: ARTIFACTS + "/standard-parts-mock.png" });
  });

  it("Plugins shows the failed listing and the install form with its warning", async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.evaluate(`${HOOK}.runCommand("tool.plugins")`);
    const panel = run.page.getByRole("complementary", { name: "Plugins", exact: true });
    await panel.getByRole("alert").filter({ hasText: "plugin.list" }).waitFor();
    const form = panel.getByRole("form", { name: "Install plugin" });
    await form.getByText("A plugin is Python code that runs on this server").waitFor();
    expect(await form.getByLabel("Plugin file name").inputValue()).toBe("plugin.py");
    expect(await form.getByRole("button", { name: "Install" }).isDisabled()).toBe(true);
    await run.page.screenshot({ path: ARTIFACTS + "/plugins-mock.png" });
  });

  it("Canvas asks for an image before OK, decodes a PNG and shows the refused upload", async () => {
    const run = await suite.open("/?mock=1", ready);
    await run.page.evaluate(
      `${HOOK}.mainStore.getState().openDialog({ kind: "feature", mode: "create", featureType: "canvas" })`,
    );
    const dialog = run.page.getByTestId("canvas-dialog");
    await dialog.waitFor();
    await dialog.getByRole("button", { name: "OK" }).click();
    await dialog.getByRole("alert").filter({ hasText: "Choose an image first" }).waitFor();
    const chooser = run.page.waitForEvent("filechooser");
    await dialog.getByRole("button", { name: "Choose image…" }).click();
    await (
      await chooser
    ).setFiles({ name: "plan.png", mimeType: "image/png", buffer: Buffer.from(PNG_1X1, "base64") });
    await dialog
      .getByRole("alert")
      .filter({ hasText: "Image failed: method exchange.upload_blob not found" })
      .waitFor();
    await run.page.screenshot({ path: ARTIFACTS + "/canvas-mock.png" });
  });
});

/** A 1 × 1 PNG: the browser's decoder takes it, so the failure that follows is the upload's. */
const PNG_1X1 =
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==";
