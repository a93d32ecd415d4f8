// The optimisation panel in mock mode, as a person sees it: the mock makes parameters but
// knows no optimisation, so a valid draft ends in the backend's refusal shown in the panel.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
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

async function openPanel(page: Page) {
  const toolbar = page.getByRole("toolbar", { name: "Solid tools" });
  const direct = toolbar.getByRole("button", { name: "Optimise", exact: true });
  if ((await direct.count()) > 0) await direct.click();
  else {
    await toolbar.getByRole("button", { name: "More parameters tools" }).click();
    await page.getByRole("menuitem", { name: "Optimise" }).click();
  }
  const panel = page.getByRole("complementary", { name: "Optimise" });
  await panel.waitFor();
  return panel;
}

// A finished Pareto run of 400 rows as the backend would report it: mass against compliance,
// every seventh row infeasible, every 23rd failed, rows 0 to 4 solved the study "s1".
const PARETO_JOB = `(() => {
  const rows = [];
  for (let i = 0; i < 400; i++) {
    const t = 1 + ((i * 7919) % 1000) / 250;
    const r = 0.5 + ((i * 104729) % 1000) / 1000;
    const ok = i % 23 !== 1;
    const mass = 10 * t + r;
    const compliance = 100 / t + 5 / r;
    rows.push({
      index: i, values: { t, r }, ok, feasible: i % 7 !== 3,
      metrics: ok ? { mass, compliance } : {},
      objective: ok ? mass + compliance : null,
      error: ok ? null : "regeneration failed",
      ...(i < 5 ? { fea: { s1: "job-" + i } } : {}),
    });
  }
  ${HOOK}.optimiseStore.setState({
    selected: null,
    job: {
      job_id: "j1", status: "done", method: "surrogate", converged: true, rows, best: rows[2],
      evaluations: 400, variables: ["t", "r"], columns: ["mass", "compliance"],
      units: { mass: "g", compliance: "N·mm", t: "mm", r: "mm" },
      problem: { pareto: true, targets: [
        { metric: { kind: "mass" }, goal: "min" },
        { metric: { kind: "compliance" }, goal: "min" },
      ] },
      surrogate: { seed: 7, doe: 12, rounds: 4, batch: 3 },
    },
  });
})()`;

// The range check's answers for t and r: a failing stretch of t with a topology change, and a
// 4 × 3 map over t and r.
const RANGE_ANSWERS = `(() => {
  const states = ["ok", "ok", "failed", "lost", "constraint", "ok"];
  ${HOOK}.optimiseRangeStore.setState({
    probe: {
      summary: { points: 9, ok: 6, failed: 2, topology_changes: 1 }, refs: 3,
      bands: [{
        variable: "t", note: "t fails between 0.4 and 0.6",
        suggested: { lower: 0, upper: 0.35 }, feasible: [0, 0.35],
        failures: [{ from: 0.4, to: 0.6, after: 0.3, before: 0.7, state: "failed", error: "fillet fails" }],
        points: [0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.9].map((value) => ({
          value, state: value >= 0.4 && value <= 0.6 ? "failed" : "ok",
          ...(value === 0.7 ? { topology: "two faces merge" } : {}),
        })),
        topology: [{ value: 0.7, text: "two faces merge" }],
      }],
      points: [{ index: 4, values: { t: 0.4, r: 0.5 }, state: "failed", error: "fillet fails" }],
    },
    map: {
      x: "t", y: "r", xs: [0, 0.25, 0.5, 0.75], ys: [0, 0.5, 1], units: { t: "mm", r: "mm" },
      cells: [0, 1, 2].map((j) => [0, 1, 2, 3].map((i) => ({
        state: states[(i + 2 * j) % states.length], ...(i === 3 && j === 1 ? { topology: "a face splits" } : {}),
      }))),
    },
  });
})()`;

describe("the optimise panel in mock mode", () => {
  it("opens from the Model tool, checks the draft and shows the refused start", async () => {
    const r = await suite.openMockDocument();
    const page = r.page;

    const panel = await openPanel(page);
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

  it("shows a long run's table a window at a time, its plot, a row's FEA result and the range check's map", async () => {
    const r = await suite.openMockDocument({ width: 1600, height: 1400 });
    const page = r.page;
    const panel = await openPanel(page);
    await page.evaluate(createParameter("t", "2 mm"));
    await page.evaluate(createParameter("r", "1 mm"));
    await r.until(`${HOOK}.mainStore.getState().document?.parameters?.length === 2`, "two parameters");
    await panel.getByRole("button", { name: "Variable", exact: true }).click();
    await panel.getByRole("button", { name: "Variable", exact: true }).click();
    await panel.getByRole("combobox", { name: "Variable 2" }).waitFor();
    await page.evaluate(PARETO_JOB);

    const table = panel.getByRole("table", { name: "Optimisation results" });
    await table.waitFor();
    expect(await table.getAttribute("aria-rowcount")).toBe("401");
    const drawn = table.locator("tbody tr[aria-rowindex]");
    expect(await drawn.count()).toBeLessThan(30);
    await panel.getByText("Pareto front · ", { exact: false }).waitFor();
    expect(await panel.getByRole("columnheader", { name: "FEA" }).count()).toBe(1);
    const results = panel.getByRole("region", { name: "Results" });
    await results.scrollIntoViewIfNeeded();
    await results.screenshot({ path: ARTIFACTS + "/optimise-results.png" });

    // The keyboard reaches the last row, drawn once it is in view.
    await table.locator("xpath=..").focus();
    await page.keyboard.press("End");
    await expect.poll(() => page.evaluate(`${HOOK}.optimiseStore.getState().selected`)).toBe(399);
    await table.locator('tr[aria-rowindex="401"][aria-selected="true"]').waitFor();
    await page.keyboard.press("Home");
    await expect.poll(() => page.evaluate(`${HOOK}.optimiseStore.getState().selected`)).toBe(0);

    // Row 0 solved "s1": its card opens the result, which the mock, knowing no simulation, refuses.
    await panel.getByTestId("optimise-row-card").getByRole("button", { name: "Show s1 result" }).click();
    await r.until(
      `${HOOK}.mainStore.getState().toasts.some((t) => t.text.startsWith("FEA result: "))`,
      "the refused result toasted",
    );

    await page.evaluate(RANGE_ANSWERS);
    const map = panel.getByRole("figure", { name: "Feasibility map" });
    await map.waitFor();
    await map.getByText("t (mm) · outlined: the topology changes").waitFor();
    await map.getByText("r (mm)", { exact: true }).waitFor();
    expect(await map.getByLabel("Legend").innerText()).toContain("◆ topology changes");
    await map.scrollIntoViewIfNeeded();
    await map.screenshot({ path: ARTIFACTS + "/optimise-map.png" });
    const band = panel.getByLabel("Range band").first();
    await band.getByTitle("0.7 mm: two faces merge").waitFor();
    await panel.getByRole("button", { name: "Tighten to 0 – 0.35 mm" }).waitFor();
    await band.scrollIntoViewIfNeeded();
    await panel.locator('[data-variable="t"]').screenshot({ path: ARTIFACTS + "/optimise-band.png" });
    const range = panel.getByRole("region", { name: "Range check" });
    await range.scrollIntoViewIfNeeded();
    await page.screenshot({ path: ARTIFACTS + "/optimise-range.png" });
  });
});
