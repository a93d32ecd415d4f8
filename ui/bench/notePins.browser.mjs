/**
 * Note pins following an orbit: 200 open notes, each with an anchor placed on
 * the demo bodies' bounding box, shown as pins over the viewport of the mock
 * page in headless Chromium (SwiftShader). The viewport orbits for ORBIT_MS;
 * the figure is the time the pins take to follow each rendered frame (mean,
 * 95th percentile, maximum), and the frame rate beside it.
 * Run after a build: npm run build:page && node bench/notePins.browser.mjs
 * (PAGE_DIST measures another build; NOTES and ORBIT_MS change the load).
 */
import { oneTabReady, orbit, showDemo, spread, withMockPage } from "./harness.mjs";

const NOTES = Number(process.env.NOTES ?? 200);
const ORBIT_MS = Number(process.env.ORBIT_MS ?? 15_000);

await withMockPage(
  { viewport: { width: 1400, height: 900 }, ready: oneTabReady, quiet: /404/ },
  async (page) => {
    await showDemo(page);
    await page.evaluate((count) => {
      const hook = window.__kelda;
      const box = hook.viewport.visibleBox();
      // Anchors spread over the faces of the bounding box, with outward normals: some face the
      // camera, some face away, so pins are drawn, faded and left out as an orbit goes round.
      let seed = 7;
      const random = () => ((seed = (seed * 16807) % 2147483647) - 1) / 2147483646;
      const lo = box.min.toArray();
      const hi = box.max.toArray();
      const comments = Array.from({ length: count }, (_, i) => {
        const axis = i % 3;
        const side = (i >> 1) % 2;
        const position = [0, 1, 2].map((k) =>
          k === axis ? (side ? hi[k] : lo[k]) : lo[k] + random() * (hi[k] - lo[k]),
        );
        const normal = [0, 1, 2].map((k) => (k === axis ? (side ? 1 : -1) : 0));
        return {
          id: "n" + i,
          number: i + 1,
          text: "Note " + (i + 1),
          author: { kind: "user", id: "bench" },
          anchors: [{ kind: "topo", ref: { feature_id: "f", role: "face[" + i + "]", kind: "face" } }],
          anchor_status: [{ state: i % 17 === 0 ? "moved" : "ok", position, normal }],
          replies: [],
        };
      });
      const state = hook.mainStore.getState();
      state.set({ document: { ...state.document, comments } });
    }, NOTES);
    const PINS = '[aria-label="Note pins"] button';
    await page.waitForFunction(
      ({ selector, count }) => document.querySelectorAll(selector).length >= count,
      { selector: PINS, count: NOTES },
      { timeout: 60_000 },
    );
    const result = await orbit(page, "notePinTiming", ORBIT_MS);
    const pins = await page.evaluate((selector) => document.querySelectorAll(selector).length, PINS);
    const { mean, median, p95, max } = spread(result.samples);
    console.log(`renderer: ${result.renderer}`);
    console.log(`${pins} pins, ${result.samples.length} frames of orbit (${result.fps.toFixed(1)} fps)`);
    console.log(
      `pins following a frame: mean ${mean.toFixed(3)} ms, median ${median.toFixed(3)} ms, p95 ${p95.toFixed(3)} ms, max ${max.toFixed(3)} ms (aim: under 4 ms)`,
    );
  },
);
