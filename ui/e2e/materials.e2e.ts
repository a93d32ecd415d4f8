// The material browser and editor in headless Chromium, in mock mode, as a person uses them.
// The mock backend keeps no material libraries and refuses material operations: the page
// shows an empty list and the refusal, and everything the editor checks happens in the page.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ARTIFACTS, hasDocument, HOOK, type PageRun, pageSuite } from "./harness";

const suite = pageSuite([/status of 404/]);

async function openBrowser(): Promise<{ run: PageRun; page: Page }> {
  const run = await suite.openMockDocument({ width: 1600, height: 900 });
  const page = run.page;
  await page
    .getByRole("toolbar", { name: "Solid tools" })
    .getByRole("button", { name: "Material Browser" })
    .click();
  await page.getByRole("dialog", { name: "Materials" }).waitFor();
  return { run, page };
}

async function typeValue(page: Page, label: string, text: string) {
  const field = page.getByRole("textbox", { name: label, exact: true });
  await field.fill(text);
  await field.press("Enter");
}

describe("material browser", () => {
  it("opens empty on the mock, with its four scopes and the hint", async () => {
    const { run, page } = await openBrowser();
    const dialog = page.getByRole("dialog", { name: "Materials" });
    for (const scope of ["All", "Built-in", "My library", "This document"]) {
      await dialog.getByRole("radio", { name: scope, exact: true }).waitFor();
    }
    await run.until(
      `document.querySelector('[data-testid="material-count"]')?.textContent === "0 material(s)"`,
      "an empty count",
    );
    await dialog.getByText("Pick a material to see its values, sources and curves.").waitFor();
    expect(await page.evaluate(`${HOOK}.frame.getState().materialBrowserOpen`)).toBe(true);
    await page.screenshot({ path: ARTIFACTS + "/materials-browser.png" });
    await dialog.getByRole("button", { name: "Close materials" }).click();
    await run.until(`${HOOK}.frame.getState().materialBrowserOpen === false`, "the browser closed");
  });

  it("checks a new material as it is typed, and shows the mock's refusal to create it", async () => {
    const { run, page } = await openBrowser();
    const dialog = page.getByRole("dialog", { name: "Materials" });
    await dialog.getByRole("button", { name: "New material" }).click();
    const editor = page.getByTestId("material-editor");
    await editor.getByText("Id doc:new-material").waitFor();
    const tabs = await editor.getByRole("tab").allTextContents();
    expect(tabs).toEqual([
      "Identity",
      "Physical",
      "Mechanical",
      "Strength",
      "Thermal",
      "Elastic (axes)",
      "Strength (axes)",
      "Appearance & process",
      "Tables & curves",
      "Sources",
    ]);
    await typeValue(page, "Name", "Steel S235JR");
    await editor.getByText("Id doc:steel-s235jr").waitFor();
    // Ctrl+Z outside a text field undoes the draft, Ctrl+Shift+Z redoes it.
    await editor.getByRole("tab", { name: "Identity" }).focus();
    await page.keyboard.press("Control+z");
    await editor.getByText("Id doc:new-material").waitFor();
    await page.keyboard.press("Control+Shift+z");
    await editor.getByText("Id doc:steel-s235jr").waitFor();

    await editor.getByRole("tab", { name: "Mechanical" }).click();
    await typeValue(page, "Poisson's ratio ν", "0.5");
    await editor
      .getByText("1 problem(s) to fix before saving: Poisson's ratio must be below 0.5 (and above -1)")
      .waitFor();
    await editor.getByRole("tab", { name: "Mechanical (1)" }).waitFor();
    expect(await editor.getByRole("button", { name: "Create" }).isDisabled()).toBe(true);

    await typeValue(page, "Young's modulus E", "200");
    await typeValue(page, "Shear modulus G", "50");
    await typeValue(page, "Poisson's ratio ν", "0.3");
    await editor
      .getByText("G differs from E / (2 (1 + ν)) = 76.92 GPa by more than 15 % (anisotropic?)")
      .first()
      .waitFor();
    await page.screenshot({ path: ARTIFACTS + "/materials-editor.png" });

    await editor.getByRole("tab", { name: "Physical" }).click();
    await typeValue(page, "Density", "");
    expect(await page.getByRole("textbox", { name: "Density", exact: true }).inputValue()).toBe("1");

    await editor.getByRole("tab", { name: "Appearance & process" }).click();
    await typeValue(page, "Colour (#rrggbb)", "#12345");
    await editor.getByText("the colour must be #rrggbb").first().waitFor();
    await typeValue(page, "Colour (#rrggbb)", "#123456");

    await editor.getByRole("button", { name: "Create" }).click();
    await run.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.includes("material.create is not supported by the mock server"))`,
      "the refusal as an error toast",
    );
    await editor.waitFor();
    expect(await editor.getByRole("button", { name: "Create" }).isEnabled()).toBe(true);
  });

  it("remembers a display unit across a reload", async () => {
    const { run, page } = await openBrowser();
    await page
      .getByRole("dialog", { name: "Materials" })
      .getByRole("button", { name: "New material" })
      .click();
    const editor = page.getByTestId("material-editor");
    await editor.getByRole("tab", { name: "Mechanical" }).click();
    await editor.getByRole("combobox", { name: "Unit of Young's modulus E" }).selectOption("ksi");
    const stored = (await page.evaluate(`localStorage.getItem("kelda.materials.prefs")`)) as string;
    expect(JSON.parse(stored).units).toMatchObject({ "mechanical.youngs_modulus": "ksi" });
    await page.reload();
    await run.until(hasDocument, "a document after reload");
    await page
      .getByRole("toolbar", { name: "Solid tools" })
      .getByRole("button", { name: "Material Browser" })
      .click();
    await page
      .getByRole("dialog", { name: "Materials" })
      .getByRole("button", { name: "New material" })
      .click();
    await editor.getByRole("tab", { name: "Mechanical" }).click();
    expect(await editor.getByRole("combobox", { name: "Unit of Young's modulus E" }).inputValue()).toBe(
      "ksi",
    );
  });

  it("lists a library's rows: search narrows them, drift shows, a fifth compare tick is refused", async () => {
    const { run, page } = await openBrowser();
    const dialog = page.getByRole("dialog", { name: "Materials" });
    await run.until(
      `document.querySelector('[data-testid="material-count"]')?.textContent === "0 material(s)"`,
      "the mock's empty list",
    );
    // Rows as materials.list answers them; the mock offers no libraries of its own.
    await page.evaluate(`${HOOK}.materialStore.setState({
      rows: [
        ["builtin:s235jr", "Steel S235JR", ["metal", "steel"], "#8a9099", "same"],
        ["builtin:s355j2", "Steel S355J2", ["metal", "steel"], "#7d848c", "same"],
        ["user:6061-t6", "Aluminium 6061-T6", ["metal", "aluminium"], "#c9ced6", "changed"],
        ["user:pa6", "Nylon PA6", ["polymer"], "#f1efe6", "same"],
        ["doc:oak", "Oak", ["wood"], "#a0522d", "missing"],
      ].map(([id, name, category, color, drift]) => ({
        id, name, category, color, drift, scope: id.split(":")[0], full_designation: name,
        density: 7.85, values: { "mechanical.youngs_modulus": 210000, "mechanical.yield_strength": 235 },
      })),
    })`);
    await run.until(
      `document.querySelector('[data-testid="material-count"]')?.textContent === "5 material(s)"`,
      "five rows",
    );
    const list = dialog.getByRole("list", { name: "Materials found" });
    await list.getByText("library changed").waitFor();
    await list.getByText("not in library").waitFor();
    for (const name of ["Steel S235JR", "Steel S355J2", "Aluminium 6061-T6", "Nylon PA6"]) {
      await list.getByRole("checkbox", { name: "Compare " + name }).check();
    }
    expect(await list.getByRole("checkbox", { name: "Compare Oak" }).isDisabled()).toBe(true);
    await dialog.getByRole("radio", { name: "Compare (4)" }).waitFor();
    await page.screenshot({ path: ARTIFACTS + "/materials-list.png" });

    await dialog.getByRole("searchbox", { name: "Search materials" }).fill("steel s3");
    await run.until(
      `document.querySelector('[data-testid="material-count"]')?.textContent === "1 material(s)"`,
      "one row found",
    );
    await dialog.getByRole("radio", { name: "My library" }).click();
    await run.until(
      `document.querySelector('[data-testid="material-count"]')?.textContent === "0 material(s)"`,
      "none in the library",
    );
  });
});
