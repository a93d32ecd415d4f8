// The simulation workspace's study tools in headless Chromium, in mock mode, as a
// person uses them. The mock offers no simulation: it refuses study operations and
// answers the simulation methods as not offered, and the page shows both.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ARTIFACTS, HOOK, type PageRun, pageSuite } from "./harness";

const suite = pageSuite([/status of 404/]);

async function openFea(): Promise<{ run: PageRun; page: Page }> {
  const run = await suite.openMockDocument({ width: 1600, height: 900 });
  const page = run.page;
  await page.evaluate(`${HOOK}.mainStore.getState().setWorkspace("FEA")`);
  await page.getByRole("toolbar", { name: "FEA tools" }).waitFor();
  return { run, page };
}

describe("FEA study tools", () => {
  it("opens a new static study named after its analysis; OK shows the mock's refusal and keeps the draft", async () => {
    const { run, page } = await openFea();
    const tools = page.getByRole("toolbar", { name: "FEA tools" });
    await tools.getByRole("button", { name: "New Static stress study" }).click();
    const dialog = page.getByTestId("fea-study-dialog");
    await dialog.getByRole("heading", { name: "New study" }).waitFor();
    expect(await dialog.getAttribute("data-mode")).toBe("model");
    const name = dialog.getByRole("textbox", { name: "Name", exact: true });
    expect(await name.inputValue()).toBe("Static stress 1");
    expect(await dialog.getByRole("tab").allTextContents()).toEqual(["Model", "Connections", "Solution"]);
    await page.screenshot({ path: ARTIFACTS + "/fea-study-dialog.png" });

    const ok = dialog.getByRole("button", { name: "OK", exact: true });
    await name.fill("  ");
    await run.until(
      `document.querySelector('[data-testid="fea-study-ok"] button')?.disabled === true`,
      "OK off",
    );
    await name.fill("Bracket load");
    await run.until(
      `document.querySelector('[data-testid="fea-study-ok"] button')?.disabled === false`,
      "OK on",
    );

    await dialog.getByRole("tab", { name: "Solution" }).click();
    await run.until(
      `document.querySelector('[data-testid="fea-study-dialog"]')?.dataset.mode === "solution"`,
      "the Solution tab",
    );
    await dialog.getByRole("region", { name: "Linear solver" }).waitFor();
    await page.screenshot({ path: ARTIFACTS + "/fea-study-solution.png" });

    await ok.click();
    await run.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.includes("fea.study_create") && t.text.includes("not supported by the mock server"))`,
      "the refusal's toast",
    );
    expect(await page.evaluate(`${HOOK}.feaStore.getState().dialog?.kind`)).toBe("study");
    await dialog.getByRole("tab", { name: "Model" }).click();
    expect(await name.inputValue()).toBe("Bracket load");
  });

  it("offers linear buckling and topology optimisation under More", async () => {
    const { page } = await openFea();
    const more = page
      .getByRole("toolbar", { name: "FEA tools" })
      .getByRole("region", { name: "More", exact: true });
    await more.getByRole("button", { name: "New Linear buckling study" }).waitFor();
    await more.getByRole("button", { name: "New Topology optimisation study" }).click();
    const dialog = page.getByTestId("fea-study-dialog");
    await dialog.waitFor();
    expect(await dialog.getByRole("textbox", { name: "Name", exact: true }).inputValue()).toBe(
      "Topology optimisation 1",
    );
  });

  it("shows the back-ends the mock does not offer, and ends the scan", async () => {
    const { run, page } = await openFea();
    await page
      .getByRole("toolbar", { name: "FEA tools" })
      .getByRole("button", { name: "Solver Backends", exact: true })
      .click();
    const dialog = page.getByTestId("fea-solvers-dialog");
    await dialog.getByRole("heading", { name: "Solver backends" }).waitFor();
    await dialog.getByText(/^Solver backends: .*fea\.solvers/).waitFor();
    await run.until(`!document.querySelector('[data-testid="fea-solvers-scanning"]')`, "the scan to end");
    await dialog
      .getByText("Could not inspect this machine; the build agent can still look itself.")
      .waitFor();
    await page.screenshot({ path: ARTIFACTS + "/fea-solvers-dialog.png" });
    expect(await page.evaluate(`${HOOK}.feaStore.getState().solversOff`)).toBe(true);
    await dialog.getByRole("button", { name: "Close", exact: true }).last().click();
    await run.until(`${HOOK}.feaStore.getState().dialog === null`, "the dialog closed");
  });
});
