/**
 * The inspect overlay following an orbit: 24 curvature combs of 256 samples
 * each (teeth and envelopes) drawn over the demo bodies of the mock page in
 * headless Chromium (SwiftShader). The viewport orbits for ORBIT_MS; the figure
 * is the time the overlay takes to redraw after each rendered frame (mean,
 * median, 95th percentile, maximum), and the frame rate beside it.
 * Run after a build: npm run build:page && node bench/inspectCombs.browser.mjs
 * (PAGE_DIST measures another build; COMBS, SAMPLES and ORBIT_MS change the load).
 */
import { oneTabReady, orbit, showDemo, spread, withMockPage } from "./harness.mjs";

const COMBS = Number(process.env.COMBS ?? 24);
const SAMPLES = Number(process.env.SAMPLES ?? 256);
const ORBIT_MS = Number(process.env.ORBIT_MS ?? 15_000);

await withMockPage(
  { viewport: { width: 1400, height: 900 }, ready: oneTabReady, quiet: /404|not found/ },
  async (page) => {
    await showDemo(page);
    await page.evaluate(
      async ({ combs, samples }) => {
        const hook = window.__kelda;
        const box = hook.viewport.visibleBox();
        const lo = box.min.toArray();
        const hi = box.max.toArray();
        const size = Math.max(hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]);
        // Helices around the bodies: each tooth points outwards by its comb's curvature.
        const overlayCombs = Array.from({ length: combs }, (_, c) => {
          const points = [];
          const tips = [];
          const radius = size * (0.2 + (0.3 * c) / combs);
          for (let i = 0; i < samples; i++) {
            const a = (2 * Math.PI * i) / samples;
            const z = lo[2] + ((hi[2] - lo[2]) * c) / combs;
            const p = [Math.cos(a) * radius, Math.sin(a) * radius, z];
            const k = 0.05 * size * (1 + 0.5 * Math.sin(3 * a + c));
            points.push(p);
            tips.push([p[0] * (1 + k / radius), p[1] * (1 + k / radius), z]);
          }
          return { points, tips };
        });
        hook.mainStore.getState().setWorkspace("Inspect");
        hook.inspectStore.getState().setTool("curvature");
        // The panel starts with no combs: the bench's go in once it is there.
        const deadline = performance.now() + 60_000;
        while (!document.querySelector('[data-testid="inspect-panel"]')) {
          if (performance.now() > deadline) throw new Error("the panel never showed");
          await new Promise((r) => setTimeout(r, 10));
        }
        await new Promise((r) => setTimeout(r, 0));
        hook.inspectStore.getState().setOverlay({ combs: overlayCombs });
      },
      { combs: COMBS, samples: SAMPLES },
    );
    await page.waitForFunction(
      (combs) => document.querySelectorAll("svg.inspect-overlay .comb").length >= combs,
      COMBS,
      { timeout: 60_000 },
    );
    const result = await orbit(page, "inspectOverlayTiming", ORBIT_MS);
    const shown = await page.evaluate(() => document.querySelectorAll("svg.inspect-overlay .comb").length);
    const { mean, median, p95, max } = spread(result.samples);
    console.log(`renderer: ${result.renderer}`);
    console.log(
      `${shown} combs of ${SAMPLES} samples, ${result.samples.length} frames of orbit (${result.fps.toFixed(1)} fps)`,
    );
    console.log(
      `overlay following a frame: mean ${mean.toFixed(3)} ms, median ${median.toFixed(3)} ms, p95 ${p95.toFixed(3)} ms, max ${max.toFixed(3)} ms (aim: under 8 ms)`,
    );
  },
);
