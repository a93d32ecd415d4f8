/**
 * Where the time to the frame the script draws goes: a CPU profile of one load of the page (no
 * backend), sampled every 0.1 ms from the document's start until the frame is painted, read
 * through the build's source maps. Prints self time by package or folder of src/, by function,
 * the first render's time by component (the function React called), and, with UNDER set to part
 * of a function's name ("Button src/ui/Button.tsx"), what that function's time went to.
 * Run on a build with source maps:
 *   npx vite build --sourcemap --outDir /tmp/profiled && PAGE_DIST=/tmp/profiled node bench/frameProfile.mjs
 * (ROWS sets how many rows each table prints).
 */
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { SourceMapConsumer } from "source-map-js";
import { dist, launchChromium, loadText, serveDist } from "./harness.mjs";

const ROWS = Number(process.env.ROWS ?? 30);
const UNDER = process.env.UNDER;

const server = await serveDist();
const browser = await launchChromium();
let profile;
let frame;
try {
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  const page = await context.newPage();
  // The profile runs from the document's start to the animation frame that paints the frame's
  // root (as loadPaints times it), started and ended by the page itself.
  await page.addInitScript(() => {
    console.profile("load");
    new MutationObserver((_, observer) => {
      if (!document.querySelector(".zorvi-shell[data-layout]")) return;
      observer.disconnect();
      requestAnimationFrame(() => {
        window.__frameDrawn = performance.now();
        console.profileEnd("load");
      });
    }).observe(document, { childList: true, subtree: true });
  });
  const cdp = await context.newCDPSession(page);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  const finished = new Promise((resolve) =>
    cdp.on("Profiler.consoleProfileFinished", (e) => resolve(e.profile)),
  );
  await page.goto(server.url);
  await page.waitForFunction(() => window.__frameDrawn !== undefined, undefined, { timeout: 120_000 });
  frame = await page.evaluate(() => window.__frameDrawn);
  profile = await finished;
} finally {
  await browser.close();
  server.close();
}

const maps = new Map();
function sourceMap(url) {
  const file = url.replace(/^https?:\/\/[^/]+\//, "");
  if (!maps.has(file)) {
    try {
      maps.set(file, new SourceMapConsumer(JSON.parse(readFileSync(join(dist, file + ".map"), "utf8"))));
    } catch {
      maps.set(file, null);
    }
  }
  return maps.get(file);
}

/** A profile node's package or folder and its function as "name source:line". */
function placeOf(node) {
  const { url, functionName, lineNumber, columnNumber } = node.callFrame;
  const map = url ? sourceMap(url) : null;
  if (!map) return { group: url || functionName || "(native)", fn: functionName };
  const at = map.originalPositionFor({ line: lineNumber + 1, column: columnNumber });
  const source = at.source ?? "?";
  const npm = source.match(/node_modules\/((?:@[^/]+\/)?[^/]+)/);
  const src = source.match(/\/src\/([^/]+)\//);
  const short = source.replace(/.*node_modules\//, "").replace(/.*\/src\//, "src/");
  return {
    group: npm ? npm[1] : src ? "src/" + src[1] : source,
    fn: `${at.name || functionName} ${short}:${at.line}`,
  };
}

const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
const parent = new Map(profile.nodes.flatMap((n) => (n.children ?? []).map((c) => [c, n.id])));
const places = new Map();
const place = (id) => places.get(id) ?? places.set(id, placeOf(nodes.get(id))).get(id);
/** The sample's stack, innermost first. */
const stackOf = (id) => {
  const stack = [];
  for (let at = id; at !== undefined; at = parent.get(at)) stack.push(place(at));
  return stack;
};

const add = (table, key, ms) => table.set(key, (table.get(key) ?? 0) + ms);
const byGroup = new Map();
const byFunction = new Map();
const byComponent = new Map();
const under = new Map();
let idle = 0;
for (let i = 0; i < profile.samples.length; i++) {
  const ms = (profile.timeDeltas[i + 1] ?? 0) / 1000;
  const name = nodes.get(profile.samples[i]).callFrame.functionName;
  if (name === "(idle)" || name === "(program)") {
    idle += ms;
    continue;
  }
  const stack = stackOf(profile.samples[i]);
  add(byGroup, stack[0].group, ms);
  add(byFunction, stack[0].fn, ms);
  if (stack.some((p) => p.fn.startsWith("performWorkOnRoot "))) {
    // The component is the function React called to render it, just inside its hooks' caller.
    const at = stack.findIndex((p) => /^(renderWithHooks|updateForwardRef) /.test(p.fn));
    add(byComponent, at > 0 ? stack[at - 1].fn.replace(/:\d+$/, "") : "(React itself)", ms);
  }
  if (UNDER) {
    const at = stack.findIndex((p) => p.fn.includes(UNDER));
    if (at >= 0) for (const fn of new Set(stack.slice(0, at).map((p) => p.fn))) add(under, fn, ms);
  }
}

const busy = [...byGroup.values()].reduce((a, b) => a + b, 0);
const table = (title, rows) =>
  console.log(
    `${title}\n` +
      [...rows]
        .sort((a, b) => b[1] - a[1])
        .slice(0, ROWS)
        .map(([key, ms]) => `${ms.toFixed(1).padStart(8)} ms  ${key}`)
        .join("\n"),
  );
console.log(
  `frame painted at ${frame.toFixed(0)} ms; main thread busy ${busy.toFixed(0)} ms, idle ${idle.toFixed(0)} ms ` +
    `(load ${loadText()})`,
);
table("self time by package or folder", byGroup);
table("self time by function", byFunction);
table("first render by component", byComponent);
if (UNDER) table(`time under ${UNDER}`, under);
