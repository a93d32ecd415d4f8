// The parameters and configurations dialogs in mock mode, as a person uses them:
// the mock applies param.create, param.set and param.delete and refuses every
// configuration op. The ops the page sends are read from the session's API.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, type PageRun, pageSuite, RECORD_OPS } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

const ops = (r: PageRun) => r.page.evaluate("window.__ops") as Promise<Record<string, unknown>[]>;
const parameters = (r: PageRun) =>
  r.page.evaluate(`${HOOK}.mainStore.getState().document.parameters.map((p) => [p.name, p.expression])`);

async function openParameters(): Promise<PageRun> {
  const r = await suite.openMockDocument();
  await r.page.evaluate(RECORD_OPS);
  await r.page.locator("body").press("Control+Shift+P");
  await r.page.getByRole("heading", { name: "Parameters" }).waitFor();
  return r;
}

describe("the parameters dialog in mock mode", () => {
  it("adds, previews, refuses and restores as the fields say", async () => {
    const r = await openParameters();
    const page = r.page;
    const table = page.getByRole("table", { name: "Document parameters" });
    const headers = await table.getByRole("columnheader").allTextContents();
    expect(headers.slice(0, 11)).toEqual([
      "Name",
      "Expression",
      "Unit",
      "Value",
      "Min",
      "Max",
      "Step",
      "Design variable",
      "Exposed",
      "Source",
      "Comment",
    ]);
    expect(headers).toHaveLength(12);
    await table.getByText("No parameters yet. Add one below;", { exact: false }).waitFor();

    const newRow = page.getByRole("region", { name: "New parameter" });
    const add = newRow.getByRole("button", { name: "Add parameter" });
    expect(await add.isDisabled()).toBe(true);
    await newRow.getByRole("textbox", { name: "Name" }).fill("width");
    await newRow.getByRole("textbox", { name: "Expression" }).fill("40 mm");
    await add.click();
    await r.until(
      `${HOOK}.mainStore.getState().document.parameters.some((p) => p.name === "width")`,
      "width in the mock's document",
    );
    expect(await parameters(r)).toEqual([["width", "40 mm"]]);

    // A draft is evaluated before it is added.
    await newRow.getByRole("textbox", { name: "Name" }).fill("half");
    await newRow.getByRole("textbox", { name: "Expression" }).fill("width / 2");
    expect(await newRow.getByRole("status", { name: "Value" }).textContent()).toBe("20 mm");
    await newRow.getByRole("textbox", { name: "Expression" }).press("Enter");
    await r.until(`${HOOK}.mainStore.getState().document.parameters.length === 2`, "half added");
    // Success empties the row, keeping its scope.
    await r.until(`document.querySelector('input[aria-label="Name"]').value === ""`, "the row emptied");

    // An unknown name shows in the danger colour; Escape restores and sends nothing.
    const applied = (await ops(r)).length;
    const width = page.getByRole("textbox", { name: "Expression of width" });
    await width.fill("foo");
    const value = table.locator('[data-param-row="width"] [data-value]');
    expect(await value.textContent()).toBe("unknown name foo");
    expect(await value.getAttribute("class")).toContain("text-danger");
    await page.screenshot({ path: ARTIFACTS + "/parameters-dialog.png" });
    await width.press("Escape");
    expect(await width.inputValue()).toBe("40 mm");
    await width.press("Tab");
    // The mock computes no values: the stored value reads "—".
    expect(await value.textContent()).toBe("—");

    // A negative step is refused here.
    const step = page.getByRole("textbox", { name: "Step of width" });
    await step.fill("-1");
    await step.press("Tab");
    await table.getByText("the step is a positive number").waitFor();
    expect((await ops(r)).length).toBe(applied);

    // half follows width: it offers "Make independent", not the design-variable box.
    expect(await page.getByRole("checkbox", { name: "Design variable half" }).count()).toBe(0);
    expect(await page.getByRole("checkbox", { name: "Design variable width" }).count()).toBe(1);
    await page.getByRole("button", { name: "Make half independent" }).click();
    await r.until(`window.__ops.length === ${applied + 1}`, "the make-independent op");
    expect((await ops(r)).at(-1)).toEqual({ op: "param.set", name: "half", make_independent: true });

    // Deleting a parameter another one uses shows the mock's refusal in its row.
    await page.getByRole("button", { name: "Delete parameter width" }).click();
    await table.getByText('parameter "width" is used by name:half').waitFor();
    expect(await parameters(r)).toEqual([
      ["width", "40 mm"],
      ["half", "width / 2"],
    ]);

    // Escape outside a field closes the dialog.
    await page.getByRole("heading", { name: "Parameters" }).click();
    await page.keyboard.press("Escape");
    await r.until(`${HOOK}.mainStore.getState().dialog === null`, "the dialog closed");
  });

  it("shows the mock's refusal of a new configuration", async () => {
    const r = await openParameters();
    await r.page.getByRole("button", { name: "Close parameters" }).click();
    await r.page.evaluate(`${HOOK}.runCommand("tool.configurations")`);
    const dialog = r.page.getByTestId("configurations-dialog");
    await dialog.getByText("No configurations yet. Add one below;", { exact: false }).waitFor();
    await dialog.getByRole("textbox", { name: "New configuration" }).fill("Small");
    await dialog.getByRole("button", { name: "Add configuration" }).click();
    await dialog.getByText("configuration.create is not supported by the mock server").waitFor();
  });
});
