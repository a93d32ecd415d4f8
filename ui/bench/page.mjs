/**
 * The page's weight and start: bytes of ui/dist raw and Brotli-compressed (as
 * the shell embeds them), and the time from navigation to the frame's first
 * paint in headless Chromium (median of several loads; no backend answers).
 * Run after a build: npm run build:page && node bench/page.mjs (PAGE_DIST and
 * PAGE_READY, a selector, measure another build of the page).
 */
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { brotliCompressSync, constants } from "node:zlib";
import { dist, launchChromium, serveDist } from "./harness.mjs";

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
const paints = [];
try {
  for (let i = 0; i < LOADS; i++) {
    const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
    const page = await context.newPage();
    await page.goto(server.url);
    // The root is empty until the frame renders, so the first contentful paint is the frame's.
    await page.waitForSelector(process.env.PAGE_READY ?? "header", { state: "visible" });
    paints.push(
      await page.evaluate(() => performance.getEntriesByName("first-contentful-paint")[0]?.startTime ?? NaN),
    );
    await context.close();
  }
} finally {
  await browser.close();
  server.close();
}
paints.sort((a, b) => a - b);
console.log(
  `first paint of the frame: median ${paints[LOADS >> 1].toFixed(0)} ms (${paints.map((p) => p.toFixed(0)).join(", ")})`,
);
