/**
 * The Flat Pattern panel with a large flat, in headless Chromium (mock mode; the page's
 * session answers `sheet_metal.flat_pattern` with a flat of 5,000 outline shapes and 300
 * bends, and the main store holds one sheet-metal body). Timed in the page:
 * - first drawing: from opening the panel to the drawing, facts and bend table in the
 *   document with style and layout done (read back at once), the request's answer included;
 * - hover: from the pointer entering a bend (in the drawing, then in the table) to that bend
 *   marked hovered in both and its faces handed to the viewport's highlight layers, layout done.
 * Aims: drawing under 100 ms, a hover under 16 ms (p95). Paint is left out.
 * Run after a build: npm run build:page && node bench/flatPattern.browser.mjs
 * (PAGE_DIST measures another build; SHAPES, BENDS and RUNS change the sizes).
 */
import { loadavg } from "node:os";
import { documentReady, percentile, withMockPage } from "./harness.mjs";

const SHAPES = Number(process.env.SHAPES ?? 5000);
const BENDS = Number(process.env.BENDS ?? 300);
const RUNS = Number(process.env.RUNS ?? 7);
const fmt = (ms) => ms.toFixed(1) + " ms";

await withMockPage({ viewport: { width: 1600, height: 900 }, ready: documentReady }, async (page) => {
  // One sheet-metal body with a face per bend, and a flat answer made of many small shapes.
  await page.evaluate(
    ({ shapes, bends }) => {
      const hook = window.__kelda;
      const faces = [];
      for (let i = 0; i < bends; i++) faces.push({ name: "f1/bend[" + i + "]", start: 0, count: 0 });
      faces.push({ name: "f1/face[0]", start: 0, count: 0 });
      const empty = new Float32Array(0);
      const meta = {
        id: "f1/body[0]",
        name: "Bracket",
        feature_id: "f1",
        color: [0.7, 0.7, 0.7, 1],
        faces,
        edges: [],
        vertices: [],
        sheet_metal: { thickness: 2, bend_radius: 2, flat: false },
      };
      const body = {
        meta,
        positions: empty,
        normals: empty,
        indices: new Uint32Array(0),
        edgePoints: empty,
        vertexPoints: empty,
        hash: "0",
      };
      hook.mainStore.getState().set({ qovr: { ...(hook.mainStore.getState().qovr ?? {}), bodies: [body] } });
      const outline = [];
      const side = Math.ceil(Math.sqrt(shapes));
      for (let i = 0; i < shapes; i++) {
        const x = (i % side) * 4;
        const y = Math.floor(i / side) * 4;
        if (i % 3 === 0) outline.push({ kind: "circle", center: [x, y], radius: 1 });
        else if (i % 3 === 1) outline.push({ kind: "arc", center: [x, y], radius: 1.5, start: 10, end: 250 });
        else
          outline.push({
            kind: "polyline",
            points: [
              [x, y],
              [x + 2, y],
              [x + 2, y + 2],
              [x, y + 2],
              [x, y],
            ],
          });
      }
      const flatBends = [];
      for (let i = 0; i < bends; i++) {
        const y = (i * side * 4) / bends;
        flatBends.push({
          face: "f1/bend[" + i + "]",
          extent: [
            [
              [0, y - 1],
              [side * 4, y - 1],
            ],
            [
              [0, y + 1],
              [side * 4, y + 1],
            ],
          ],
          line: [
            [0, y],
            [side * 4, y],
          ],
          direction: i % 2 ? "down" : "up",
          angle_deg: 90,
          radius: 2,
          k: 0.44,
          k_tag: "EST",
          allowance: 3.82,
        });
      }
      const flat = {
        body: "f1/body[0]",
        component: null,
        width: side * 4,
        height: side * 4,
        area: side * side * 16,
        thickness: 2,
        overlap: 0,
        stationary_face: "f1/face[0]",
        rule: { bend_radius: 2, k: 0.44, k_tag: "EST" },
        outline,
        bends: flatBends,
      };
      const client = hook.session.client;
      const request = client.request.bind(client);
      client.request = (method, params, timeout) =>
        method === "sheet_metal.flat_pattern"
          ? Promise.resolve(structuredClone(flat))
          : request(method, params, timeout);
    },
    { shapes: SHAPES, bends: BENDS },
  );

  const draws = [];
  const hovers = { drawing: [], table: [] };
  for (let run = 0; run < RUNS; run++) {
    // First drawing: open, then wait for the drawing and the table in the document.
    draws.push(
      await page.evaluate(
        () =>
          new Promise((resolve) => {
            const done = () =>
              document.querySelector('[data-testid="flat-drawing"] .flat-outline') &&
              document.querySelector('table[aria-label="Bends"] tbody tr');
            const start = performance.now();
            const observer = new MutationObserver(() => {
              if (!done()) return;
              observer.disconnect();
              void document.querySelector('[data-testid="flat-pattern"]').getBoundingClientRect();
              void document.body.offsetHeight;
              resolve(performance.now() - start);
            });
            observer.observe(document.body, { childList: true, subtree: true });
            window.__kelda.flatPatternStore.getState().open("f1/body[0]", null);
          }),
      ),
    );
    // Hovers: a bend in the drawing, then a row of the table; each until both show it hovered.
    for (const where of ["drawing", "table"]) {
      for (let i = 0; i < 20; i++) {
        const index = (run * 37 + i * 13) % BENDS;
        hovers[where].push(
          await page.evaluate(
            ({ index, where }) =>
              new Promise((resolve) => {
                const bend = () => document.querySelectorAll(".flat-bend")[index];
                const row = () => document.querySelectorAll('table[aria-label="Bends"] tbody tr')[index];
                const target = where === "drawing" ? bend().querySelector("path") : row();
                const start = performance.now();
                const observer = new MutationObserver(() => {
                  if (!bend().classList.contains("hovered") || !row().classList.contains("hovered")) return;
                  observer.disconnect();
                  void document.body.offsetHeight;
                  resolve(performance.now() - start);
                });
                observer.observe(document.body, {
                  attributes: true,
                  subtree: true,
                  attributeFilter: ["class"],
                });
                target.dispatchEvent(new PointerEvent("pointerover", { bubbles: true, pointerId: 1 }));
              }),
            { index, where },
          ),
        );
        await page.evaluate(() =>
          document
            .querySelector('[data-testid="flat-drawing"]')
            .dispatchEvent(
              new PointerEvent("pointerout", { bubbles: true, pointerId: 1, relatedTarget: document.body }),
            ),
        );
      }
    }
    await page.evaluate(() => window.__kelda.flatPatternStore.getState().close());
  }
  const median = (s) => percentile(s, 0.5);
  console.log(`flat of ${SHAPES} shapes and ${BENDS} bends, ${RUNS} runs (load ${loadavg()[0].toFixed(1)})`);
  console.log(`first drawing: median ${fmt(median(draws))}, max ${fmt(Math.max(...draws))}  (aim < 100 ms)`);
  for (const [where, samples] of Object.entries(hovers))
    console.log(
      `hover in the ${where}: median ${fmt(median(samples))}, p95 ${fmt(percentile(samples, 0.95))}  (aim < 16 ms)`,
    );
});
