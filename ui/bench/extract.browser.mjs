/**
 * The extraction worker on a large result, in headless Chromium with the built
 * page and its worker asset: a block of 64 x 64 x 64 cubes (1,572,864
 * tetrahedra, 274,625 nodes) with linear scalar and displacement fields, and a
 * sheet of about 1,000,000 triangles. Figures: decoding on the page, priming
 * the worker to its first section, an iso-surface at a new level, a design
 * piece, the surface's BVH with its coarse list, how soon a newer section
 * overtakes an older one, and the longest main-thread task meanwhile.
 * Aims: section or iso under 1 s; BVH with LOD under 3 s; no page task over
 * 50 ms; a newer section supersedes an older within one 250,000-tetrahedron chunk.
 * Run with: npm run build, then node bench/extract.browser.mjs (N and SIDE change the sizes).
 */
import { bundle, documentReady, spread, withMockPage } from "./harness.mjs";

const N = Number(process.env.N ?? 64);
const SIDE = Number(process.env.SIDE ?? 708);
const RUNS = Number(process.env.RUNS ?? 3);

const code = await bundle("./extract.entry.ts", {}, { name: "extractBench" });

await withMockPage({ viewport: { width: 1280, height: 800 }, ready: documentReady }, async (page) => {
  await page.addScriptTag({ content: code });
  const figures = await page.evaluate(
    async ({ n, side, runs }) => {
      const { blockResult, decodeResult, sheet, surfaceCopy } = window.extractBench;
      const client = window.__kelda.feaResults.extract;
      const url = "http://bench.test/fea/result/b/r.afr";
      const bytes = blockResult({ n });
      const surface = sheet(side);
      const sizes = { megabytes: bytes.byteLength / 1e6, sheetTriangles: surface.tris.length / 3 };
      // The longest task on the page while the worker works (the fixtures above are built first).
      let longest = 0;
      let phase = "start";
      const tasks = [];
      const observer = new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) {
          longest = Math.max(longest, entry.duration);
          tasks.push(phase + " " + entry.duration.toFixed(0));
        }
      });
      observer.observe({ type: "longtask", buffered: false });
      const time = async (work, name = "work") => {
        phase = name;
        const start = performance.now();
        const value = await work();
        return { ms: performance.now() - start, value };
      };
      const decodes = [];
      for (let r = 0; r < runs; r++)
        decodes.push((await time(async () => surfaceCopy(decodeResult(bytes)), "decode")).ms);
      const source = { kind: "local", url };
      const slice = (z) => ({
        what: "slice",
        source,
        field: "von_mises",
        component: 0,
        disp: null,
        scale: 0,
        origin: [0, 0, z],
        normal: [0, 0, 1],
      });
      const iso = (level) => ({
        what: "iso",
        source,
        field: "von_mises",
        component: 0,
        disp: "displacement",
        scale: 10,
        level,
      });
      const primed = await time(async () => {
        client.prime(url, bytes.slice(0));
        return client.piece(slice(50));
      }, "prime");
      const sections = [];
      const isos = [];
      for (let r = 0; r < runs; r++) {
        sections.push((await time(() => client.piece(slice(20 + 17 * r)), "section")).ms);
        isos.push((await time(() => client.piece(iso(100 + 97 * r)), "iso")).ms);
      }
      const density = new Float32Array((n + 1) ** 3);
      // A smooth density, as an optimised design's is: struts and holes of a few cells.
      const m = n + 1;
      for (let v = 0; v < density.length; v++) {
        const i = v % m;
        const j = Math.floor(v / m) % m;
        const k = Math.floor(v / (m * m));
        density[v] = 0.5 + (Math.sin(i / 6) + Math.cos(j / 7) + Math.sin(k / 5)) / 6;
      }
      const design = await time(
        () =>
          client.design({
            source,
            level: 0.5,
            field: "von_mises",
            component: 0,
            disp: null,
            scale: 0,
            density,
          }),
        "design",
      );
      const bvh = await time(() => client.surface(surface.nodes, surface.tris, surface.triFace, true), "bvh");
      // A newer section sent at once after an older one: its wait beyond a section alone is
      // the rest of the older's chunk.
      const alone = (await time(() => client.piece(slice(61)))).ms;
      const older = client.piece(slice(33));
      await new Promise((resolve) => setTimeout(resolve, 5));
      const newer = await time(() => client.piece(slice(66)));
      const olderAnswer = await older;
      observer.disconnect();
      return {
        ...sizes,
        triangles: { section: primed.value.indices.length / 3, design: design.value.indices.length / 3 },
        decodes,
        primed: primed.ms,
        sections,
        isos,
        design: design.ms,
        bvh: bvh.ms,
        lod: bvh.value.lod.tri.length,
        alone,
        newer: newer.ms,
        olderDropped: olderAnswer === "nothing",
        longest,
        tasks,
      };
    },
    { n: N, side: SIDE, runs: RUNS },
  );
  const line = (name, samples) => {
    const s = spread(samples);
    return `${name}: median ${s.median.toFixed(0)} ms, slowest ${s.max.toFixed(0)} ms`;
  };
  console.log(
    `block ${N}^3: ${(6 * N ** 3).toLocaleString()} tetrahedra, ${((N + 1) ** 3).toLocaleString()} nodes, ${figures.megabytes.toFixed(0)} MB; sheet of ${figures.sheetTriangles.toLocaleString()} triangles`,
  );
  console.log(line("decoding with the surface copy the page keeps", figures.decodes));
  console.log(
    `prime to first section: ${figures.primed.toFixed(0)} ms (${figures.triangles.section} triangles)`,
  );
  console.log(line("section", figures.sections) + " (aim: under 1 s)");
  console.log(line("iso at a new level, deformed", figures.isos) + " (aim: under 1 s)");
  console.log(`design piece: ${figures.design.toFixed(0)} ms (${figures.triangles.design} triangles)`);
  console.log(
    `BVH with LOD: ${figures.bvh.toFixed(0)} ms, ${figures.lod.toLocaleString()} coarse triangles (aim: under 3 s)`,
  );
  console.log(
    `newer section after an older one: ${figures.newer.toFixed(0)} ms against ${figures.alone.toFixed(0)} ms alone; the older dropped: ${figures.olderDropped}`,
  );
  if (process.env.TASKS) console.log(figures.tasks.join(", "));
  console.log(`longest page task meanwhile: ${figures.longest.toFixed(0)} ms (aim: none over 50 ms)`);
});
