/**
 * Where the page's start-up bytes go: builds the page in memory and prints each chunk's size
 * (minified and Brotli), then the entry chunk with the chunks it imports statically broken down
 * by package and by folder of src/. A chunk's Brotli bytes are shared out over its modules in
 * proportion to their rendered (unminified) length, so a row is an estimate; the chunk totals
 * are exact. Run: node bench/entryBytes.mjs (ROWS sets how many rows the breakdown prints).
 * WHY=src/fea/ (any part of a module's path) lists the entry's modules of that path with their
 * rendered length and the entry's modules that import each statically: what holds it there.
 */
import { brotliCompressSync, constants } from "node:zlib";
import { build } from "vite";

const ROWS = Number(process.env.ROWS ?? 30);
const WHY = process.env.WHY;
const chunks = [];
const importers = new Map();
await build({
  logLevel: "silent",
  build: { write: false },
  plugins: [
    {
      name: "entry-bytes",
      generateBundle(_options, bundle) {
        if (WHY)
          for (const id of this.getModuleIds()) {
            const info = this.getModuleInfo(id);
            for (const to of info?.importedIds ?? []) importers.set(to, [...(importers.get(to) ?? []), id]);
          }
        for (const chunk of Object.values(bundle)) {
          if (chunk.type !== "chunk") continue;
          const brotli = brotliCompressSync(chunk.code, {
            params: { [constants.BROTLI_PARAM_QUALITY]: 11 },
          }).length;
          chunks.push({ ...chunk, size: chunk.code.length, brotli });
        }
      },
    },
  ],
});

const kb = (bytes) => (bytes / 1024).toFixed(1).padStart(7) + " KB";
const entry = chunks.find((c) => c.isEntry);
const start = [entry, ...chunks.filter((c) => entry.imports.includes(c.fileName))];
console.log(`${"chunk".padEnd(44)} ${"minified".padStart(10)} ${"Brotli".padStart(10)}`);
for (const c of [...chunks].sort((a, b) => b.brotli - a.brotli))
  console.log(`${(c.fileName + (start.includes(c) ? " *" : "")).padEnd(44)} ${kb(c.size)} ${kb(c.brotli)}`);
console.log(
  `* loaded before the page's script runs: ${kb(start.reduce((s, c) => s + c.brotli, 0))} Brotli\n`,
);

const shares = new Map();
for (const c of start) {
  const rendered = Object.values(c.modules).reduce((s, m) => s + m.renderedLength, 0);
  for (const [id, m] of Object.entries(c.modules)) {
    const npm = id.match(/node_modules\/((?:@[^/]+\/)?[^/]+)/);
    const src = id.match(/\/src\/([^/]+)\//);
    const group = npm ? npm[1] : src ? "src/" + src[1] : id.replace(/.*\/ui\//, "");
    shares.set(group, (shares.get(group) ?? 0) + (c.brotli * m.renderedLength) / rendered);
  }
}
console.log(`${"start-up bytes by package or folder".padEnd(44)} ${"Brotli".padStart(21)}`);
for (const [group, bytes] of [...shares].sort((a, b) => b[1] - a[1]).slice(0, ROWS))
  console.log(`${group.padEnd(44)} ${"".padStart(10)} ${kb(bytes)}`);

if (WHY) {
  const inStart = new Set(start.flatMap((c) => Object.keys(c.modules)));
  const short = (id) => id.replace(/.*\/ui\/src\//, "").replace(/.*node_modules\//, "");
  console.log(`\nentry modules matching ${WHY}, rendered length, and the entry modules importing them`);
  const rows = start
    .flatMap((c) => Object.entries(c.modules))
    .filter(([id]) => id.includes(WHY))
    .sort((a, b) => b[1].renderedLength - a[1].renderedLength);
  for (const [id, m] of rows) {
    const by = (importers.get(id) ?? []).filter((from) => inStart.has(from)).map(short);
    console.log(`${String(m.renderedLength).padStart(8)} ${short(id)} <- ${by.join(", ")}`);
  }
}
