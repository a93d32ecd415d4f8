/**
 * The run panel while a solve streams its events, in headless Chromium: 20,000
 * `fea.event` notifications at 2,000 per second (iterations, Newton steps,
 * increments and phases), folded in batches at most every 100 ms with the panel
 * open. The figure is each flush from the fold to the panel's commit: median and
 * slowest. Aim: under 16 ms.
 * Run with: node bench/runPanel.browser.mjs (EVENTS and RATE change the load).
 */
import { bundle, withScriptPage } from "./harness.mjs";

const EVENTS = Number(process.env.EVENTS ?? 20_000);
const RATE = Number(process.env.RATE ?? 2_000);

const code = await bundle("./runPanel.entry.tsx", { transform: { jsx: "react-jsx" } });

await withScriptPage({ code }, async (page) => {
  const result = await page.evaluate(
    async ({ count, rate }) => {
      const { emit, flushes, frames } = window.bench;
      const job = { job_id: "j1", study_id: "s1", kind: "solve", status: "running", branch: "main" };
      let seq = 0;
      const event = (i) => {
        seq++;
        const t = seq / rate;
        if (i % 500 === 0)
          return { seq, t, type: "phase", phase: ["mesh", "assemble", "solve", "write"][(i / 500) % 4] };
        if (i % 50 === 0)
          return {
            seq,
            t,
            type: "increment",
            family: "load",
            from: (i - 50) / count,
            fraction: i / count,
            status: "converged",
            increment: i / 50,
          };
        if (i % 3 === 0)
          return {
            seq,
            t,
            type: "step",
            residual: 1 / (1 + (i % 40)),
            change: 0.1 / (1 + (i % 40)),
            residual_tol: 1e-6,
            displacement_tol: 1e-6,
            iteration: i % 40,
          };
        return { seq, t, type: "iter", k: seq, residual: Math.exp(-seq / 2000) };
      };
      const perTick = rate / 100;
      const begun = performance.now();
      for (let i = 0; i < count;) {
        const started = performance.now();
        for (let n = 0; n < perTick && i < count; n++, i++)
          emit("fea.event", {
            doc_id: "doc-1",
            study_id: "s1",
            job: { ...job, seq: seq + 1, progress: i / count, phase: "solve" },
            event: event(i),
          });
        await new Promise((resolve) => setTimeout(resolve, Math.max(0, 10 - (performance.now() - started))));
      }
      const elapsed = performance.now() - begun;
      await new Promise((resolve) => setTimeout(resolve, 300));
      const times = [...flushes].sort((a, b) => a - b);
      const framed = [...frames].sort((a, b) => a - b);
      const panel = document.querySelector('[data-testid="fea-run-panel"]');
      return {
        flushes: times.length,
        elapsed,
        median: times[Math.floor(times.length / 2)],
        p95: times[Math.floor(times.length * 0.95)],
        max: times[times.length - 1],
        frameMedian: framed[Math.floor(framed.length / 2)],
        frameMax: framed[framed.length - 1],
        log: panel?.textContent?.match(/Event log \((\d+)\)/)?.[1] ?? "none",
      };
    },
    { count: EVENTS, rate: RATE },
  );
  console.log(
    `run panel, ${EVENTS} events at ${RATE}/s over ${(result.elapsed / 1000).toFixed(1)} s: ${result.flushes} flushes, median ${result.median.toFixed(1)} ms, ` +
      `95th percentile ${result.p95.toFixed(1)} ms, slowest ${result.max.toFixed(1)} ms (aim: under 16 ms); ` +
      `to the next frame: median ${result.frameMedian.toFixed(1)} ms, slowest ${result.frameMax.toFixed(1)} ms; ` +
      `event log shows ${result.log}`,
  );
});
