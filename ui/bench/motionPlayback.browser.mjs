/**
 * Motion-study playback with many occurrences: 200 occurrences of one body each in
 * the Assembly workspace of the mock page (headless Chromium, SwiftShader), and a
 * computed study of FRAMES frames that moves every occurrence. The figure is the
 * time one frame takes to be shown through the placement preview (the frame
 * nearest the time found, display matrices made and given to the viewport's
 * bodies; drawing it is the viewport's own figure). Aim: under 8 ms, so
 * playback keeps real time.
 * Run after a build: npm run build:page && node bench/motionPlayback.browser.mjs
 * (PAGE_DIST measures another build; OCCURRENCES and FRAMES change the load).
 */
import { line, spread, viewportReady, withMockPage } from "./harness.mjs";

const OCCURRENCES = Number(process.env.OCCURRENCES ?? 200);
const FRAMES = Number(process.env.FRAMES ?? 240);

await withMockPage(
  { viewport: { width: 1400, height: 900 }, ready: viewportReady, quiet: /404/ },
  async (page) => {
    await page.evaluate(
      async ({ count }) => {
        const hook = window.__kelda;
        // One small box a body, each the body of its own occurrence, on a grid.
        const box = (x, y) => {
          const positions = [];
          const normals = [];
          const indices = [];
          const faces = [
            [
              [1, 0, 0],
              [0, 1, 0],
              [0, 0, 1],
            ],
            [
              [-1, 0, 0],
              [0, 0, 1],
              [0, 1, 0],
            ],
            [
              [0, 1, 0],
              [0, 0, 1],
              [1, 0, 0],
            ],
            [
              [0, -1, 0],
              [1, 0, 0],
              [0, 0, 1],
            ],
            [
              [0, 0, 1],
              [1, 0, 0],
              [0, 1, 0],
            ],
            [
              [0, 0, -1],
              [0, 1, 0],
              [1, 0, 0],
            ],
          ];
          for (const [n, u, v] of faces) {
            const base = positions.length / 3;
            for (const [a, b] of [
              [-1, -1],
              [1, -1],
              [1, 1],
              [-1, 1],
            ]) {
              positions.push(
                x + 4 * (n[0] + a * u[0] + b * v[0]),
                y + 4 * (n[1] + a * u[1] + b * v[1]),
                4 * (n[2] + a * u[2] + b * v[2]),
              );
              normals.push(...n);
            }
            indices.push(base, base + 1, base + 2, base, base + 2, base + 3);
          }
          return {
            positions: new Float32Array(positions),
            normals: new Float32Array(normals),
            indices: new Uint32Array(indices),
          };
        };
        const side = Math.ceil(Math.sqrt(count));
        const bodies = Array.from({ length: count }, (_, i) => {
          const b = box((i % side) * 12, Math.floor(i / side) * 12);
          return {
            meta: {
              id: "b" + i,
              name: "Body " + i,
              feature_id: null,
              color: [0.6, 0.65, 0.7, 1],
              faces: [{ start: 0, count: 12, id: "f" + i }],
              edges: [],
              vertices: [],
              occurrence_id: "o" + i,
              component_id: "c",
              transform: [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
            },
            ...b,
            edgePoints: new Float32Array(0),
            vertexPoints: new Float32Array(0),
            hash: "bench" + i.toString(16).padStart(11, "0"),
          };
        });
        const main = hook.mainStore.getState();
        main.setWorkspace("Assembly");
        main.set({ qovr: { version: 1, bodies }, meshRevision: main.meshRevision + 1 });
        const deadline = performance.now() + 60_000;
        while (hook.viewport.bodyIds().length < count) {
          if (performance.now() > deadline) throw new Error("the bodies never reached the viewport");
          await new Promise((r) => setTimeout(r, 10));
        }
        hook.viewport.fit(false);
      },
      { count: OCCURRENCES },
    );
    const result = await page.evaluate(
      async ({ count, frames }) => {
        const hook = window.__kelda;
        const study = await hook.studyModel();
        // Every occurrence turns about Z and rises over the study.
        const answer = {
          frames: Array.from({ length: frames }, (_, f) => {
            const time = f / 24;
            const a = f * 0.05;
            const c = Math.cos(a);
            const s = Math.sin(a);
            const matrices = {};
            for (let i = 0; i < count; i++)
              matrices["o" + i] = [c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, f * 0.1, 1];
            return { time, matrices, values: {} };
          }),
          stopped: null,
          time_ms: 0,
          warnings: [],
        };
        study.use.setState({ live: { result: answer, error: null, busy: false } });
        const show = [];
        for (let f = 0; f < frames; f++) {
          const start = performance.now();
          study.showTime(f / 24 + 0.01);
          show.push(performance.now() - start);
        }
        const moved = hook.assemblyStore.getState().preview
          ? Object.keys(hook.assemblyStore.getState().preview.world).length
          : 0;
        study.stop();
        return { renderer: hook.viewport.gpuRenderer(), show, moved };
      },
      { count: OCCURRENCES, frames: FRAMES },
    );
    if (result.moved !== OCCURRENCES)
      throw new Error(`the preview moved ${result.moved} occurrences, not ${OCCURRENCES}`);
    console.log(`renderer: ${result.renderer}`);
    console.log(`${OCCURRENCES} occurrences, ${FRAMES} frames played`);
    console.log(line("frame shown through the preview", result.show));
    const { mean } = spread(result.show);
    console.log(`mean ${mean.toFixed(3)} ms to show a frame (aim: under 8 ms)`);
  },
);
