// The Print workspace in mock mode, as a person sees it: the mock answers none
// of the print methods, so there is no job, the job's tools are disabled, and
// creating one says why it failed.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

/** Records the text of every toast the page makes, in `window.__toasts`. */
const RECORD_TOASTS = `(() => {
  const store = ${HOOK}.mainStore;
  const toast = store.getState().toast;
  window.__toasts = [];
  store.setState({ toast: (kind, text) => { window.__toasts.push(text); toast(kind, text); } });
})()`;

const toastsLike = (prefix: string) =>
  `window.__toasts.filter((t) => t.startsWith(${JSON.stringify(prefix)}))`;

describe("the Print workspace in mock mode", () => {
  it("offers a new build job, keeps the job's tools disabled, and reports the refused creation", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(RECORD_TOASTS);
    await page.getByRole("tab", { name: "Print" }).click();

    const browser = page.getByRole("complementary", { name: "Browser" });
    await browser
      .getByText(
        "No build job yet. A build job places bodies on the plates of a printer, with its material and process settings.",
      )
      .waitFor();
    await r.until(`${toastsLike("AM settings: ")}.length === 1`, "the settings schema's refusal");

    const tools = page.getByRole("toolbar", { name: "Print tools" });
    for (const name of ["Machine", "Material", "Process", "Add Plate", "Lay Flat", "Overhangs", "Fit Plate"])
      expect(await tools.getByRole("button", { name, exact: true }).isDisabled(), name).toBe(true);
    for (const name of ["Remove", "Drop", "Mirror X", "Copy"])
      expect(await tools.getByRole("button", { name, exact: true }).isDisabled(), name).toBe(true);
    // Job Settings shares its place with New Job.
    await tools.getByRole("button", { name: "More build job tools" }).click();
    const menu = page.getByRole("menu", { name: "build job tools", exact: true });
    expect(await menu.getByRole("menuitem", { name: "Job Settings" }).isDisabled()).toBe(true);
    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    expect(await tools.getByRole("button", { name: "New Job", exact: true }).isDisabled()).toBe(false);
    await page.screenshot({ path: ARTIFACTS + "/print-empty.png" });

    await browser.getByRole("button", { name: "New build job…" }).click();
    const panel = page.getByTestId("print-new-job");
    await panel.waitFor();
    expect(await panel.getByRole("textbox", { name: "Name" }).inputValue()).toBe("Build 1");
    await page.screenshot({ path: ARTIFACTS + "/print-new-job.png" });
    await panel.getByRole("button", { name: "Create" }).click();
    await r.until(`${toastsLike("method am.job_create not found")}.length === 1`, "the refused creation");
    expect(await page.evaluate(`${HOOK}.mainStore.getState().document.build_jobs ?? []`)).toEqual([]);
    expect(await panel.count()).toBe(1);
    await browser.getByText("New build job…").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/print-refused.png" });
    await panel.getByRole("button", { name: "Cancel" }).click();
    await panel.waitFor({ state: "detached" });

    // Another visit on the same connection tells the refusal no more.
    await page.getByRole("tab", { name: "Solid" }).click();
    await page.getByRole("tab", { name: "Print" }).click();
    await browser.getByText("New build job…").waitFor();
    await page.getByRole("tab", { name: "Solid" }).click();
    expect(await page.evaluate(`${toastsLike("AM settings: ")}.length`)).toBe(1);
  });

  it("shows a job the document holds: its plate, the build volume and the parts' problems", async () => {
    const r = await suite.open("/?mock=1");
    const page = r.page;
    await page.setViewportSize({ width: 1600, height: 1000 });
    await r.until(
      `${HOOK}.mainStore.getState().document != null && ${HOOK}.viewport != null`,
      "the document",
    );
    await page.getByRole("tab", { name: "Print" }).click();
    // The mock keeps no build jobs: the test puts one in the shown document.
    await page.evaluate(`(() => {
      const store = ${HOOK}.mainStore;
      const doc = store.getState().document;
      store.setState({ document: { ...doc, build_jobs: [{
        id: "j1", name: "Brackets", family: "fff",
        machine: { id: "generic-fff" }, material: { id: "pla" }, process: { id: "standard" },
        plates: [
          { id: "p1", name: "Plate 1", parts: [{ id: "x1", name: "Bracket", body: "gone", overrides: { infill: 20 } }] },
          { id: "p2", name: "Plate 2", parts: [] },
        ],
      }] } });
    })()`);
    const browser = page.getByRole("complementary", { name: "Browser" });
    await browser.getByRole("tree", { name: "Parts on Plate 1" }).getByText("Bracket").waitFor();
    await browser.getByText("1 set").waitFor();
    await r.until(`${HOOK}.viewport.canvas.dataset.buildVolume === "box:220x220x250"`, "the build volume");
    await r.until(`${HOOK}.printStore.getState().jobId === "j1"`, "the store following the job");
    const checks = page.getByRole("alert", { name: "Build checks" });
    await checks
      .getByText("Bracket: its body is not in the model (deleted, suppressed or not computed)")
      .waitFor();
    const plates = page.getByRole("tablist", { name: "Plates" });
    expect(await plates.getByRole("tab").allTextContents()).toEqual(["Plate 1", "Plate 2"]);
    const tools = page.getByRole("toolbar", { name: "Print tools" });
    expect(await tools.getByRole("button", { name: "Fit Plate", exact: true }).isDisabled()).toBe(false);
    expect(await tools.getByRole("button", { name: "Drop", exact: true }).isDisabled()).toBe(true);

    // Selecting the part opens its panel; its settings wait for a schema the mock does not have.
    await browser.getByRole("button", { name: "Bracket", exact: true }).click();
    const panel = page.getByTestId("print-part");
    await panel.getByText("Source: body gone").waitFor();
    await panel.getByText("Settings of this part over the job's (1 set)").waitFor();
    expect(await tools.getByRole("button", { name: "Drop", exact: true }).isDisabled()).toBe(false);
    await page.screenshot({ path: ARTIFACTS + "/print-job.png" });

    // The gizmo's X handle drags a draft along X with its distance beside the centre; the refused store drops it.
    const [centre, tip] = (await page.evaluate(`[".am-centre", ".am-axis-x .am-tip"].map((s) => {
      const box = document.querySelector("svg.am-overlay " + s).getBoundingClientRect();
      return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    })`)) as { x: number; y: number }[];
    await page.mouse.move(tip.x, tip.y);
    await page.mouse.down();
    await page.mouse.move(tip.x + (tip.x - centre.x) / 2, tip.y + (tip.y - centre.y) / 2, { steps: 5 });
    await r.until(`${HOOK}.printStore.getState().draft?.partId === "x1"`, "the draft");
    const label = (await page.evaluate(`${HOOK}.printStore.getState().dragLabel`)) as string;
    expect(label).toMatch(/^[1-9]\d* mm$/);
    await page.locator("svg.am-overlay .am-label").getByText(label).waitFor();
    await page.screenshot({ path: ARTIFACTS + "/print-gizmo-drag.png" });
    await page.mouse.up();
    await r.until(`${HOOK}.printStore.getState().draft === null`, "the draft ended");

    await plates.getByRole("tab", { name: "Plate 2" }).click();
    await r.until(
      `${HOOK}.printStore.getState().plateId === "p2" && ${HOOK}.printStore.getState().partId === null`,
      "the second plate",
    );
    await panel.waitFor({ state: "detached" });
    await page.getByRole("tab", { name: "Solid" }).click();
    await r.until(`${HOOK}.viewport.canvas.dataset.buildVolume === "off"`, "the build volume gone");
  });
});
