/**
 * The Optimise panel while a Pareto run streams its rows, in headless Chromium: 5,000
 * `optimize.progress` rows at 50 per second with the results table and the Pareto plot shown.
 * The figure is each row from its merge to the panel's commit with style and layout done, and
 * to the next frame (which waits for the display's next frame too), read over the 200 rows
 * that arrive before the table holds 1,000, 2,500 and 5,000 rows. Aim: under 16 ms.
 * Run with: node bench/optimise.browser.mjs (ROWS and RATE change the load).
 */
import { loadavg } from "node:os";
import { bundle, percentile, withScriptPage } from "./harness.mjs";

const ROWS = Number(process.env.ROWS ?? 5_000);
const RATE = Number(process.env.RATE ?? 50);
const MARKS = [1_000, 2_500, 5_000].filter((n) => n <= ROWS);
const WINDOW = 200;

const code = await bundle("./optimise.entry.tsx", { transform: { jsx: "react-jsx" } });

await withScriptPage({ code }, async (page) => {
  page.setDefaultTimeout(0);
  const load = loadavg()[0];
  const result = await page.evaluate(
    async ({ count, rate }) => {
      const { emit, merges, frames } = window.bench;
      let best = 0;
      let bestValue = Infinity;
      const begun = performance.now();
      for (let i = 0; i < count; i++) {
        const started = performance.now();
        const t = 1 + ((i * 7919) % 1000) / 250;
        const r = 0.5 + ((i * 104729) % 1000) / 1000;
        const mass = 10 * t + r + ((i * 31) % 17) / 10;
        const compliance = 100 / t + 5 / r + ((i * 13) % 11) / 10;
        const ok = i % 23 !== 0;
        if (ok && mass + compliance < bestValue) {
          bestValue = mass + compliance;
          best = i;
        }
        emit({
          job_id: "j1",
          best,
          row: {
            index: i,
            values: { t, r },
            metrics: ok ? { mass, compliance } : {},
            ok,
            feasible: i % 7 !== 0,
            objective: ok ? mass + compliance : null,
            error: ok ? null : "regeneration failed",
          },
        });
        await new Promise((resolve) =>
          setTimeout(resolve, Math.max(0, 1000 / rate - (performance.now() - started))),
        );
      }
      const elapsed = performance.now() - begun;
      await new Promise((resolve) => setTimeout(resolve, 300));
      return {
        elapsed,
        merges: [...merges],
        frames: [...frames],
        rows: document.querySelectorAll('table[aria-label="Optimisation results"] tbody tr[aria-rowindex]')
          .length,
        points: document.querySelectorAll('svg[aria-label="Pareto plot"] circle').length,
      };
    },
    { count: ROWS, rate: RATE },
  );
  const figure = (list) =>
    `median ${percentile(list, 0.5).toFixed(1)} ms, p95 ${percentile(list, 0.95).toFixed(1)} ms, slowest ${Math.max(...list).toFixed(1)} ms`;
  console.log(
    `optimise panel, ${ROWS} rows at ${RATE}/s over ${(result.elapsed / 1000).toFixed(1)} s ` +
      `(load average ${load.toFixed(1)} before, ${loadavg()[0].toFixed(1)} after); ` +
      `${result.merges.length} merges; table rows drawn ${result.rows}, plot circles ${result.points}`,
  );
  for (const mark of MARKS) {
    const from = Math.max(0, mark - WINDOW);
    console.log(
      `  rows ${from + 1}–${mark}: merge to commit and layout ${figure(result.merges.slice(from, mark))}; ` +
        `to the next frame ${figure(result.frames.slice(from, mark))} (aim: under 16 ms)`,
    );
  }
});
