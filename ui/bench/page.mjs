/**
 * The page's weight and start: bytes of ui/dist raw and Brotli-compressed (as
 * the shell embeds them), and the time from navigation to the first paint (the
 * HTML's empty frame) and to the paint of the frame the script draws, in
 * headless Chromium (median of several loads; no backend answers).
 * Run after a build: npm run build:page && node bench/page.mjs (PAGE_DIST
 * measures another build of the page).
 */
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { dist, launchChromium, loadPaints, serveDist } from "./harness.mjs";

const LOADS = 7;

function files(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : [path];
  });
}

let raw = 0;
let brotli = 0;
for (const path of files(dist)) {
  const bytes = readFileSync(path);
  const packed = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } }).length;
  raw += bytes.length;
  brotli += packed;
  console.log(
    `${path.slice(dist.length).padEnd(40)} ${String(bytes.length).padStart(9)} ${String(packed).padStart(9)}`,
  );
}
console.log(
  `${"ui/dist".padEnd(40)} ${String(raw).padStart(9)} ${String(brotli).padStart(9)}  (raw, Brotli q11)`,
);

const server = await serveDist();
const browser = await launchChromium();
const loads = [];
try {
  for (let i = 0; i < LOADS; i++)
    loads.push(await loadPaints(browser, server.url, { width: 1400, height: 900 }));
} finally {
  await browser.close();
  server.close();
}
for (const [name, key] of [
  ["first paint", "paint"],
  ["the frame the script draws, painted", "frame"],
]) {
  const times = loads.map((l) => l[key]).sort((a, b) => a - b);
  console.log(
    `${name}: median ${times[LOADS >> 1].toFixed(0)} ms (${times.map((t) => t.toFixed(0)).join(", ")})`,
  );
}
