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
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { loadavg } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const dist = process.env.PAGE_DIST ?? fileURLToPath(new URL("../dist", import.meta.url));
const PARAMS = Number(process.env.PARAMS ?? 1000);
const KEYS = Number(process.env.KEYS ?? 40);
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".woff2": "font/woff2" };

const server = createServer((request, response) => {
  let path = join(dist, new URL(request.url ?? "/", "http://x").pathname);
  if (!path.startsWith(dist) || !statSync(path, { throwIfNoEntry: false })?.isFile())
    path = join(dist, "index.html");
  response.writeHead(200, { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream" });
  createReadStream(path).pipe(response);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const url = "http://127.0.0.1:" + server.address().port + "/?mock=1";

const percentile = (samples, q) => {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};
const line = (name, samples) =>
  `${name.padEnd(40)} n ${String(samples.length).padStart(3)}  median ${percentile(samples, 0.5).toFixed(2)} ms` +
  `  p95 ${percentile(samples, 0.95).toFixed(2)} ms  max ${Math.max(...samples).toFixed(2)} ms`;

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--enable-unsafe-swiftshader", "--no-first-run"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.on("console", (m) => m.type() === "error" && console.error("page:", m.text()));
  await page.goto(url);
  await page.waitForFunction(() => window.__kelda?.mainStore.getState().document != null, undefined, {
    timeout: 60_000,
  });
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
  for (const key of keys) {
    const before = await page.evaluate(() => window.__keys.samples.length);
    await page.keyboard.press(key);
    await page.waitForFunction((n) => window.__keys.samples.length > n, before);
  }
  const samples = await page.evaluate(() => window.__keys.samples);
  const rows = await page.evaluate(() => document.querySelectorAll("[data-param-row]").length);
  console.log(`${rows} parameter rows, a chain of ${PARAMS}; typing in the expression of ${middle}`);
  console.log(line("keystroke to the shown value", samples) + "  (aim < 16 ms)");
  console.log(`load average ${loadavg()[0].toFixed(1)}`);
} finally {
  await browser.close();
  server.close();
}
