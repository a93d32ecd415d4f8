// Reports reached as a person reaches them: the browser tree's "Reports"
// section lists every report the backend keeps, opens a closed one again and
// deletes one, keeps the window through a malformed listing and shows a long one
// row by row; a results link in a report opens the study's results view, or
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

describe('the "Reports" section given a hostile listing', () => {
  const RELIST = { event: "close", report: { report_id: "gone" } };

  it("keeps the window, lists the good entries, fails alone and shows a later good listing", async () => {
    backend = await FakeBackendServer.start(backendPort());
    const scripted = backend.backend;
    let answer: unknown = {
      reports: [
        null,
        { report_id: "titled-object", title: { text: "x" }, doc_id: null },
        { title: "Without an id" },
        { report_id: 7, title: "Number id" },
        "r-text",
        { report_id: "good", title: "Stress summary", doc_id: 5 },
        { report_id: "listed-twice", title: ["a"] },
        { report_id: "listed-twice", title: "Second" },
      ],
    };
    // Not the table's shape, on purpose.
    scripted.handlers.set("report.list", (p) => (p.all === true ? answer : { reports: [] }) as never);
    const run = await suite.open("/", hasDocument);
    await run.page.setViewportSize({ width: 1600, height: 900 });
    const tree = run.page.getByRole("navigation", { name: "Browser" });
    const rows = () =>
      tree
        .locator("[data-report-row]")
        .evaluateAll((all) => all.map((r) => r.getAttribute("data-report-row")));
    await tree.getByRole("button", { name: "Stress summary", exact: true }).waitFor();
    expect(await rows()).toEqual(["titled-object", "good", "listed-twice"]);
    // An entry whose title is not a text is listed under the stand-in title.
    expect(await tree.locator('[data-report-row="titled-object"] button').textContent()).toBe("Report");

    answer = { reports: [{ report_id: "fresh", title: "Fresh report", doc_id: null }] };
    scripted.notify("report.changed", RELIST);
    await tree.getByRole("button", { name: "Fresh report", exact: true }).waitFor();
    expect(await rows()).toEqual(["fresh"]);

    // A fault in the section (a listing planted past the reader) shows in the section alone.
    await run.page.evaluate(`${HOOK}.reports.getState().setListed([null])`);
    const failed = tree.locator("[data-boundary-failed]");
    await failed.waitFor();
    expect(await failed.getByRole("alert").textContent()).toMatch(
      /^The "Reports" section could not be shown: /,
    );
    expect(await run.page.getByRole("heading", { name: "Browser" }).isVisible()).toBe(true);
    answer = { reports: [{ report_id: "later", title: "Later report", doc_id: null }] };
    scripted.notify("report.changed", RELIST);
    await tree.getByRole("button", { name: "Later report", exact: true }).waitFor();
    expect(await failed.count()).toBe(0);
    // The failure was logged, by React and by the section; nothing else was.
    expect(run.errors.every((e) => /reading 'title'|could not be shown/.test(e))).toBe(true);
    run.errors.length = 0;
  });

  it("draws only the rows in view of 100,000 and reaches the last by scrolling", async () => {
    backend = await FakeBackendServer.start(backendPort());
    const scripted = backend.backend;
    const COUNT = 100_000;
    const all = Array.from({ length: COUNT }, (_, i) => ({
      report_id: "r" + (i + 1),
      doc_id: null,
      title: "Report " + (i + 1),
    }));
    scripted.handlers.set("report.list", (p) => ({ reports: p.all === true ? all : [] }));
    scripted.handlers.set("report.reopen", (p) => ({
      ...all.find((r) => r.report_id === p.report_id),
      html: "<h1>Last</h1>",
      revision: 1,
    }));
    const run = await suite.open("/", hasDocument);
    await run.page.setViewportSize({ width: 1600, height: 900 });
    const tree = run.page.getByRole("navigation", { name: "Browser" });
    await tree.getByRole("button", { name: "Report 1", exact: true }).waitFor();
    expect(await tree.getByRole("button", { name: /^Reports/ }).textContent()).toBe("Reports" + COUNT);
    const drawn = () => tree.locator("[data-report-row]").count();
    expect(await drawn()).toBeLessThan(50);

    const list = tree.locator("[data-report-rows]");
    await list.hover();
    await run.page.mouse.wheel(0, COUNT * 30);
    const last = tree.getByRole("button", { name: "Report " + COUNT, exact: true });
    await last.waitFor();
    expect(await drawn()).toBeLessThan(50);
    await last.dblclick();
    await run.page.getByRole("tab", { name: new RegExp("Report " + COUNT) }).waitFor();
    expect(scripted.calls.filter((c) => c.method === "report.reopen").map((c) => c.params)).toEqual([
      { report_id: "r" + COUNT },
    ]);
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
