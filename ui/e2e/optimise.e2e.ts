// The optimisation panel in mock mode, as a person sees it: the mock makes parameters but
// knows no optimisation, so a valid draft ends in the backend's refusal shown in the panel.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);

const createParameter = (name: string, expression: string) => `(() => {
  const hook = ${HOOK};
  hook.session.server.apply(hook.mainStore.getState().docId, {
    op: "param.create",
    name: ${JSON.stringify(name)},
    expression: ${JSON.stringify(expression)},
  }, "user:local");
})()`;

describe("the optimise panel in mock mode", () => {
  it("opens from the Model tool, checks the draft and shows the refused start", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;

    const toolbar = page.getByRole("toolbar", { name: "Solid tools" });
    const direct = toolbar.getByRole("button", { name: "Optimise", exact: true });
    if ((await direct.count()) > 0) await direct.click();
    else {
      await toolbar.getByRole("button", { name: "More parameters tools" }).click();
      await page.getByRole("menuitem", { name: "Optimise" }).click();
    }
    const panel = page.getByRole("complementary", { name: "Optimise" });
    await panel.waitFor();
    await panel.getByText("The document has no parameters yet (Model ▸ Parameters).").waitFor();
    await panel.getByRole("button", { name: "Optimise", exact: true }).click();
    await panel.getByText("Add a variable.").waitFor();

    await page.evaluate(createParameter("t", "2 mm"));
    await page.evaluate(createParameter("r", "1 mm"));
    await r.until(`${HOOK}.mainStore.getState().document?.parameters?.length === 2`, "two parameters");
    await panel.getByRole("button", { name: "Variable", exact: true }).click();
    // The mock stores no evaluated value, so the bounds start at [0, 1].
    await panel.getByRole("textbox", { name: "lower" }).waitFor();
    expect(await panel.getByRole("textbox", { name: "lower" }).inputValue()).toBe("0");
    expect(await panel.getByRole("textbox", { name: "upper" }).inputValue()).toBe("1");
    await panel.getByRole("combobox", { name: "Goal 1" }).selectOption("min");
    await panel.getByRole("button", { name: "Optimise", exact: true }).click();
    await panel.getByText("optimize.start", { exact: false }).waitFor();
    expect(await r.page.evaluate(`${HOOK}.optimiseStore.getState().job`)).toBe(null);

    await page.screenshot({ path: ARTIFACTS + "/optimise-refused.png" });
    await panel.getByRole("button", { name: "Close optimise" }).click();
    await panel.waitFor({ state: "detached" });
  });
});
