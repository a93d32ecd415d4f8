// Reports reached as a person reaches them: the browser tree's "Reports"
// section lists every report the backend keeps, opens a closed one again and
// deletes one; a results link in a report opens the study's results view, or
// says the study is not in the document.
import { afterEach, describe, expect, it } from "vitest";
import { backendPort, FakeBackendServer, hasDocument, HOOK, pageSuite, toastShown } from "./harness";
import { FEA, openSolvedJob } from "./feaResultPage";

// Mock mode asks for "/demo/mesh", which the test's static server does not have.
const suite = pageSuite([/status of 404/]);
let backend: FakeBackendServer | null = null;

afterEach(async () => {
  await backend?.close();
  backend = null;
});

const KEPT = [
  { report_id: "r1", doc_id: null, title: "Stress summary" },
  { report_id: "r2", doc_id: null, title: "Old notes" },
];

describe('the browser tree\'s "Reports"', () => {
  it("lists every kept report, opens a closed one with report.reopen and deletes one with report.delete", async () => {
    backend = await FakeBackendServer.start(backendPort());
    const scripted = backend.backend;
    let kept = [...KEPT];
    // No report is open: only the listing of all reports names them.
    scripted.handlers.set("report.list", (p) => ({ reports: p.all === true ? kept : [] }));
    scripted.handlers.set("report.reopen", (p) => ({
      ...kept.find((r) => r.report_id === p.report_id),
      html: "<h1>Stress summary</h1>",
      revision: 1,
      session_id: null,
    }));
    scripted.handlers.set("report.delete", (p) => {
      kept = kept.filter((r) => r.report_id !== p.report_id);
      return { ok: true };
    });
    const run = await suite.open("/", hasDocument);
    await run.page.setViewportSize({ width: 1600, height: 900 });
    const tree = run.page.getByRole("navigation", { name: "Browser" });
    await tree.getByRole("button", { name: "Reports" }).waitFor();
    await tree.getByRole("button", { name: "Stress summary", exact: true }).dblclick();
    await run.page.getByRole("tab", { name: /Stress summary/ }).waitFor();
    expect(scripted.calls.filter((c) => c.method === "report.reopen").map((c) => c.params)).toEqual([
      { report_id: "r1" },
    ]);

    await tree.getByRole("button", { name: "Old notes", exact: true }).click({ button: "right" });
    await run.page
      .getByRole("menu", { name: "Report Old notes" })
      .getByRole("menuitem", { name: "Delete" })
      .click();
    await tree.getByRole("button", { name: "Old notes", exact: true }).waitFor({ state: "detached" });
    expect(scripted.calls.filter((c) => c.method === "report.delete").map((c) => c.params)).toEqual([
      { report_id: "r2" },
    ]);
  });

  it("says why a report cannot be opened", async () => {
    backend = await FakeBackendServer.start(backendPort());
    backend.backend.handlers.set("report.list", (p) => ({ reports: p.all === true ? KEPT : [] }));
    backend.backend.handlers.set("report.reopen", () => {
      throw new Error("report r1 is gone");
    });
    const run = await suite.open("/", hasDocument);
    await run.page.setViewportSize({ width: 1600, height: 900 });
    const tree = run.page.getByRole("navigation", { name: "Browser" });
    await tree.getByRole("button", { name: "Stress summary", exact: true }).click({ button: "right" });
    await run.page.getByRole("menuitem", { name: "Open" }).click();
    await run.until(toastShown("Could not open the report: Error: report r1 is gone"), "the failure");
  });
});

describe("a results link in a report", () => {
  const job = {
    job_id: "j1",
    study_id: "s1",
    kind: "solve",
    status: "ok",
    analysis: "static",
    result_file: "r.afr",
  };

  it("opens the study's results view on the linked field, or says the study is not in the document", async () => {
    const { run, page } = await openSolvedJob(suite, { job, n: 2, height: 900 });
    // Back to the model, as a person reading the report would be.
    await page.evaluate(`(() => {
      ${FEA}.getState().set({ view: "setup", field: null });
      ${HOOK}.mainStore.getState().setWorkspace("Solid");
    })()`);
    const html =
      '<a id="ok" href="kelda://fea-results/s1/von_mises">stress</a> <a id="gone" href="kelda://fea-results/s9">old</a>';
    await page.evaluate(
      `${HOOK}.reports.getState().open(${JSON.stringify({ id: "r1", title: "Study report", html, docId: null, revision: 1 })})`,
    );
    const frame = await (await page.waitForSelector('[data-report="r1"] iframe')).contentFrame();
    await frame!.locator("#ok").click();
    await run.until(
      `${HOOK}.mainStore.getState().workspace === "FEA" && ${FEA}.getState().view === "results"`,
      "the results view",
    );
    expect(await page.evaluate(`(({ studyId, field }) => ({ studyId, field }))(${FEA}.getState())`)).toEqual({
      studyId: "s1",
      field: "von_mises",
    });
    await page.getByTestId("fea-results-panel").waitFor();

    // Only the report in front has a frame: this one went with the report, and coming to
    // the front again builds a new one.
    await page.waitForSelector('[data-report="r1"] iframe', { state: "detached" });
    await page.evaluate(`${HOOK}.reports.getState().bringToFront("r1")`);
    const again = await (await page.waitForSelector('[data-report="r1"] iframe')).contentFrame();
    await again!.locator("#gone").click();
    await run.until(toastShown("No FEA study s9 in the document"), "the explanation");
  });
});
