/**
 * The viewport under SwiftShader in headless Chromium, with the 16-body,
 * 1,040,384-triangle synthetic fixture shown through the mock page's test
 * hook: the first setMesh, the first frame after it, setMesh of the unchanged
 * document (median of several), and measureFps while orbiting.
 * Run after a build: npm run build:page && node bench/viewport.browser.mjs
 * (PAGE_DIST measures another build; FPS_MS sets the orbit's length).
 */
import { viewportReady, withMockPage } from "./harness.mjs";

const FPS_MS = Number(process.env.FPS_MS ?? 10_000);

await withMockPage({ viewport: { width: 1400, height: 900 }, ready: viewportReady }, async (page) => {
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
});
