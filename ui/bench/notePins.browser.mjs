/**
 * Note pins following an orbit: 200 open notes, each with an anchor placed on
 * the demo bodies' bounding box, shown as pins over the viewport of the mock
 * page in headless Chromium (SwiftShader). The viewport orbits for ORBIT_MS;
 * the figure is the time the pins take to follow each rendered frame (mean,
 * 95th percentile, maximum), and the frame rate beside it.
 * Run after a build: npm run build:page && node bench/notePins.browser.mjs
 * (PAGE_DIST measures another build; NOTES and ORBIT_MS change the load).
 */
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const dist = process.env.PAGE_DIST ?? fileURLToPath(new URL("../dist", import.meta.url));
const NOTES = Number(process.env.NOTES ?? 200);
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
    (m) => m.type() === "error" && !/404/.test(m.text()) && console.error("page:", m.text()),
  );
  await page.goto(url);
  await page.waitForFunction(
    () => window.__kelda?.viewport != null && window.__kelda.tabs.getState().tabs.length === 1,
    undefined,
    {
      timeout: 60_000,
    },
  );
  const result = await page.evaluate(
    async ({ count, orbitMs }) => {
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
      const pinsShown = () => document.querySelectorAll('[aria-label="Note pins"] button').length;
      while (pinsShown() < count) {
        if (performance.now() > deadline) throw new Error("the pins never showed");
        await new Promise((r) => setTimeout(r, 10));
      }
      hook.notePinTiming.reset();
      const fps = await v.measureFps(orbitMs, true);
      const samples = hook.notePinTiming.read().sort((a, b) => a - b);
      const mean = samples.reduce((a, b) => a + b, 0) / samples.length;
      return {
        renderer: v.gpuRenderer(),
        pins: pinsShown(),
        frames: samples.length,
        mean,
        median: samples[samples.length >> 1],
        p95: samples[Math.floor(samples.length * 0.95)],
        max: samples[samples.length - 1],
        fps: fps.fps,
      };
    },
    { count: NOTES, orbitMs: ORBIT_MS },
  );
  console.log(`renderer: ${result.renderer}`);
  console.log(`${result.pins} pins, ${result.frames} frames of orbit (${result.fps.toFixed(1)} fps)`);
  console.log(
    `pins following a frame: mean ${result.mean.toFixed(3)} ms, median ${result.median.toFixed(3)} ms, p95 ${result.p95.toFixed(3)} ms, max ${result.max.toFixed(3)} ms (aim: under 4 ms)`,
  );
} finally {
  await browser.close();
  server.close();
}
