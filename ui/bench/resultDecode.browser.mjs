/**
 * Decoding a large result file in headless Chromium: 1,000,000 nodes,
 * 5,000,000 tetrahedra, a surface of 400,000 triangles and four nodal fields
 * (displacement vectors, von Mises stress, a six-component stress tensor,
 * temperature). The figures are the median and slowest of several decodes, and
 * of the surface copy the page keeps. Aim: decoding under 1 s.
 * Run with: node bench/resultDecode.browser.mjs (NODES and TETS change the size).
 */
import { bundle, withScriptPage } from "./harness.mjs";

const NODES = Number(process.env.NODES ?? 1_000_000);
const TETS = Number(process.env.TETS ?? 5_000_000);
const RUNS = 5;

const code = await bundle("./resultDecode.entry.ts", {}, { name: "results" });

await withScriptPage({ code, args: ["--js-flags=--max-old-space-size=4096"] }, async (page) => {
  const result = await page.evaluate(
    ({ nodes, tets, runs }) => {
      const { buildZarevora, decodeResult, surfaceCopy } = window.results;
      const tris = Math.floor(nodes * 0.4);
      const ramp = (n, f) => {
        const a = new Float32Array(n);
        for (let i = 0; i < n; i++) a[i] = f(i);
        return a;
      };
      const index = (n, max) => {
        const a = new Uint32Array(n);
        for (let i = 0; i < n; i++) a[i] = (i * 2654435761) % max;
        return a;
      };
      const fields = [
        { name: "displacement", components: 3, label: "Displacement", unit: "mm", max: 1 },
        { name: "von_mises", components: 1, label: "von Mises", unit: "MPa", max: 1 },
        { name: "stress", components: 6, label: "Stress", unit: "MPa", max: 1 },
        { name: "temperature", components: 1, label: "Temperature", unit: "°C", max: 1 },
      ];
      const arrays = {
        nodes: { dtype: "f32", data: ramp(nodes * 3, (i) => i * 1e-3), shape: [nodes, 3] },
        tets: { dtype: "u32", data: index(tets * 4, nodes), shape: [tets, 4] },
        tet_body: { dtype: "u32", data: new Uint32Array(tets), shape: [tets, 1] },
        tris: { dtype: "u32", data: index(tris * 3, nodes), shape: [tris, 3] },
        tri_face: { dtype: "i32", data: new Int32Array(tris), shape: [tris, 1] },
      };
      for (const f of fields)
        arrays["field:" + f.name] = {
          dtype: "f32",
          data: ramp(nodes * f.components, (i) => i % 1000),
          shape: [nodes, f.components],
        };
      const buffer = buildZarevora({ header: { analysis: "static", fields }, arrays });
      const decodes = [];
      const copies = [];
      let decoded = null;
      for (let r = 0; r < runs; r++) {
        const start = performance.now();
        decoded = decodeResult(buffer);
        decodes.push(performance.now() - start);
        const copyStart = performance.now();
        surfaceCopy(decoded);
        copies.push(performance.now() - copyStart);
      }
      decodes.sort((a, b) => a - b);
      copies.sort((a, b) => a - b);
      return {
        megabytes: buffer.byteLength / 1e6,
        decodeMedian: decodes[Math.floor(runs / 2)],
        decodeMax: decodes[runs - 1],
        copyMedian: copies[Math.floor(runs / 2)],
        nodes: decoded.nodes.length / 3,
        fields: Object.keys(decoded.fields).length,
      };
    },
    { nodes: NODES, tets: TETS, runs: RUNS },
  );
  console.log(
    `decode of ${result.megabytes.toFixed(0)} MB (${result.nodes} nodes, ${TETS} tetrahedra, ${result.fields} fields): ` +
      `median ${result.decodeMedian.toFixed(1)} ms, slowest ${result.decodeMax.toFixed(1)} ms (aim: under 1 s); ` +
      `surface copy median ${result.copyMedian.toFixed(1)} ms`,
  );
});
