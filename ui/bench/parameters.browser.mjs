/**
 * The parameters dialog with 1,000 document parameters in headless Chromium (mock mode): one
 * keystroke in an expression field, from keydown to the end of the commit that shows the draft's
 * value, with the style and layout it forces (read back at once). Each parameter after the first
 * uses the one before it, so a draft is evaluated against the whole chain; the typed draft stays
 * valid (a length times a number).
 * Aim: under 16 ms (p95).
 * Run after a build: npm run build:page && node bench/parameters.browser.mjs
 * (PAGE_DIST measures another build; PARAMS sets the number of parameters, KEYS the keystrokes).
 */
import { loadavg } from "node:os";
import { documentReady, line, press, withMockPage } from "./harness.mjs";

const PARAMS = Number(process.env.PARAMS ?? 1000);
const KEYS = Number(process.env.KEYS ?? 40);

await withMockPage({ viewport: { width: 1600, height: 1000 }, ready: documentReady }, async (page) => {
  await page.evaluate((count) => {
    const main = window.__kelda.mainStore.getState();
    const parameters = Array.from({ length: count }, (_, i) => ({
      name: "p" + i,
      expression: i === 0 ? "10 mm" : "p" + (i - 1) + " + 1 mm",
      unit: "mm",
      value: 10 + i,
    }));
    main.set({ document: { ...main.document, parameters } });
    main.openDialog({ kind: "params" });
  }, PARAMS);
  const middle = "p" + Math.floor(PARAMS / 2);
  const field = page.getByRole("textbox", { name: "Expression of " + middle, exact: true });
  await field.waitFor({ timeout: 60_000 });
  // A draft that stays valid while digits are typed: a length times a number.
  await field.fill("p" + (Math.floor(PARAMS / 2) - 1) + " * 1");
  await page.evaluate((key) => {
    const bench = (window.__keys = { start: 0, samples: [] });
    const cell = document.querySelector(`[data-param-row="${key}"] [data-value]`);
    window.addEventListener("keydown", () => (bench.start = performance.now()), true);
    new MutationObserver(() => {
      cell.getBoundingClientRect();
      void document.body.offsetHeight;
      if (bench.start > 0) bench.samples.push(performance.now() - bench.start);
      bench.start = 0;
    }).observe(cell, { subtree: true, childList: true, characterData: true });
  }, middle);
  // Digits change the draft's value at every keystroke; Backspace takes them back.
  const keys = [];
  for (let i = 0; keys.length < KEYS; i++) keys.push(i % 4 === 3 ? "Backspace" : String((i % 9) + 1));
  for (const key of keys) await press(page, key);
  const samples = await page.evaluate(() => window.__keys.samples);
  const rows = await page.evaluate(() => document.querySelectorAll("[data-param-row]").length);
  console.log(`${rows} parameter rows, a chain of ${PARAMS}; typing in the expression of ${middle}`);
  console.log(line("keystroke to the shown value", samples) + "  (aim < 16 ms)");
  console.log(`load average ${loadavg()[0].toFixed(1)}`);
});
