/**
 * The study dialog's Solution tab in headless Chromium (mock mode): a plastic static study with
 * contact pairs, every section's advanced settings shown. Times, each to the end of React's
 * commit with the style and layout it forces (read back at once; paint follows in the next
 * frame whatever the page does):
 * - opening the dialog on its Solution tab, as a study link does;
 * - switching to the Solution tab from the Model tab;
 * - one keystroke in a numeric field (Newton iterations), from keydown to the end of its work.
 * Aims: opening under 300 ms, a keystroke under 16 ms (p95).
 * Run after a build: npm run build:page && node bench/feaStudyDialog.browser.mjs
 * (PAGE_DIST measures another build; PAIRS sets the number of contact pairs, RUNS the openings).
 */
import { loadavg } from "node:os";
import { documentReady, line, press, timeKeystrokes, withMockPage } from "./harness.mjs";

const PAIRS = Number(process.env.PAIRS ?? 40);
const RUNS = Number(process.env.RUNS ?? 15);

await withMockPage({ viewport: { width: 1600, height: 900 }, ready: documentReady }, async (page) => {
  // The study as the document would hold it, every section's advanced settings open.
  await page.evaluate((pairs) => {
    const face = (i) => [{ feature_id: "f" + i, role: "face" + i, kind: "face" }];
    const study = {
      id: "s1",
      name: "Clamp",
      analysis: "static",
      solver: { reference_temperature: 20, plasticity: true, nlgeom: true },
      connections: {
        mode: "contact",
        friction: 0.15,
        pairs: Array.from({ length: pairs }, (_, i) => ({
          id: "p" + i,
          name: "pair " + i,
          a: face(2 * i),
          b: face(2 * i + 1),
          kind: i % 3 === 0 ? "bonded" : "frictional",
          ...(i % 4 === 0 ? { penalty: 10, sliding: "large" } : {}),
        })),
      },
      loads: [{ id: "l1", kind: "bolt_preload", targets: face(999) }],
    };
    const hook = window.__kelda;
    const document = hook.mainStore.getState().document;
    hook.mainStore.getState().set({ document: { ...document, fea_studies: [study] } });
    const sections = ["steps", "nonlinear", "contact", "linear", "output", "time", "eigen"];
    localStorage.setItem(
      "kelda.fea.advanced",
      JSON.stringify(Object.fromEntries(sections.map((s) => [s, true]))),
    );
    hook.mainStore.getState().setWorkspace("FEA");
  }, PAIRS);

  // Times from a start mark to the first commit that shows the dialog in the mode asked for.
  await page.evaluate(() => {
    window.__bench = {
      timeTo(mode, start) {
        return new Promise((resolve) => {
          const done = () => {
            const dialog = document.querySelector('[data-testid="fea-study-dialog"]');
            if (dialog?.dataset.mode !== mode) return false;
            dialog.getBoundingClientRect();
            void document.body.offsetHeight;
            resolve(performance.now() - start);
            return true;
          };
          const observer = new MutationObserver(() => done() && observer.disconnect());
          observer.observe(document.body, { subtree: true, childList: true, attributes: true });
        });
      },
    };
  });

  const openings = [];
  for (let i = 0; i < RUNS; i++) {
    openings.push(
      await page.evaluate(() => {
        const fea = window.__kelda.feaStore.getState();
        const start = performance.now();
        const shown = window.__bench.timeTo("solution", start);
        fea.openDialog({ kind: "study", studyId: "s1", tab: "solution" });
        return shown;
      }),
    );
    await page.evaluate(() => window.__kelda.feaStore.getState().openDialog(null));
    await page.waitForFunction(() => !document.querySelector('[data-testid="fea-study-dialog"]'));
  }

  const switches = [];
  for (let i = 0; i < RUNS; i++) {
    await page.evaluate(() =>
      window.__kelda.feaStore.getState().openDialog({ kind: "study", studyId: "s1", tab: "model" }),
    );
    const tab = page.getByTestId("fea-study-dialog").getByRole("tab", { name: "Solution" });
    await tab.waitFor();
    await page.evaluate(() => {
      window.addEventListener(
        "pointerdown",
        () => (window.__switch = window.__bench.timeTo("solution", performance.now())),
        { capture: true, once: true },
      );
    });
    await tab.click();
    switches.push(await page.evaluate(() => window.__switch));
    await page.evaluate(() => window.__kelda.feaStore.getState().openDialog(null));
    await page.waitForFunction(() => !document.querySelector('[data-testid="fea-study-dialog"]'));
  }

  await page.evaluate(() =>
    window.__kelda.feaStore.getState().openDialog({ kind: "study", studyId: "s1", tab: "solution" }),
  );
  const field = page
    .getByTestId("fea-study-dialog")
    .getByRole("textbox", { name: "Iterations", exact: true })
    .first();
  await field.click();
  await timeKeystrokes(page, '[data-testid="fea-study-dialog"]');
  for (const key of [
    "4",
    "0",
    "Backspace",
    "Backspace",
    "1",
    "2",
    "0",
    "Backspace",
    "Backspace",
    "Backspace",
  ].concat(Array(10).fill(["3", "Backspace"]).flat()))
    await press(page, key);
  const keys = await page.evaluate(() => window.__keys.samples);
  const sections = await page.evaluate(() =>
    [...document.querySelectorAll('[data-testid="fea-study-dialog"] section[data-section]')].map((s) =>
      s.getAttribute("aria-label"),
    ),
  );
  const fields = await page.evaluate(
    () =>
      document.querySelectorAll(
        '[data-testid="fea-study-dialog"] input, [data-testid="fea-study-dialog"] button',
      ).length,
  );

  console.log(`Solution tab: ${sections.join(", ")}; ${fields} inputs and buttons; ${PAIRS} contact pairs`);
  console.log(line("open the dialog on its Solution tab", openings) + "  (aim < 300 ms)");
  console.log(line("switch from Model to Solution", switches) + "  (aim < 300 ms)");
  console.log(line("keystroke in Newton iterations", keys) + "  (aim < 16 ms)");
  console.log(`load average ${loadavg()[0].toFixed(1)}`);
});
