// The Drawing workspace and the 3D annotation panel in mock mode, as a person
// sees them: the mock keeps no drawings (it refuses their operations), so the
// workspace stays empty, its tools say what they need and a new drawing's
// defaults show in its dialog.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite, RECORD_REQUESTS } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

describe("the Drawing workspace in mock mode", () => {
  it("no drawing: tools disabled, the new drawing's defaults, Create refused by the mock", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(RECORD_REQUESTS);
    const documentName = (await page.evaluate(`${HOOK}.mainStore.getState().document.name`)) as string;
    await page.getByRole("tab", { name: "Drawing" }).click();

    const workspace = page.getByRole("region", { name: "Drawing workspace" });
    await workspace.getByText("No drawings yet: New Drawing in the toolbar.").waitFor();
    const tools = page.getByRole("toolbar", { name: "Drawing tools" });
    const tool = (name: string) => tools.getByRole("button", { name, exact: true });
    /** A tool that shares its ribbon button with others, read from its panel's menu of all tools. */
    const menuTool = async (panel: string, name: string) => {
      await tools.getByRole("button", { name: "All " + panel + " tools" }).click();
      const item = page.getByRole("menu", { name: panel + " tools" }).getByRole("menuitem", { name });
      await item.waitFor();
      return item;
    };
    for (const name of ["Base View", "Parts List", "PDF"])
      expect(await tool(name).isDisabled(), name).toBe(true);
    for (const [panel, name] of [
      ["Sheet", "Sheet"],
      ["Export", "DXF"],
      ["Export", "SVG"],
    ]) {
      expect(await (await menuTool(panel, name)).getAttribute("aria-disabled"), name).toBe("true");
      await page.keyboard.press("Escape");
    }
    await page.getByRole("combobox", { name: "Base view orientation" }).waitFor();
    await page.getByRole("combobox", { name: "Dimension type" }).waitFor();

    // The new drawing's defaults, and the standards switching both ways.
    await tool("New Drawing").click();
    const dialog = page.getByTestId("drawing-sheet-dialog");
    await dialog.waitFor();
    const field = (name: string) => dialog.getByLabel(name, { exact: true });
    expect(await field("Name").inputValue()).toBe(documentName);
    const values = async () =>
      Promise.all(
        ["Size", "Orientation", "Scale", "Projection", "Base view"].map((n) => field(n).inputValue()),
      );
    expect(await values()).toEqual(["A3", "landscape", "1:1", "first_angle", "front"]);
    expect(
      await dialog.getByRole("checkbox", { name: "Projected views (side, plan, isometric)" }).isChecked(),
    ).toBe(true);
    await field("Standard").selectOption("asme");
    expect((await values()).slice(0, 4)).toEqual(["ANSI_B", "landscape", "1:1", "third_angle"]);
    await field("Standard").selectOption("iso");
    expect((await values()).slice(0, 4)).toEqual(["A3", "landscape", "1:1", "first_angle"]);
    await dialog.getByRole("button", { name: "Create" }).click();
    await page.getByText("drawing.create is not supported by the mock server").waitFor();
    // Create was disabled while it ran, which dropped the focus; it is back in the dialog, so
    // Escape closes it.
    await r.until(
      `document.activeElement?.closest('[data-testid="drawing-sheet-dialog"]') != null`,
      "the focus",
    );
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "detached" });
    await workspace.getByText("No drawings yet: New Drawing in the toolbar.").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/drawing-empty.png" });
    expect(await page.evaluate(`window.__sent.includes("pmi.layout")`)).toBe(false);
  });

  it("the 3D annotation panel: empty, and a datum system without a coordinate system", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;
    await page.evaluate(RECORD_REQUESTS);
    const tools = page.getByRole("toolbar", { name: "Solid tools" });
    const annotate = tools.getByRole("button", { name: "3D Annotation", exact: true });
    await annotate.click();
    const panel = page.getByTestId("pmi-panel");
    await panel.getByText("No 3D annotations yet.").waitFor();
    expect(await annotate.getAttribute("aria-pressed")).toBe("true");
    expect(await panel.getByRole("button", { name: "Add" }).isDisabled()).toBe(true);
    await panel.getByLabel("Kind", { exact: true }).selectOption("datum_system");
    await panel
      .getByText(
        "Add a coordinate system first (Construct > Coordinate System): its origin and axes are the datum reference frame.",
      )
      .waitFor();
    await page.screenshot({ path: ARTIFACTS + "/pmi-panel.png" });
    await annotate.click();
    await panel.waitFor({ state: "detached" });
    expect(await page.evaluate(`window.__sent.includes("pmi.layout")`)).toBe(false);
  });
});
