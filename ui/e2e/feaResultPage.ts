// A solved job's result shown in mock mode: the page's backend address is a fake host whose
// result file is a block of n × n × n cubes, the document gets one static study, and the job
// goes into the FEA store with the results view on, until the result surface is drawn.
import type { Page } from "playwright-core";
import { blockResult } from "../src/fea/extract/blockFixture";
import { HOOK, type PageRun, type PageSuite } from "./harness";

export const CANVAS = "[data-testid=viewport] canvas";
export const BACKEND = "http://results.test";
export const FILE_URL = BACKEND + "/fea/result/j1/r.afr";
export const FEA = `${HOOK}.feaStore`;
/** Boundary triangles of the block of n cubes a side: two per cube face on each of the six sides. */
export const blockTriangles = (n: number) => 12 * n * n;

/**
 * Shows `job` (job "j1" of study "s1", result file "r.afr") over a block of `n` cubes a side, or
 * over `result` when given; `study` replaces the static study, `files` serves more files by URL.
 */
export async function openSolvedJob(
  suite: PageSuite,
  {
    job,
    n,
    height,
    result,
    study = { id: "s1", name: "Bracket", analysis: "static" },
    files = {},
  }: {
    job: object;
    n: number;
    height: number;
    result?: ArrayBuffer;
    study?: object;
    files?: Record<string, ArrayBuffer>;
  },
): Promise<{ run: PageRun; page: Page }> {
  const run = await suite.openMockDocument({ width: 1600, height });
  const page = run.page;
  const served = new Map(Object.entries({ ...files, [FILE_URL]: result ?? blockResult({ n }) }));
  await page.route(BACKEND + "/**", (route) => {
    const file = served.get(route.request().url());
    return file
      ? route.fulfill({ status: 200, body: Buffer.from(file), contentType: "application/octet-stream" })
      : route.fulfill({ status: 404, body: "" });
  });
  await page.evaluate(`(() => {
    const s = ${HOOK}.mainStore;
    const doc = s.getState().document;
    s.setState({ backendUrl: ${JSON.stringify(BACKEND)}, document: { ...doc, fea_studies: [${JSON.stringify(study)}] } });
    s.getState().setWorkspace("FEA");
  })()`);
  await run.until(`${FEA}.getState().studyId === "s1"`, "the active study");
  await page.evaluate(
    `${FEA}.getState().set({ jobs: { j1: ${JSON.stringify(job)} }, current: { s1: "j1" }, view: "results" })`,
  );
  await run.until(
    `document.querySelector("${CANVAS}")?.dataset.fea === "result:j1:${blockTriangles(n)}"`,
    "the result surface",
  );
  return { run, page };
}
