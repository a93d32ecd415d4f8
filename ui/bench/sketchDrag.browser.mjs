/**
 * Drag responsiveness of the sketcher in mock mode, in headless Chromium: a sketch of 100
 * entities (twelve rectangles with horizontal and vertical sides, four free points) built
 * through the in-page mock backend, and a rectangle's corner dragged with real pointer events
 * (Ctrl held, so every move is a raw target). One move at a time: each is timed from the
 * pointer event to the first animation frame after the overlay's SVG moved the dragged point,
 * the frame that paints it. Stages: the wait for the drag controller's frame, the mock's
 * `sketch.drag` round trip, the store to the overlay's DOM, the DOM to the painting frame.
 * Aim: p95 under 16 ms. Targets are sent on an animation frame and the answer comes back after
 * it, so the painting frame is the next one: move to paint is at least one frame whatever the
 * page does, and "move to overlay DOM" is the part the page's own work decides.
 * Run after a build: npm run build:page && node bench/sketchDrag.browser.mjs
 * (PAGE_DIST measures another build; MOVES sets the number of timed moves).
 */
import { loadavg } from "node:os";
import { percentile, sketchReady, withMockPage } from "./harness.mjs";

const MOVES = Number(process.env.MOVES ?? 300);
const WARM_UP = 30;
const DRAGGED = "r0p2";

await withMockPage({ viewport: { width: 1400, height: 900 }, ready: sketchReady }, async (page) => {
  // The sketch, built through the mock backend as ops, then shown whole from straight above.
  const entityCount = await page.evaluate(async () => {
    const hook = window.__kelda;
    if (!(await hook.sketchSession.createOnStandard("XY"))) throw new Error("no sketch on XY");
    const sketchId = hook.sketch.getState().sketchId;
    const docId = hook.mainStore.getState().docId;
    const apply = (op) => hook.session.server.apply(docId, { sketch_id: sketchId, ...op }, "user:local");
    let entities = 0;
    for (let r = 0; r < 12; r++) {
      const x0 = (r % 4) * 60;
      const y0 = Math.floor(r / 4) * 40;
      const corners = [
        [x0, y0],
        [x0 + 40, y0],
        [x0 + 40, y0 + 20],
        [x0, y0 + 20],
      ];
      corners.forEach(([x, y], i) => {
        apply({ op: "sketch.add_entity", entity: { id: `r${r}p${i}`, type: "point", x, y } });
        entities++;
      });
      for (let i = 0; i < 4; i++) {
        const line = { id: `r${r}l${i}`, type: "line", start: `r${r}p${i}`, end: `r${r}p${(i + 1) % 4}` };
        apply({ op: "sketch.add_entity", entity: line });
        entities++;
      }
      for (let i = 0; i < 4; i++) {
        const type = i % 2 === 0 ? "horizontal" : "vertical";
        apply({ op: "sketch.add_constraint", constraint: { id: `r${r}c${i}`, type, a: `r${r}l${i}` } });
      }
    }
    for (let i = 0; i < 4; i++) {
      apply({ op: "sketch.add_entity", entity: { id: `free${i}`, type: "point", x: 240 + i * 5, y: -20 } });
      entities++;
    }
    await hook.session.refreshDoc();
    hook.sketchSession.look(false);
    hook.viewport.rig.step(1e12);
    return entities;
  });
  await page.waitForFunction(
    (id) => document.querySelector(`svg.sketch-overlay circle[data-entity="${id}"]`) !== null,
    DRAGGED,
  );

  // In the page: each pointer move's time, the drag request, the store's answer, the DOM change
  // of the dragged point and the frame after it.
  await page.evaluate((dragged) => {
    const hook = window.__kelda;
    const bench = (window.__bench = { armed: false, marks: null, done: null, samples: [] });
    const finish = () => {
      const m = bench.marks;
      if (!m || m.frame !== undefined || m.dom === undefined) return;
      requestAnimationFrame(() => {
        m.frame = performance.now();
        bench.samples.push(m);
        bench.marks = null;
        bench.done?.();
      });
    };
    window.addEventListener(
      "pointermove",
      (e) => {
        if (bench.armed) bench.marks = { move: e.timeStamp };
        bench.armed = false;
      },
      { capture: true },
    );
    const server = hook.session.server;
    const dispatch = server.dispatch.bind(server);
    server.dispatch = (connection, method, params) => {
      if (method === "sketch.drag" && bench.marks && bench.marks.sent === undefined)
        bench.marks.sent = performance.now();
      return dispatch(connection, method, params);
    };
    hook.sketch.subscribe((s, prev) => {
      if (
        s.drag !== prev.drag &&
        s.drag &&
        bench.marks?.sent !== undefined &&
        bench.marks.shown === undefined
      )
        bench.marks.shown = performance.now();
    });
    const overlay = document.querySelector("svg.sketch-overlay");
    new MutationObserver((records) => {
      const m = bench.marks;
      if (!m || m.shown === undefined || m.dom !== undefined) return;
      if (
        records.some((r) => r.target instanceof Element && r.target.getAttribute("data-entity") === dragged)
      ) {
        m.dom = performance.now();
        finish();
      }
    }).observe(overlay, { subtree: true, attributes: true, attributeFilter: ["cx", "cy"] });
  }, DRAGGED);

  const start = await page.evaluate((id) => {
    const { viewport, sketchSession } = window.__kelda;
    const p = sketchSession.view().point(id);
    const f = sketchSession.frame();
    return viewport.project([0, 1, 2].map((i) => f.origin[i] + p[0] * f.x[i] + p[1] * f.y[i]));
  }, DRAGGED);
  await page.mouse.move(start.x, start.y);
  await page.mouse.down();
  await page.keyboard.down("Control");
  const dragging = await page.evaluate(() => window.__kelda.sketchSession.dragger.dragging());
  if (!dragging) throw new Error("the press on " + DRAGGED + " did not start a drag");
  for (let i = 1; i <= WARM_UP + MOVES; i++) {
    // A wandering path that never repeats a pixel, a few tens of pixels around the corner.
    const x = start.x + 40 * Math.sin(i / 11) + (i % 3);
    const y = start.y + 30 * Math.sin(i / 17) + 12;
    const redrawn = page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const bench = window.__bench;
          const timer = setTimeout(() => reject(new Error("no redraw after a move")), 10_000);
          bench.done = () => {
            clearTimeout(timer);
            bench.done = null;
            resolve();
          };
          bench.armed = true;
        }),
    );
    // The page arms before the move reaches it: evaluations and input share one ordered channel.
    await page.evaluate(() => window.__bench.armed);
    await page.mouse.move(x, y);
    await redrawn;
    if (i === WARM_UP) await page.evaluate(() => (window.__bench.samples = []));
  }
  await page.keyboard.up("Control");
  await page.mouse.up();
  await page.waitForFunction(() => window.__kelda.sketch.getState().drag === null);

  const marks = await page.evaluate(() => window.__bench.samples);
  const stage = (label, from, to) => {
    const values = marks.map((m) => m[to] - m[from]);
    return `${label.padEnd(34)} p50 ${percentile(values, 0.5).toFixed(1).padStart(5)} ms, p95 ${percentile(values, 0.95).toFixed(1).padStart(5)} ms`;
  };
  console.log(
    `load average: ${loadavg()
      .map((v) => v.toFixed(2))
      .join(" ")}`,
  );
  console.log(
    `sketch: ${entityCount} entities; ${marks.length} timed moves of ${DRAGGED} (after ${WARM_UP} warm-up)`,
  );
  console.log(stage("pointer move to redrawn overlay", "move", "frame"));
  console.log(stage("pointer move to overlay DOM", "move", "dom"));
  console.log(stage("  move to sketch.drag sent", "move", "sent"));
  console.log(stage("  sketch.drag to answer in store", "sent", "shown"));
  console.log(stage("  store to overlay DOM", "shown", "dom"));
  console.log(stage("  DOM to painting frame", "dom", "frame"));
});
