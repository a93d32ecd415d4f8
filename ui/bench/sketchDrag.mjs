/**
 * The sketch drag as the browser benchmarks time it, in the mock page: a sketch of 100 entities
 * (twelve rectangles with horizontal and vertical sides, four free points) built through the
 * in-page mock backend, and a rectangle's corner dragged with real pointer events (Ctrl held, so
 * every move is a raw target), each move timed to the frame that paints the dragged point (see
 * timeMoves in harness.mjs), with the marks of its stages: the `sketch.drag` request sent
 * ("sent"), its answer in the store ("shown").
 */
import { installMoveTiming, timeMoves } from "./harness.mjs";

export const DRAGGED = "r0p2";

/** Builds the sketch, shows it whole from straight above and installs the timing; answers its entity count. */
export async function buildDragSketch(page) {
  const entityCount = await page.evaluate(async () => {
    const hook = window.__kelda;
    // The sketcher is a chunk of its own, asked for once the page's start-up has ended.
    for (let waited = 0; !hook.sketchSession; waited += 10) {
      if (waited > 60_000) throw new Error("the sketcher did not load");
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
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
  const dragged = `svg.sketch-overlay circle[data-entity="${DRAGGED}"]`;
  await page.waitForSelector(dragged);
  await installMoveTiming(page, { root: "svg.sketch-overlay", target: dragged });
  await page.evaluate(() => {
    const hook = window.__kelda;
    const bench = window.__moves;
    const server = hook.session.server;
    const dispatch = server.dispatch.bind(server);
    server.dispatch = (connection, method, params) => {
      if (method === "sketch.drag" && bench.marks && bench.marks.sent === undefined)
        bench.marks.sent = performance.now();
      return dispatch(connection, method, params);
    };
    hook.sketch.subscribe((s, prev) => {
      const m = bench.marks;
      if (s.drag !== prev.drag && s.drag && m?.sent !== undefined && m.shown === undefined)
        m.shown = performance.now();
    });
  });
  return entityCount;
}

/** One drag of the corner from where it is now: warmUp + count moves; answers the timed moves' marks. */
export async function timeSketchDrag(page, { count, warmUp }) {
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
  const marks = await timeMoves(page, { start, count, warmUp });
  await page.keyboard.up("Control");
  await page.mouse.up();
  await page.waitForFunction(() => window.__kelda.sketch.getState().drag === null);
  return marks;
}
