/**
 * The inspect overlay following an orbit: 24 curvature combs of 256 samples
 * each (teeth and envelopes) drawn over the demo bodies of the mock page in
 * headless Chromium (SwiftShader). The viewport orbits for ORBIT_MS; the figure
 * is the time the overlay takes to redraw after each rendered frame (mean,
 * median, 95th percentile, maximum), and the frame rate beside it.
 * Run after a build: npm run build:page && node bench/inspectCombs.browser.mjs
 * (PAGE_DIST measures another build; COMBS, SAMPLES and ORBIT_MS change the load).
 */
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const dist = process.env.PAGE_DIST ?? fileURLToPath(new URL("../dist", import.meta.url));
const COMBS = Number(process.env.COMBS ?? 24);
const SAMPLES = Number(process.env.SAMPLES ?? 256);
const ORBIT_MS = Number(process.env.ORBIT_MS ?? 15_000);
const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
};

const server = createServer((request, response) => {
  let path = join(dist, new URL(request.url ?? "/", "http://x").pathname);
  if (!path.startsWith(dist) || !statSync(path, { throwIfNoEntry: false })?.isFile())
    path = join(dist, "index.html");
  response.writeHead(200, { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream" });
  createReadStream(path).pipe(response);
});
await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
const url = "http://127.0.0.1:" + server.address().port + "/?mock=1";

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--enable-unsafe-swiftshader", "--no-first-run"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.on(
    "console",
    (m) => m.type() === "error" && !/404|not found/.test(m.text()) && console.error("page:", m.text()),
  );
  await page.goto(url);
  await page.waitForFunction(
    () => window.__kelda?.viewport != null && window.__kelda.tabs.getState().tabs.length === 1,
    undefined,
    { timeout: 60_000 },
  );
  const result = await page.evaluate(
    async ({ combs, samples, orbitMs }) => {
      const hook = window.__kelda;
      const v = hook.viewport;
      await hook.loadFixture("demo");
      const deadline = performance.now() + 60_000;
      while (v.bodyIds().length === 0) {
        if (performance.now() > deadline) throw new Error("the demo bodies never showed");
        await new Promise((r) => setTimeout(r, 10));
      }
      v.fit(false);
      const box = v.visibleBox();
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
      while (!document.querySelector('[data-testid="inspect-panel"]')) {
        if (performance.now() > deadline) throw new Error("the panel never showed");
        await new Promise((r) => setTimeout(r, 10));
      }
      await new Promise((r) => setTimeout(r, 0));
      hook.inspectStore.getState().setOverlay({ combs: overlayCombs });
      while (document.querySelectorAll("svg.inspect-overlay .comb").length < combs) {
        if (performance.now() > deadline) throw new Error("the combs never showed");
        await new Promise((r) => setTimeout(r, 10));
      }
      hook.inspectOverlayTiming.reset();
      const fps = await v.measureFps(orbitMs, true);
      const times = hook.inspectOverlayTiming.read().sort((a, b) => a - b);
      const mean = times.reduce((a, b) => a + b, 0) / times.length;
      return {
        renderer: v.gpuRenderer(),
        combs: document.querySelectorAll("svg.inspect-overlay .comb").length,
        frames: times.length,
        mean,
        median: times[times.length >> 1],
        p95: times[Math.floor(times.length * 0.95)],
        max: times[times.length - 1],
        fps: fps.fps,
      };
    },
    { combs: COMBS, samples: SAMPLES, orbitMs: ORBIT_MS },
  );
  console.log(`renderer: ${result.renderer}`);
  console.log(
    `${result.combs} combs of ${SAMPLES} samples, ${result.frames} frames of orbit (${result.fps.toFixed(1)} fps)`,
  );
  console.log(
    `overlay following a frame: mean ${result.mean.toFixed(3)} ms, median ${result.median.toFixed(3)} ms, p95 ${result.p95.toFixed(3)} ms, max ${result.max.toFixed(3)} ms (aim: under 8 ms)`,
  );
} finally {
  await browser.close();
  server.close();
}
