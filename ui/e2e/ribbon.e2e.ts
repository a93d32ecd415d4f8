// The ribbon in headless Chromium, in mock mode, used as a person would: split
// buttons remember the command picked from their menu across a reload, and a
// tool whose part is not built says so.
import { describe, expect, it } from "vitest";
import { hasDocument, HOOK, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

describe("ribbon", () => {
  it('picking "Chamfer" from "More fillet tools" makes it the fillet button, after a reload too', async () => {
    const run = await suite.openMockDocument({ width: 1600, height: 900 });
    const toolbar = run.page.getByRole("toolbar", { name: "Solid tools" });
    await toolbar.getByRole("button", { name: "Fillet", exact: true }).waitFor();
    await toolbar.getByRole("button", { name: "More fillet tools" }).click();
    await run.page
      .getByRole("menu", { name: "fillet tools", exact: true })
      .getByRole("menuitem", { name: "Chamfer" })
      .click();
    expect(await run.page.evaluate(`${HOOK}.mainStore.getState().dialog`)).toMatchObject({
      kind: "feature",
      featureType: "chamfer",
    });
    expect(
      JSON.parse((await run.page.evaluate(`localStorage.getItem("kelda.ribbon.lastUsed")`)) as string),
    ).toEqual({
      "Solid/fillet": "chamfer",
    });
    await run.page.reload();
    await run.until(hasDocument, "a document after reload");
    await toolbar.getByRole("button", { name: "Chamfer", exact: true }).waitFor();
    expect(await toolbar.getByRole("button", { name: "Fillet", exact: true }).count()).toBe(0);
  });

  it("names each menu by its panel or family, not by the button that opens it", async () => {
    const run = await suite.openMockDocument({ width: 1600, height: 900 });
    const toolbar = run.page.getByRole("toolbar", { name: "Solid tools" });
    for (const [button, menu] of [
      ["All Create tools", "Create tools"],
      ["More fillet tools", "fillet tools"],
    ]) {
      await toolbar.getByRole("button", { name: button, exact: true }).click();
      const shown = run.page.getByRole("menu", { name: menu, exact: true });
      await shown.waitFor();
      expect(await run.page.getByRole("menu").count()).toBe(1);
      expect(await shown.getAttribute("aria-label")).toBe(menu);
      await run.page.keyboard.press("Escape");
      await shown.waitFor({ state: "detached" });
    }
  });

  it("the study's Report, the last tool built, asks the backend for the PDF", async () => {
    const run = await suite.openMockDocument({ width: 1600, height: 900 });
    await run.page.evaluate(`(() => {
      const s = ${HOOK}.mainStore;
      s.setState({ document: { ...s.getState().document, fea_studies: [{ id: "s1", name: "Bracket", analysis: "static" }] } });
      s.getState().setWorkspace("FEA");
    })()`);
    const report = run.page
      .getByRole("toolbar", { name: "FEA tools" })
      .getByRole("button", { name: "Report", exact: true });
    await report.click();
    // The mock has no simulation: it refuses the report, and no tool says it is not built.
    await run.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.text.startsWith("Report: ") && t.text.includes("fea.report"))`,
      "the report's refusal",
    );
    expect(
      await run.page.evaluate(
        `${HOOK}.mainStore.getState().toasts.some((t) => t.text.endsWith("is not available yet"))`,
      ),
    ).toBe(false);
  });
});
