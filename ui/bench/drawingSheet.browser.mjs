/**
 * A big drawing sheet in the sheet editor, in headless Chromium: a 5 MB sheet
 * of 40 views with 20,000 pickable paths (`data-ref`) and 200 dimensions is
 * parsed, cleaned, rebuilt and inserted; then the pointer moves onto
 * dimensions one after another, each move's hit test, store update and
 * highlight of the hovered dimension timed to its commit. Figures: median and
 * slowest of each. Aims: insertion under 300 ms, a pointer move under 16 ms.
 * Run with: node bench/drawingSheet.browser.mjs (PATHS changes the size).
 */
import { bundle, withScriptPage } from "./harness.mjs";

const PATHS = Number(process.env.PATHS ?? 20_000);
const LOADS = 5;
const MOVES = 40;

const code = await bundle("./drawingSheet.entry.tsx", { transform: { jsx: "react-jsx" } });

/** The sheet's markup: views in a grid, each with its share of edge paths, and the dimensions. */
function sheet(paths) {
  const views = 40;
  const per = Math.ceil(paths / views);
  const parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 841 594">'];
  const layoutViews = [];
  for (let v = 0; v < views; v++) {
    const x = 20 + (v % 8) * 100;
    const y = 20 + Math.floor(v / 8) * 110;
    layoutViews.push({
      id: "v" + v,
      box: [x, 594 - y - 90, x + 90, 594 - y],
      position: [x + 45, 594 - y - 45],
      scale: 1,
      center: [0, 0],
    });
    parts.push(`<g data-id="v${v}" class="view">`);
    for (let i = 0; i < per; i++) {
      const a = x + ((i * 7) % 90);
      const b = y + ((i * 13) % 90);
      // Curves drawn as polylines of nine points, as exported edges are: about 200 bytes each.
      let d = `M${a.toFixed(3)} ${b.toFixed(3)}`;
      for (let k = 1; k < 9; k++) d += ` L${(a + k * 0.37).toFixed(3)} ${(b + Math.sin(k) * 2).toFixed(3)}`;
      parts.push(
        `<path class="pick" data-ref="f${v}/edge[${i}]" data-kind="edge" data-occ="o${v}" d="${d}" stroke="#000" stroke-width="0.35" fill="none"/>`,
      );
    }
    parts.push("</g>");
  }
  const annotations = [];
  for (let n = 0; n < 200; n++) {
    const x = 20 + (n % 20) * 40;
    const y = 560 - Math.floor(n / 20) * 3;
    annotations.push({ id: "dim" + n, kind: "dimension", type: "linear", view: "v0" });
    parts.push(
      `<g data-id="dim${n}" class="dimension"><path d="M${x} ${y} h30" stroke="#000"/><text x="${x + 10}" y="${y - 1}" font-size="2.5">${n}.00</text></g>`,
    );
  }
  parts.push("</svg>");
  return {
    svg: parts.join(""),
    layout: { sheet: { width: 841, height: 594 }, views: layoutViews },
    annotations,
  };
}

const { svg, layout, annotations } = sheet(PATHS);

await withScriptPage({ code }, async (page) => {
  const result = await page.evaluate(
    async ({ svg, layout, annotations, loads, moves }) => {
      const { bench } = window;
      const frame = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
      for (let i = 0; i < loads; i++) {
        // Each load a new text, so the editor inserts it again.
        bench.load(svg + "<!--" + i + "-->", layout, annotations);
        await frame();
      }
      for (let i = 0; i < moves; i++) {
        bench.hover(`[data-id="dim${(i * 7) % 200}"] path`);
        await frame();
        bench.clearHover();
        await frame();
      }
      const order = (list) => [...list].sort((a, b) => a - b);
      return {
        pick: document.querySelectorAll("[data-ref]").length,
        inserts: order(bench.inserts),
        moves: order(bench.moves),
      };
    },
    { svg, layout, annotations, loads: LOADS, moves: MOVES },
  );
  const median = (list) => list[Math.floor(list.length / 2)];
  const last = (list) => list[list.length - 1];
  console.log(
    `sheet of ${(svg.length / 1e6).toFixed(1)} MB, ${result.pick} pickable paths: ` +
      `insert median ${median(result.inserts).toFixed(1)} ms, slowest ${last(result.inserts).toFixed(1)} ms (aim: under 300 ms); ` +
      `pointer move median ${median(result.moves).toFixed(2)} ms, slowest ${last(result.moves).toFixed(2)} ms over ${result.moves.length} moves (aim: under 16 ms)`,
  );
});
