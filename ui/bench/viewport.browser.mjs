/**
 * The viewport under SwiftShader in headless Chromium, with the 16-body,
 * 1,040,384-triangle synthetic fixture shown through the mock page's test
 * hook: the first setMesh, the first frame after it, setMesh of the unchanged
 * document (median of several), and measureFps while orbiting.
 * Run after a build: npm run build:page && node bench/viewport.browser.mjs
 * (PAGE_DIST measures another build; FPS_MS sets the orbit's length).
 */
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const dist = process.env.PAGE_DIST ?? fileURLToPath(new URL("../dist", import.meta.url));
const FPS_MS = Number(process.env.FPS_MS ?? 10_000);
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

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
  headless: true,
  args: ["--headless", "--no-sandbox", "--disable-gpu", "--enable-unsafe-swiftshader", "--no-first-run"],
});
try {
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  page.on("console", (m) => m.type() === "error" && console.error("page:", m.text()));
  await page.goto(url);
  await page.waitForFunction(() => window.__kelda?.viewport != null, undefined, { timeout: 60_000 });
  const result = await page.evaluate(async (fpsMs) => {
    const v = window.__kelda.viewport;
    if (!v.renderer) throw new Error("WebGL2 is not available in this browser");
    // The fixture reaches setMesh through the page's own effect; time that call.
    const original = v.setMesh.bind(v);
    const calls = [];
    v.setMesh = (mesh, options) => {
      const start = performance.now();
      const counts = original(mesh, options);
      calls.push({ mesh, ms: performance.now() - start, counts });
      return counts;
    };
    await window.__kelda.loadFixture("synthetic");
    const deadline = performance.now() + 60_000;
    while (!calls.some((c) => c.mesh.bodies.length === 16)) {
      if (performance.now() > deadline) throw new Error("the synthetic fixture never reached setMesh");
      await new Promise((r) => setTimeout(r, 10));
    }
    const first = calls.find((c) => c.mesh.bodies.length === 16);
    // A pixel read waits until the GPU process has drawn the frame.
    const gl = v.renderer.getContext();
    const frameMs = () => {
      const begin = performance.now();
      v.renderNow();
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
      return performance.now() - begin;
    };
    const firstFrameMs = frameMs();
    const secondFrameMs = frameMs();
    let start;

    const again = [];
    for (let i = 0; i < 9; i++) {
      start = performance.now();
      const counts = original({ ...first.mesh, bodies: [...first.mesh.bodies] });
      again.push(performance.now() - start);
      if (counts.created !== 0) throw new Error("an unchanged body was made again");
    }
    again.sort((a, b) => a - b);
    const fps = await v.measureFps(fpsMs, true);
    return {
      renderer: v.gpuRenderer(),
      firstSetMeshMs: first.ms,
      created: first.counts.created,
      firstFrameMs,
      secondFrameMs,
      graphics: v.canvas.dataset.graphics,
      unchangedSetMeshMs: again[again.length >> 1],
      fps,
      drawCalls: v.drawCallCount(),
      batched: v.batchedBodies().length,
    };
  }, FPS_MS);
  console.log(`renderer: ${result.renderer}`);
  console.log(
    `first setMesh (16 bodies, ${result.fps.triangles} triangles): ${result.firstSetMeshMs.toFixed(1)} ms`,
  );
  console.log(`graphics: ${result.graphics}`);
  console.log(
    `first frame after it (uploads, shaders): ${result.firstFrameMs.toFixed(0)} ms; ` +
      `the next: ${result.secondFrameMs.toFixed(0)} ms`,
  );
  console.log(`setMesh of the unchanged document: ${result.unchangedSetMeshMs.toFixed(3)} ms (median of 9)`);
  console.log(
    `orbiting ${FPS_MS} ms: ${result.fps.fps.toFixed(2)} fps, ${result.fps.frames} frames, ` +
      `avg ${result.fps.avgFrameMs.toFixed(1)} ms, max ${result.fps.maxFrameMs.toFixed(1)} ms, ` +
      `${result.drawCalls} draw calls, ${result.batched} bodies batched`,
  );
} finally {
  await browser.close();
  server.close();
}
