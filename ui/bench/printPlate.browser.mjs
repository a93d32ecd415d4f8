/**
 * A full print plate in headless Chromium: 200 parts, each placing a body of
 * 50,000 vertices. The figures: the boxes and build checks recomputed after
 * one part moves (aim: under 50 ms), and a gizmo drag frame, from the pointer
 * to the draft's boxes, checks and the scene's matrices (aim: under 16 ms).
 * Run with: node bench/printPlate.browser.mjs (PARTS, VERTICES and RUNS change the load).
 */
import { bundle, spread, withScriptPage } from "./harness.mjs";

const PARTS = Number(process.env.PARTS ?? 200);
const VERTICES = Number(process.env.VERTICES ?? 50_000);
const RUNS = Number(process.env.RUNS ?? 60);

const code = await bundle("./printPlate.entry.ts", {}, { name: "plate" });

await withScriptPage({ code, args: [] }, async (page) => {
  const result = await page.evaluate(
    ({ parts, vertices, runs }) => {
      const {
        buildSpace,
        buildChecks,
        placeParts,
        encodeTransform,
        translation,
        dragged,
        gizmoShape,
        plateScene,
      } = window.plate;
      const bodies = Array.from({ length: parts }, (_, b) => {
        const positions = new Float32Array(vertices * 3);
        for (let i = 0; i < vertices; i++) {
          const a = (i * 2.399963) % (2 * Math.PI);
          positions[i * 3] = 5 + 4 * Math.cos(a);
          positions[i * 3 + 1] = 5 + 4 * Math.sin(a);
          positions[i * 3 + 2] = (10 * i) / vertices;
        }
        return { meta: { id: "b" + b }, positions };
      });
      const space = buildSpace({ build_volume: [400, 400, 300] });
      const at = (k) => translation((k % 20) * 19, Math.floor(k / 20) * 19, 0);
      const plate = {
        id: "p",
        parts: bodies.map((b, k) => ({ id: "x" + k, body: b.meta.id, transform: encodeTransform(at(k)) })),
      };
      const first = performance.now();
      let placed = placeParts(plate, bodies, space, null);
      buildChecks(placed, space);
      const cold = performance.now() - first;
      const moves = [];
      for (let r = 0; r < runs; r++) {
        const moved = { ...plate, parts: [...plate.parts] };
        const k = r % parts;
        moved.parts[k] = {
          ...moved.parts[k],
          transform: encodeTransform(translation((k % 20) * 19 + 0.5 * (r + 1), 0, 0)),
        };
        const start = performance.now();
        placed = placeParts(moved, bodies, space, null);
        buildChecks(placed, space);
        moves.push(performance.now() - start);
      }
      // A drag: the pointer moves 1 px a frame along the X handle.
      const projector = {
        project: (p) => ({ x: 400 + p[0] * 2 - p[1] * 0.5, y: 500 - p[2] * 2 + p[1] * 0.5, behind: false }),
        toCamera: () => [0.3, -1, 0.6],
      };
      const part = placed[0];
      const shape = gizmoShape(part, projector);
      const drag = {
        kind: "move",
        handle: shape.axes[0],
        start: { x: 0, y: 0 },
        screen: shape.screen,
        centre: shape.centre,
        matrix: part.matrix,
      };
      const frames = [];
      for (let r = 0; r < runs; r++) {
        const start = performance.now();
        const next = dragged(drag, { x: r + 1, y: 0 }, false);
        const draft = { partId: part.id, matrix: next.matrix };
        const view = placeParts(plate, bodies, space, draft);
        const problems = buildChecks(view, space);
        plateScene({ placed: view, problems });
        frames.push(performance.now() - start);
      }
      return { cold, moves, frames };
    },
    { parts: PARTS, vertices: VERTICES, runs: RUNS },
  );
  const show = (name, samples, aim) => {
    const { median, p95, max } = spread(samples);
    console.log(
      `${name}: median ${median.toFixed(2)} ms, p95 ${p95.toFixed(2)} ms, max ${max.toFixed(2)} ms (aim: under ${aim} ms)`,
    );
  };
  console.log(`${PARTS} parts of ${VERTICES} vertices; first boxes and checks: ${result.cold.toFixed(1)} ms`);
  show("boxes and checks after one part moves", result.moves, 50);
  show("gizmo drag frame (draft, boxes, checks, scene)", result.frames, 16);
});
