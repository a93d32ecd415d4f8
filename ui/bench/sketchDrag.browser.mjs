/**
 * Drag responsiveness of the sketcher in mock mode, in headless Chromium, against its floor in
 * the same browser: the 100-entity sketch's corner dragged one move at a time (sketchDrag.mjs),
 * each move timed from the pointer event to the first animation frame after the overlay's SVG
 * moved the dragged point, the frame that paints it; the floor is a blank page moving one SVG
 * circle to the pointer through a worker's answer, timed the same way (and, for reference,
 * through a resolved promise, which writes before the frame the move arrived in is painted).
 * Chromium hands pointer moves to the page at the start of a frame, just before its animation
 * frame callbacks, and a socket's answer cannot come back before that frame is painted: the
 * next frame is the first that can show it, for the page as for the worker floor.
 * Rounds alternate page and floor so both see the same load; the ratio is read per round and
 * its median printed. Aim: p95 at most 1.2 times the floor's.
 * Run after a build: npm run build:page && node bench/sketchDrag.browser.mjs
 * (PAGE_DIST measures another build; MOVES sets the timed moves a round, ROUNDS the rounds).
 */
import { dragFloor, loadText, median, percentile, sketchReady, withMockPage } from "./harness.mjs";
import { buildDragSketch, DRAGGED, timeSketchDrag } from "./sketchDrag.mjs";

const MOVES = Number(process.env.MOVES ?? 150);
const ROUNDS = Number(process.env.ROUNDS ?? 3);
const WARM_UP = 30;
const VIEWPORT = { width: 1400, height: 900 };

await withMockPage({ viewport: VIEWPORT, ready: sketchReady }, async (page, browser) => {
  const entityCount = await buildDragSketch(page);
  const all = [];
  const rounds = [];
  const loads = [];
  for (let r = 0; r < ROUNDS; r++) {
    loads.push(loadText());
    const marks = await timeSketchDrag(page, { count: MOVES, warmUp: WARM_UP });
    const floor = { count: MOVES, warmUp: WARM_UP, viewport: VIEWPORT };
    const worker = await dragFloor(browser, { ...floor, roundTrip: "worker" });
    const promise = await dragFloor(browser, { ...floor, roundTrip: "promise" });
    all.push(...marks);
    rounds.push({ page: paint(marks), worker: paint(worker), promise: paint(promise) });
  }

  const stage = (label, from, to) => {
    const values = all.map((m) => m[to] - m[from]);
    return `${label.padEnd(34)} p50 ${ms(percentile(values, 0.5))}, p95 ${ms(percentile(values, 0.95))}`;
  };
  console.log(`load average at each round: ${loads.join(" | ")}`);
  console.log(
    `sketch: ${entityCount} entities; ${ROUNDS} rounds of ${MOVES} timed moves of ${DRAGGED} (after ${WARM_UP} warm-up)`,
  );
  console.log(stage("pointer move to redrawn overlay", "move", "frame"));
  console.log(stage("pointer move to overlay DOM", "move", "dom"));
  console.log(stage("  move to sketch.drag sent", "move", "sent"));
  console.log(stage("  sketch.drag to answer in store", "sent", "shown"));
  console.log(stage("  store to overlay DOM", "shown", "dom"));
  console.log(stage("  DOM to painting frame", "dom", "frame"));
  for (const [name, floor] of [
    ["worker floor", "worker"],
    ["promise floor", "promise"],
  ]) {
    const of = (q) => median(rounds.map((r) => r[floor][q]));
    const ratio = (q) => median(rounds.map((r) => r.page[q] / r[floor][q])).toFixed(2);
    console.log(
      `${name.padEnd(14)} move to paint p50 ${ms(of("p50"))}, p95 ${ms(of("p95"))}; ` +
        `page over floor (median of rounds) p50 ${ratio("p50")}x, p95 ${ratio("p95")}x`,
    );
  }
});

function paint(marks) {
  const values = marks.map((m) => m.frame - m.move);
  return { p50: percentile(values, 0.5), p95: percentile(values, 0.95) };
}

function ms(value) {
  return `${value.toFixed(1).padStart(5)} ms`;
}
