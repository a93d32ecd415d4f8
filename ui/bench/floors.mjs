/**
 * The page's measures against their floors, each floor measured in the same run and the same
 * headless Chromium, so a loaded machine slows both: the ratio is the figure, read per round and
 * printed as the median of the rounds, with the load average at each round.
 * - Sketch drag: pointer move to the painted overlay with the 100-entity sketch (p95), against a
 *   blank page moving one SVG circle through a worker's answer (sketchDrag.browser.mjs tells the
 *   stages). Aim: 1.2. Beside it, the page over a circle moved through a resolved promise, which
 *   can write before the frame the move arrived in is painted as no socket's answer can.
 * - Viewport orbit: the time to draw an orbit step of the 1.04 M-triangle synthetic fixture, up to
 *   the drawn pixels (median of FRAMES), in each display style, against a plain three.js scene of
 *   the same triangles with one material (viewportFloor.entry.ts). A step rather than a frame
 *   rate: under SwiftShader on a loaded machine one frame can take seconds. Aim: 1.2. Beside it,
 *   the page over a floor scene with the page's look (anti-aliased context, double-sided faces,
 *   reflections), which leaves what the viewport adds beyond what its look costs.
 * - First paint: navigation to the first contentful paint (no backend), median of a few loads,
 *   against the page's own HTML and style sheet without its script: the empty frame (the HTML's
 *   static header, or one put in an empty root). Aim: 1.3. Beside it, navigation to the paint of
 *   the frame the script draws, against the same floor. The Brotli size of the entry chunk with
 *   the chunks it imports statically (all loaded before the script runs) is printed below (aim:
 *   250 KB); `npm run build:page` prints every chunk.
 * Run after a build: npm run build:page && node bench/floors.mjs
 * (PAGE_DIST measures another build; ROUNDS, MOVES, FRAMES and LOADS set the work of a round;
 * MEASURES=drag,orbit,paint picks some of the measures).
 */
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import {
  bundle,
  dist,
  dragFloor,
  launchChromium,
  loadPaints,
  loadText,
  median,
  openMockPage,
  percentile,
  serveDist,
  sketchReady,
  viewportReady,
} from "./harness.mjs";
import { orbitFrameMs, showSynthetic } from "./orbitStep.mjs";
import { buildDragSketch, timeSketchDrag } from "./sketchDrag.mjs";

const ROUNDS = Number(process.env.ROUNDS ?? 3);
const MOVES = Number(process.env.MOVES ?? 150);
const FRAMES = Number(process.env.FRAMES ?? 5);
const LOADS = Number(process.env.LOADS ?? 3);
const WARM_UP = 30;
const VIEWPORT = { width: 1400, height: 900 };
const STYLES = ["shaded", "shadedEdges", "wireframe"];
const MEASURES = new Set((process.env.MEASURES ?? "drag,orbit,paint").split(","));

const index = readFileSync(join(dist, "index.html"), "utf8");
// The entry: the module the index's loader imports at the first frame (or, in a build without
// the loader, its module script).
const entry =
  index.match(/<script type="module">[^<]*import\("\/([^"]+)"\)/)?.[1] ??
  index.match(/<script type="module"[^>]*src="\/([^"]+)"/)?.[1];
if (!entry) throw new Error("no entry script in index.html");
// The entry with the chunks it imports statically. The index's loader preloads them (an older
// build's HTML, in module preload links), and beside them the chunks loaded on first use that the
// first screen asks for at once (the viewport's), which are not the entry's: a chunk counts when
// the entry's code imports it statically.
const entryCode = readFileSync(join(dist, entry), "utf8");
const importedStatically = (file) => {
  const name = `"./${file.split("/").pop()}"`;
  return entryCode.includes(`from${name}`) || entryCode.includes(`import${name}`);
};
const startChunks = [
  entry,
  ...[
    ...JSON.parse(index.match(/for \(const href of (\[[^\]]*\])\)/)?.[1] ?? "[]").map((href) =>
      href.slice(1),
    ),
    ...[...index.matchAll(/<link rel="modulepreload"[^>]*href="\/([^"]+)"/g)].map((m) => m[1]),
  ].filter((file) => file !== entry && importedStatically(file)),
];
const entryBrotli = startChunks
  .map(
    (file) =>
      brotliCompressSync(readFileSync(join(dist, file)), {
        params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
      }).length,
  )
  .reduce((a, b) => a + b, 0);
// The floor of the first paint: what the browser does for the page's HTML and style sheet alone.
const emptyFrame = index
  .replace(/<script type="module"[^>]*>[^<]*<\/script>/, "")
  .replace(/<link rel="modulepreload"[^>]*>/g, "")
  .replace('<div id="root"></div>', '<div id="root"><header class="h-12 border-b">Talvo</header></div>');
const floorCode = await bundle("./viewportFloor.entry.ts", {}, { name: "viewportFloor" });

const server = await serveDist({ "/empty-frame.html": emptyFrame });
const browser = await launchChromium();
const rounds = [];
try {
  const dragPage = MEASURES.has("drag")
    ? await openMockPage(browser, server, { viewport: VIEWPORT, ready: sketchReady })
    : null;
  const entityCount = dragPage ? await buildDragSketch(dragPage) : 0;
  const orbitPage = MEASURES.has("orbit")
    ? await openMockPage(browser, server, { viewport: VIEWPORT, ready: viewportReady })
    : null;
  const canvas = orbitPage ? await showSynthetic(orbitPage) : null;
  const plainFloor = canvas ? await sceneFloor(canvas, "plain") : null;
  const lookFloor = canvas ? await sceneFloor(canvas, "page") : null;

  for (let r = 0; r < ROUNDS; r++) {
    const round = { load: loadText(), orbit: {}, look: {} };
    const moves = { count: MOVES, warmUp: WARM_UP, viewport: VIEWPORT };
    if (dragPage) {
      const drag = p95(await timeSketchDrag(dragPage, moves));
      round.drag = { page: drag, floor: p95(await dragFloor(browser, { ...moves, roundTrip: "worker" })) };
      round.dragPromise = {
        page: drag,
        floor: p95(await dragFloor(browser, { ...moves, roundTrip: "promise" })),
      };
    }
    for (const style of orbitPage ? STYLES : []) {
      const page = await orbitFrameMs(orbitPage, style, FRAMES);
      round.orbit[style] = { page, floor: await floorFrameMs(plainFloor) };
      round.look[style] = { page, floor: await floorFrameMs(lookFloor) };
    }
    if (MEASURES.has("paint")) {
      const page = await paints(server.url);
      const floor = (await paints(server.url + "empty-frame.html")).paint;
      round.paint = { page: page.paint, floor };
      round.frame = { page: page.frame, floor };
    }
    rounds.push(round);
    console.log(`round ${r + 1} of ${ROUNDS} done, load average ${round.load}`);
  }

  console.log(`load average at each round: ${rounds.map((r) => r.load).join(" | ")}`);
  console.log(
    `${"measure".padEnd(44)} ${"page".padStart(9)} ${"floor".padStart(9)} ${"ratio".padStart(6)}  aim`,
  );
  if (dragPage) {
    row(`sketch drag, move to paint p95 (${entityCount} entities)`, (r) => r.drag, 1.2);
    row(`  the same over a promise's floor`, (r) => r.dragPromise, "-");
  }
  for (const style of orbitPage ? STYLES : []) {
    row(`viewport orbit step, ${style}`, (r) => r.orbit[style], 1.2);
    row(`  the same over the floor with the page's look`, (r) => r.look[style], "-");
  }
  if (MEASURES.has("paint")) {
    row(`first paint (median of ${LOADS})`, (r) => r.paint, 1.3);
    row(`  the frame the script draws, painted`, (r) => r.frame, "-");
  }
  console.log(
    `entry chunk ${startChunks.join(" + ")}: ${(entryBrotli / 1024).toFixed(0)} KB Brotli (aim 250 KB)` +
      (canvas ? `; viewport and floor scenes of ${canvas.triangles} triangles` : ""),
  );
} finally {
  await browser.close();
  server.close();
}

/** A table row: the medians of the rounds' page and floor figures and of their ratios. */
function row(name, pick, aim) {
  const page = median(rounds.map((r) => pick(r).page));
  const floor = median(rounds.map((r) => pick(r).floor));
  const ratio = median(rounds.map((r) => pick(r).page / pick(r).floor));
  console.log(
    `${name.padEnd(44)} ${page.toFixed(1).padStart(6)} ms ${floor.toFixed(1).padStart(6)} ms ` +
      `${ratio.toFixed(2).padStart(5)}x  ${aim === "-" ? "" : aim + "x"}`,
  );
}

function p95(marks) {
  return percentile(
    marks.map((m) => m.frame - m.move),
    0.95,
  );
}

/** The viewport's floor scene with the look asked for in a page of its own, its first frame drawn. */
async function sceneFloor(canvas, look) {
  const page = await browser.newPage({ viewport: VIEWPORT });
  await page.setContent('<!doctype html><html><body style="margin:0"></body></html>');
  await page.addScriptTag({ content: floorCode });
  await page.evaluate(
    ({ width, height, look }) => {
      window.floor = window.viewportFloor.start(width, height, look);
      window.floor.orbitFrameMs();
    },
    { ...canvas, look },
  );
  return page;
}

/** The median time of FRAMES orbit steps in a floor scene's page. */
function floorFrameMs(page) {
  return page.evaluate((frames) => {
    const times = Array.from({ length: frames }, () => window.floor.orbitFrameMs());
    return times.sort((a, b) => a - b)[frames >> 1];
  }, FRAMES);
}

/** The medians of LOADS fresh loads of url: the first contentful paint and the frame's (loadPaints). */
async function paints(url) {
  const loads = [];
  for (let i = 0; i < LOADS; i++) loads.push(await loadPaints(browser, url, VIEWPORT));
  return { paint: median(loads.map((l) => l.paint)), frame: median(loads.map((l) => l.frame)) };
}
