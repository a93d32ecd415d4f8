/**
 * How long a listing of reports holds the page: the browser tree's "Reports" section given
 * 10,000 and 100,000 listed reports, and 20 reports whose titles are 1 MB each, in headless
 * Chromium (mock mode; `report.list` is answered in the page with the text of the backend's
 * answer, parsed as the connection parses it).
 * Each figure runs from the answer's arrival to the end of the first frame after the section
 * shows its count, with layout forced there; an empty listing comes first each time, so every
 * run draws the section anew.
 * Run after a build: npm run build:page && node bench/reportList.browser.mjs
 * (PAGE_DIST measures another build).
 */
import { loadavg } from "node:os";
import { documentReady, withMockPage } from "./harness.mjs";

const CASES = [
  { name: "10,000 reports", count: 10_000, titleLength: 0 },
  { name: "100,000 reports", count: 100_000, titleLength: 0 },
  { name: "20 reports, 1 MB titles", count: 20, titleLength: 1 << 20 },
];
const RUNS = Number(process.env.RUNS ?? 3);

await withMockPage({ viewport: { width: 1600, height: 900 }, ready: documentReady }, async (page) => {
  await page.evaluate(() => {
    const hook = window.__kelda;
    const client = hook.session.client;
    const request = client.request.bind(client);
    window.__listing = '{"reports":[]}';
    // The answer's text is parsed on arrival, as the connection does.
    client.request = (method, ...rest) =>
      method === "report.list" ? Promise.resolve(JSON.parse(window.__listing)) : request(method, ...rest);
    hook.reports.getState().setOffered(true);
  });

  for (const { name, count, titleLength } of CASES) {
    const samples = [];
    for (let run = 0; run < RUNS; run++) {
      const sample = await page.evaluate(
        async ({ count, titleLength }) => {
          const hook = window.__kelda;
          const reports = hook.reports.getState();
          const sectionShows = (n) =>
            [...document.querySelectorAll('nav[aria-label="Browser"] button')].some(
              (b) => b.textContent === "Reports" + n,
            );
          const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
          window.__listing = '{"reports":[]}';
          await reports.refreshListing();
          while (sectionShows(count)) await frame();
          const long = titleLength > 0 ? "t".repeat(titleLength) : "";
          window.__listing = JSON.stringify({
            reports: Array.from({ length: count }, (_, i) => ({
              report_id: "r" + i,
              doc_id: null,
              title: long ? i + long : "Report " + (i + 1),
            })),
          });
          // Let the building of the answer end before the clock starts.
          await new Promise((resolve) => setTimeout(resolve, 50));
          const start = performance.now();
          await reports.refreshListing();
          while (!sectionShows(count)) await frame();
          void document.body.offsetHeight;
          await frame();
          return performance.now() - start;
        },
        { count, titleLength },
      );
      samples.push(sample);
    }
    const sorted = [...samples].sort((a, b) => a - b);
    console.log(
      `${name.padEnd(26)} held: median ${sorted[sorted.length >> 1].toFixed(0)} ms (${samples.map((s) => s.toFixed(0)).join(", ")})`,
    );
  }
  console.log(`load average ${loadavg()[0].toFixed(1)}`);
});
