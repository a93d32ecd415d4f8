// The simulation setup in headless Chromium, in mock mode: the study browser's
// empty state, the tools' disabled rules for the study put into the document,
// a load's marker with its legend row and dialog, the material axes of a
// direction-dependent body and the dialog's draft axes, and the mock's refusal
// of a solve. The mock has no simulation, so the study comes through the test hook.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { ARTIFACTS, HOOK, type PageRun, pageSuite } from "./harness";

const suite = pageSuite([/status of 404/]);
const CANVAS = "[data-testid=viewport] canvas";
const EMPTY =
  "No study yet: start one from the Study panel of the ribbon (Static stress, Modal, Thermal, Topology optimisation, CFD).";

async function openFea(): Promise<{ run: PageRun; page: Page }> {
  const run = await suite.openMockDocument({ width: 1600, height: 900 });
  const page = run.page;
  await page.evaluate(`${HOOK}.mainStore.getState().setWorkspace("FEA")`);
  await page.getByRole("toolbar", { name: "FEA tools" }).waitFor();
  return { run, page };
}

/** Puts a study into the open document, as a study operation's answer would. */
async function putStudy(run: PageRun, study: Record<string, unknown>): Promise<void> {
  await run.page.evaluate(
    `(() => {
      const s = ${HOOK}.mainStore;
      const doc = s.getState().document;
      s.setState({ document: { ...doc, fea_studies: [${JSON.stringify(study)}] } });
    })()`,
  );
  await run.until(`${HOOK}.feaStore.getState().studyId === ${JSON.stringify(study.id)}`, "the active study");
}

const toolDisabled = (page: Page, name: string) =>
  page
    .getByRole("toolbar", { name: "FEA tools" })
    .getByRole("button", { name, exact: true })
    .first()
    .isDisabled();

describe("FEA setup", () => {
  it("shows the empty study browser and keeps the study tools off without a study", async () => {
    const { page } = await openFea();
    await page.getByText(EMPTY).waitFor();
    for (const name of ["Solve", "Study settings", "Generate Mesh"])
      expect(await toolDisabled(page, name), name).toBe(true);
    await page.screenshot({ path: ARTIFACTS + "/fea-setup-empty.png" });
  });

  it("disables the tools a thermal or CFD study cannot take", async () => {
    const { run, page } = await openFea();
    await putStudy(run, { id: "t1", name: "Heat", analysis: "thermal" });
    await run.until(
      `document.querySelector('[aria-label="New simplified bolt"]')?.disabled === true`,
      "Bolt off",
    );
    await page
      .getByRole("toolbar", { name: "FEA tools" })
      .getByRole("button", { name: "More weld tools" })
      .click();
    const spot = page.getByRole("menu", { name: "weld tools" }).getByRole("menuitem", { name: /Spot Weld/ });
    expect(await spot.getAttribute("aria-disabled")).toBe("true");
    await page.keyboard.press("Escape");
    expect(await toolDisabled(page, "Materials")).toBe(false);
    expect(await toolDisabled(page, "Solve")).toBe(false);
    await putStudy(run, { id: "c1", name: "Flow", analysis: "cfd" });
    await run.until(
      `document.querySelector('[aria-label="New contact pair"]')?.disabled === true`,
      "Contact off",
    );
    expect(await toolDisabled(page, "Materials")).toBe(true);
  });

  it("says in the Report tool's hint what it makes and where it opens", async () => {
    const { run, page } = await openFea();
    await putStudy(run, { id: "s1", name: "Bracket", analysis: "static" });
    const report = page
      .getByRole("toolbar", { name: "FEA tools" })
      .getByRole("button", { name: "Report", exact: true });
    // A tooltip opens for a pointer that moved into its tool, as a person's does.
    await page.mouse.move(1, 1);
    await report.hover();
    const tip = page.getByRole("tooltip");
    await tip.waitFor();
    expect(await tip.textContent()).toBe(
      "PDF report of the solved study (setup, mesh, results, plots), opened in a new tab",
    );
  });

  it("draws a gravity load as one glyph; its legend row opens the load dialog; Solve shows the refusal", async () => {
    const { run, page } = await openFea();
    await run.until(`${HOOK}?.viewport != null`, "the viewport");
    await page.evaluate(`${HOOK}.loadFixture("demo")`);
    await run.until(`document.querySelector("${CANVAS}")?.dataset.meshLoaded === "true"`, "the demo bodies");
    await putStudy(run, {
      id: "s1",
      name: "Bracket",
      analysis: "static",
      loads: [{ id: "g1", kind: "gravity", vector: [0, 0, -9810] }],
    });
    await run.until(`document.querySelector("${CANVAS}")?.dataset.fea === "glyphs:1"`, "the gravity glyph");
    const legend = page.getByTestId("fea-legend");
    await legend.getByRole("heading", { name: "Boundary conditions" }).waitFor();
    const row = page.getByTestId("fea-study-browser").locator('[data-study-row="s1"]');
    await row.getByText("Bracket").waitFor();
    // A study without a job says so in words beside its dot.
    expect(await row.getByText("Not solved", { exact: true }).isVisible()).toBe(true);
    await page.screenshot({ path: ARTIFACTS + "/fea-setup-gravity.png" });

    await legend.locator('[data-marker="g1"]').dblclick();
    const dialog = page.getByTestId("fea-load-dialog");
    await dialog.waitFor();
    expect(await dialog.getAttribute("data-mode")).toBe("edit");
    await dialog.getByText("Edit Gravity").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/fea-load-dialog.png" });
    await dialog.getByRole("button", { name: "Cancel", exact: true }).click();
    await run.until(`${HOOK}.feaStore.getState().dialog === null`, "the dialog closed");

    await page
      .getByRole("toolbar", { name: "FEA tools" })
      .getByRole("button", { name: "Solve", exact: true })
      .first()
      .click();
    await run.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.text === "FEA: method fea.solve not found")`,
      "the refusal's toast",
    );
  });

  it("draws a direction-dependent body's stored axes, and the dialog's cylindrical draft in their place", async () => {
    const { run, page } = await openFea();
    await run.until(`${HOOK}?.viewport != null`, "the viewport");
    await page.evaluate(`${HOOK}.loadFixture("demo")`);
    await run.until(`document.querySelector("${CANVAS}")?.dataset.meshLoaded === "true"`, "the demo bodies");
    // The study's body as the page's mesh lists it: a 60 mm block about the origin.
    const body = "plate/body[0]";
    await page.evaluate(
      `(() => {
        const corners = [];
        for (const x of [-30, 30]) for (const y of [-30, 30]) for (const z of [-30, 30]) corners.push(x, y, z);
        const meta = { id: ${JSON.stringify(body)}, faces: [], edges: [], vertices: [] };
        const empty = new Float32Array(0);
        ${HOOK}.mainStore.getState().set({ qovr: { version: 1, bodies: [{ meta, positions: new Float32Array(corners),
          indices: new Uint32Array(0), edgePoints: empty, vertexPoints: empty }] } });
      })()`,
    );
    await putStudy(run, { id: "s1", name: "Bracket", analysis: "static" });
    const status = {
      study_id: "s1",
      bodies: [
        {
          id: body,
          label: "Plate",
          material: "builtin:cfrp",
          material_name: "CFRP",
          assigned: true,
          directional: true,
          orientation: { axis1: [0, 1, 0], axis2: [0, 0, 1] },
        },
      ],
    };
    await page.evaluate(`${HOOK}.feaStore.getState().set({ status: { s1: ${JSON.stringify(status)} } })`);
    await run.until(`${HOOK}.viewport.feaInfo()?.axes === 3`, "the stored axes");
    await page.screenshot({ path: ARTIFACTS + "/fea-axes-stored.png" });

    await page.evaluate(
      `${HOOK}.feaStore.getState().openDialog({ kind: "material_axes", studyId: "s1", bodies: [${JSON.stringify(body)}] })`,
    );
    const dialog = page.getByTestId("fea-material-axes-dialog");
    await dialog.getByText("What the constants of Plate refer to", { exact: false }).waitFor();
    const ok = dialog.getByRole("button", { name: "OK", exact: true });
    expect(await ok.isDisabled()).toBe(false);

    await dialog.getByRole("button", { name: /Preset/ }).click();
    await page.getByRole("option", { name: "Cylindrical" }).click();
    // A picked axis is needed until the axis is typed in.
    await dialog.getByText("pick a cylindrical face or an edge for the axis").first().waitFor();
    expect(await ok.isDisabled()).toBe(true);
    await dialog.getByRole("radio", { name: "Typed in" }).click();
    // The block's corners lie in four of the six sectors around the axis: three arrows each, in place of the stored ones.
    await run.until(`${HOOK}.viewport.feaInfo()?.axes === 12`, "the draft's cylindrical axes");
    expect(await ok.isDisabled()).toBe(false);
    await page.screenshot({ path: ARTIFACTS + "/fea-axes-draft.png" });

    await dialog.getByRole("button", { name: "Cancel", exact: true }).click();
    await run.until(`${HOOK}.viewport.feaInfo()?.axes === 3`, "the stored axes again");
  });

  it("draws the run panel of a job put into the store, and a contact pair's dialog from the ribbon", async () => {
    const { run, page } = await openFea();
    await putStudy(run, { id: "s1", name: "Bracket", analysis: "static" });
    const residuals = Array.from({ length: 40 }, (_, i) => [i + 1, Math.exp(-i / 4)]);
    const events = Array.from({ length: 12 }, (_, i) => ({
      seq: i + 1,
      type: "iter",
      k: i + 1,
      residual: 1 / (i + 1),
      t: i / 10,
    }));
    await page.evaluate(
      `${HOOK}.feaStore.getState().set(${JSON.stringify({
        jobs: {
          j1: {
            job_id: "j1",
            study_id: "s1",
            kind: "solve",
            status: "running",
            phase: "solve",
            progress: 0.6,
            backend: { variant: "openmp" },
            mesh: { nodes: 1200, elements: 5000, quality: { min: 0.21, mean: 0.7 } },
            residuals,
            tol: 1e-6,
            warnings: [],
          },
        },
        current: { s1: "j1" },
        events: { j1: events },
        runPanel: true,
      })})`,
    );
    const panel = page.getByTestId("fea-run-panel");
    await panel.getByText("Solve: Bracket").waitFor();
    expect(await panel.getAttribute("data-mode")).toBe("running");
    await panel.getByText("Phase: solve").waitFor();
    await panel.getByText("Event log (12)").waitFor();
    await page.screenshot({ path: ARTIFACTS + "/fea-run-panel.png" });

    await page
      .getByRole("toolbar", { name: "FEA tools" })
      .getByRole("button", { name: "New contact pair", exact: true })
      .click();
    const dialog = page.getByTestId("fea-contact-dialog");
    await dialog.getByText("New contact").first().waitFor();
    expect(await dialog.getByRole("button", { name: "OK", exact: true }).isDisabled()).toBe(true);
    await page.screenshot({ path: ARTIFACTS + "/fea-contact-dialog.png" });
  });
});
