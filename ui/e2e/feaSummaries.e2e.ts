// The result summaries in headless Chromium, in mock mode: a solved job put
// into the simulation store through the test hook, its result file served by a
// route of the harness; the summaries below the results panel's field
// display, a mode chosen, a load case stepped through with the frames player,
// and a level set on picked faces with its contour.
import { describe, expect, it } from "vitest";
import { ARTIFACTS, HOOK, pageSuite } from "./harness";
import { CANVAS, FEA, openSolvedJob } from "./feaResultPage";

const suite = pageSuite([/status of 404/]);
const N = 4;

const job = {
  job_id: "j1",
  study_id: "s1",
  kind: "solve",
  status: "ok",
  analysis: "static",
  result_file: "r.afr",
  started_at: 1,
  summary: {
    buckling: { critical_load_factor: 0.8 },
    reactions: [{ bc: "f1", name: "Fixed", force: [0, 0, 1250] }],
    bolt_check: [
      {
        name: "B1",
        size: "M8",
        grade: "8.8",
        force: 12000,
        ok: false,
        checks: [
          { check: "yield", value: 1.4, ok: true },
          { check: "opening", value: null, ok: true },
          { check: "slip", value: 0.9, ok: false },
        ],
      },
    ],
    curve: {
      loads: [{ bc: "p1", name: "Push" }],
      rows: Array.from({ length: 6 }, (_, i) => ({
        load_factor: i / 5,
        max_displacement: i * 0.1,
        loads: [{ bc: "p1", force: i * 200, displacement: i * 0.05 }],
      })),
    },
    safety_factor: { min: 1.84 },
  },
};

const openResults = () => openSolvedJob(suite, { job, n: N, height: 1000 });

describe("FEA result summaries", () => {
  it("lists the job's summaries below the field display, with the load curve", async () => {
    const { page } = await openResults();
    const summaries = page.getByTestId("fea-results-panel").getByTestId("fea-result-summaries");
    await summaries.getByText("The loads exceed the lowest buckling load.").waitFor();
    await summaries.getByText("0, 0, 1250 N").waitFor();
    await summaries.getByText("1 bolt(s) fail a check; see the warnings.").waitFor();
    await summaries.getByText("Push force (N) over push displacement (mm)").waitFor();
    await summaries.getByText("Load curve").scrollIntoViewIfNeeded();
    await page.screenshot({ path: ARTIFACTS + "/fea-result-summaries.png" });
  });

  it("steps through the load cases with the frames player's Next frame", async () => {
    const cases = [
      { id: "lc1", index: 0, name: "Lift", max_von_mises: 120, max_displacement: 0.2 },
      { id: "lc2", index: 1, name: "Brake", max_von_mises: 180, max_displacement: 0.3 },
      { id: "lc3", index: 2, name: "Corner", max_von_mises: 90, max_displacement: 0.1 },
    ];
    const { page } = await openSolvedJob(suite, {
      job: {
        ...job,
        summary: {
          frames: cases.map((c) => ({ load_case: c.id, name: c.name })),
          load_cases: cases,
          governing_case: { index: 1 },
        },
      },
      n: N,
      height: 1000,
    });
    const section = page.getByTestId("fea-result-summaries").getByRole("region", { name: "Load cases" });
    await section.getByText("Brake (governing)").waitFor();
    const label = section.getByTestId("fea-frame-label");
    // At the end state the player shows the last case.
    await section.getByText("Load case: load case Corner").waitFor();
    await section.getByRole("button", { name: "Next frame" }).click();
    await section.getByText("Load case: load case Lift").waitFor();
    await section.getByRole("button", { name: "Next frame" }).click();
    await section.getByText("Load case: load case Brake").waitFor();
    expect(await label.textContent()).toBe("Load case: load case Brake");
    expect(await section.getByRole("slider", { name: "Load case" }).inputValue()).toBe("1");
    await page
      .getByTestId("fea-results-panel")
      .getByText("Increment shown: load case Brake (frame 2 of 3); the end state is the last frame.")
      .waitFor();
  });

  it("picks a face of the result for a level set and draws it with its contour", async () => {
    const { run, page } = await openResults();
    const panel = page.getByTestId("fea-results-panel");
    await panel.getByText("level set on faces", { exact: true }).click();
    await run.until(`${FEA}.getState().levelSet?.picking === true`, "picking faces");
    await page.evaluate(`${HOOK}.viewport.fit(false)`);
    // A click on the block, clear of the panel, picks the model face under it.
    const at = (await page.evaluate(`(() => {
      const r = ${FEA}.getState().results.get("j1").result;
      const canvas = document.querySelector("${CANVAS}").getBoundingClientRect();
      const panel = document.querySelector("[data-testid=fea-results-panel]").getBoundingClientRect();
      for (let t = 0; t < r.triFace.length; t++) {
        const c = [0, 1, 2].map((k) => [0, 1, 2].reduce((sum, j) => sum + r.nodes[3 * r.tris[3 * t + j] + k], 0) / 3);
        const p = ${HOOK}.viewport.project(c);
        if (p.x > canvas.left + 20 && p.x < Math.min(canvas.right, panel.left) - 20 && p.y > canvas.top + 20 && p.y < canvas.bottom - 20)
          return p;
      }
      return null;
    })()`)) as { x: number; y: number };
    await page.mouse.click(at.x, at.y);
    await run.until(`${FEA}.getState().levelSet?.faces.length === 1`, "a picked face");
    await panel.getByText(/1 contour line\(s\), 0 closed; on the faces/).waitFor();
    await run.until(
      `/^weld:0 patch:[1-9]\\d* contour:[1-9]/.test(document.querySelector("${CANVAS}")?.dataset.feaOverlay ?? "")`,
      "the picked face and its contour drawn",
    );
    expect(
      await panel.getByText("1 picked face(s) have no face in the model", { exact: false }).count(),
    ).toBe(1);
    await page.screenshot({ path: ARTIFACTS + "/fea-level-set.png" });
  });
});
