// A topology optimisation study as a person starts one in mock mode: under More
// in the FEA tools, the study dialog with its topology sections and the
// optimiser's settings; the mock refuses to create the study, and the page says so.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";

const suite = pageSuite([/status of 404/]);

describe("topology optimisation study", () => {
  it("opens the study dialog with the topology sections from More; OK shows the refusal of fea.study_create", async () => {
    const run = await suite.openMockDocument({ width: 1600, height: 1000 });
    const page = run.page;
    await page.evaluate(`${HOOK}.mainStore.getState().setWorkspace("FEA")`);
    const more = page
      .getByRole("toolbar", { name: "FEA tools" })
      .getByRole("region", { name: "More", exact: true });
    await more.getByRole("button", { name: "New Topology optimisation study" }).click();
    const dialog = page.getByTestId("fea-study-dialog");
    await dialog.getByRole("heading", { name: "New study" }).waitFor();
    for (const title of ["Design space", "Load cases", "Objective and constraints", "Manufacturing"])
      await dialog.getByRole("region", { name: title, exact: true }).waitFor();
    await dialog
      .getByText("every body of the study is design space (save the study to choose per body)")
      .waitFor();
    expect(await dialog.getByRole("spinbutton", { name: "Value of constraint 1" }).inputValue()).toBe("0.3");
    expect(await dialog.getByRole("button", { name: "Preview regions" }).isDisabled()).toBe(true);
    await dialog
      .getByRole("region", { name: "Objective and constraints", exact: true })
      .scrollIntoViewIfNeeded();
    await page.screenshot({ path: ARTIFACTS + "/fea-topology-model.png" });

    // A stress limit, then a displacement limit with its point and direction.
    const objective = dialog.getByRole("region", { name: "Objective and constraints", exact: true });
    await objective.getByRole("button", { name: "Add constraint" }).click();
    await objective.getByRole("button", { name: "Add constraint" }).click();
    expect(await objective.getByRole("spinbutton", { name: "Value of constraint 3" }).inputValue()).toBe(
      "0.5",
    );
    await objective.getByText("Picked faces / vertex").first().waitFor();
    // Switching the overhang limit on switches the draw direction off.
    const manufacturing = dialog.getByRole("region", { name: "Manufacturing", exact: true });
    await manufacturing.getByText("draw direction (no undercuts)").click();
    await run.until(
      `document.querySelector('[data-testid="fea-study-dialog"] input[aria-label="Draw"]')?.checked === true`,
      "the draw direction on",
    );
    await manufacturing.getByText("self-supporting (overhang limit)").click();
    await run.until(
      `document.querySelector('[data-testid="fea-study-dialog"] input[aria-label="Draw"]')?.checked === false`,
      "the draw direction off",
    );
    await manufacturing.getByText("no enclosed void (powder removal)").click();
    await manufacturing.scrollIntoViewIfNeeded();
    await page.screenshot({ path: ARTIFACTS + "/fea-topology-manufacturing.png" });

    // The displacement limit measures nothing yet: OK names it; without it the study can be saved.
    expect(await page.getByTestId("fea-study-ok").getAttribute("title")).toBe(
      "Fix topology.constraints (Model tab): a displacement constraint needs a point, faces or a remote force",
    );
    await objective.getByRole("button", { name: "Remove" }).nth(2).click();
    await run.until(
      `document.querySelector('[data-testid="fea-study-ok"] button')?.disabled === false`,
      "OK on",
    );

    await dialog.getByRole("tab", { name: "Solution" }).click();
    const optimisation = dialog.getByRole("region", { name: "Optimisation", exact: true });
    expect(
      await optimisation
        .getByRole("textbox", { name: "Iterations", exact: true })
        .getAttribute("placeholder"),
    ).toBe("auto · 200");
    await page.screenshot({ path: ARTIFACTS + "/fea-topology-solution.png" });

    await dialog.getByRole("button", { name: "OK", exact: true }).click();
    await run.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.kind === "error" && t.text.includes("fea.study_create") && t.text.includes("not supported by the mock server"))`,
      "the refusal's toast",
    );
    expect(await page.evaluate(`${HOOK}.feaStore.getState().dialog?.kind`)).toBe("study");
  });
});
