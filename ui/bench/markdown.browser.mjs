/**
 * The page's Markdown in the real Notes panel: the built page in mock mode in headless Chromium
 * (its CSS and fonts), each hostile text of markdownInputs.ts at 100 KB and 1 MB put into the
 * document as a note, and the panel opened with its toggle. Per shape and size, medians of RUNS:
 *   parse   the parser over the part the panel draws (a long text shows its first part, with a
 *           notice and "Show more")
 *   commit  the toggle's click to the thread in the page (React's render, that parse within it)
 *   layout  the layout the benchmark forces right after the commit
 *   total   the click to the end of the frame that paints the note
 *   all     the parser over the whole text, and "x4": that over the parse of its first quarter,
 *           about 4 where the parse is linear in the length, whatever else runs on the machine
 * then a 100 KB assistant message streamed in 2,000 pieces, each drawn.
 * Aim: every shape at both sizes shown (total) within 1 s on a machine at load under 8.
 * A step that takes longer than TIMEOUT_S seconds (or crashes the page) is told as such and its
 * shape's remaining runs of that step are left out; the page is opened anew.
 * Run after a build: npm run build:page && node bench/markdown.browser.mjs
 * (PAGE_DIST measures another build; RUNS, TIMEOUT_S; ONLY=<shape>[;<shape>…] (names hold commas) and SIZES=<chars>[,…]
 * measure fewer; PROFILE=<shape> with SIZE=<chars> prints where the parse and the showing spend
 * their time, by JavaScript function and by the browser's own steps: style, layout, paint.)
 */
import { bundleMarkdownBench } from "./markdownBundle.mjs";
import { launchChromium, loadText, median, openMockPage, serveDist } from "./harness.mjs";

const RUNS = Number(process.env.RUNS ?? 3);
const TIMEOUT_MS = Number(process.env.TIMEOUT_S ?? 30) * 1000;
const { ONLY, PROFILE } = process.env;
const VIEWPORT = { width: 1400, height: 900 };
const ready = () => window.__kelda?.tabs?.getState().tabs.length === 1;
// Mock mode asks for the demo mesh and a backend this server does not have.
const quiet = /404|ERR_CONNECTION_REFUSED/;

const code = await bundleMarkdownBench();
const server = await serveDist();

/** A browser with the page open and the benchmark loaded and warmed up; opened anew after a failure. */
let live = null;
async function page() {
  if (live) return live.page;
  const browser = await launchChromium({ webgl: false });
  const opened = await openMockPage(browser, server, { viewport: VIEWPORT, ready, quiet });
  await opened.addScriptTag({ content: code });
  await opened.evaluate(() => window.markdownBench.warmUp());
  live = { browser, page: opened };
  return opened;
}
async function drop() {
  const gone = live;
  live = null;
  await gone?.browser.close().catch(() => {});
}

/** Runs step in the page: its answer, or a text saying it took too long or the page crashed. */
async function inPage(step, arg) {
  const p = await page();
  let timer;
  const late = new Promise(
    (resolve) => (timer = setTimeout(() => resolve(`> ${TIMEOUT_MS / 1000} s`), TIMEOUT_MS)),
  );
  try {
    const answer = await Promise.race([p.evaluate(step, arg), late]);
    if (typeof answer === "string") await drop();
    return answer;
  } catch (error) {
    await drop();
    return /crash|closed/i.test(String(error)) ? "crashed" : "failed: " + String(error).split("\n")[0];
  } finally {
    clearTimeout(timer);
  }
}

const steps = {
  parse: ({ name, size }) => window.markdownBench.parse(name, size),
  all: ({ name, size }) => window.markdownBench.parse(name, size, "all"),
  quarter: ({ name, size }) => window.markdownBench.parse(name, size, Math.floor(size / 4)),
  show: ({ name, size }) => window.markdownBench.show(name, size),
};

/** The median of a step's runs, or what ended it. */
const figure = (runs, pick = (x) => x) =>
  runs.some((r) => typeof r === "string") ? runs.find((r) => typeof r === "string") : median(runs.map(pick));
const ms = (value, width) => (typeof value === "number" ? value.toFixed(0) : value).padStart(width);

async function profile(name, size) {
  const p = await page();
  const cdp = await p.context().newCDPSession(p);
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
  for (const step of ["parse", "show"]) {
    await cdp.send("Profiler.start");
    if (step === "show") await live.browser.startTracing(p, { categories: ["devtools.timeline"] });
    const answer = await p.evaluate(steps[step], { name, size });
    const trace = step === "show" ? JSON.parse((await live.browser.stopTracing()).toString()) : null;
    const { profile } = await cdp.send("Profiler.stop");
    console.log(`${step} ${name} at ${size} characters: ${JSON.stringify(answer)}`);
    for (const row of selfTimes(profile)) console.log(row);
    if (trace) for (const row of browserSteps(trace)) console.log(row);
  }
}

/** Self time by JavaScript function (and the garbage collector) of a CPU profile, the largest first. */
function selfTimes(profile, rows = 20) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const times = new Map();
  let total = 0;
  profile.samples.forEach((id, i) => {
    const { functionName, lineNumber } = byId.get(id).callFrame;
    const name = `${functionName || "(anonymous)"}:${lineNumber + 1}`;
    const dt = profile.timeDeltas[i] ?? 0;
    times.set(name, (times.get(name) ?? 0) + dt);
    total += dt;
  });
  const lines = [...times].sort((a, b) => b[1] - a[1]).slice(0, rows);
  return [
    `  ${(total / 1000).toFixed(0)} ms sampled, by function:`,
    ...lines.map(([n, t]) => `  ${(t / 1000).toFixed(0).padStart(6)} ms ${n}`),
  ];
}

/** The time of the browser's own steps in a trace of the page's main thread, the largest first. */
function browserSteps({ traceEvents }, rows = 10) {
  const main = traceEvents.find((e) => e.name === "thread_name" && e.args?.name === "CrRendererMain");
  const times = new Map();
  for (const e of traceEvents)
    if (e.ph === "X" && e.pid === main?.pid && e.tid === main?.tid && e.dur)
      times.set(e.name, (times.get(e.name) ?? 0) + e.dur);
  const lines = [...times].sort((a, b) => b[1] - a[1]).slice(0, rows);
  return ["  the page's main thread by step (nested steps count in their parents too):"].concat(
    lines.map(([n, t]) => `  ${(t / 1000).toFixed(0).padStart(6)} ms ${n}`),
  );
}

try {
  if (PROFILE) {
    await profile(PROFILE, Number(process.env.SIZE ?? 100_000));
  } else {
    const p = await page();
    const names = (await p.evaluate(() => window.markdownBench.names)).filter(
      (n) => !ONLY || ONLY.split(";").includes(n),
    );
    const sizes = process.env.SIZES
      ? process.env.SIZES.split(",").map(Number)
      : await p.evaluate(() => window.markdownBench.sizes);
    console.log(`load average at the start: ${loadText()} ("load" below: the 1-minute one after each row)`);
    console.log(
      "shape".padEnd(38),
      "size".padStart(9),
      "shown".padStart(7),
      "parse".padStart(8),
      "commit".padStart(8),
      "layout".padStart(8),
      "total".padStart(8),
      "all".padStart(8),
      "x4".padStart(5),
      "load".padStart(6),
    );
    for (const name of names)
      for (const size of sizes) {
        const runs = { parse: [], all: [], quarter: [], show: [] };
        for (let r = 0; r < RUNS; r++)
          for (const step of Object.keys(runs)) {
            if (runs[step].some((x) => typeof x === "string")) continue;
            runs[step].push(await inPage(steps[step], { name, size }));
          }
        const all = figure(runs.all);
        const quarter = figure(runs.quarter);
        const shown = runs.show.find((s) => typeof s === "object");
        console.log(
          name.padEnd(38),
          String(size).padStart(9),
          (shown ? shown.shown + (shown.notice ? "+" : "") : "").padStart(7),
          ms(figure(runs.parse), 8),
          ms(
            figure(runs.show, (s) => s.commit),
            8,
          ),
          ms(
            figure(runs.show, (s) => s.layout),
            8,
          ),
          ms(
            figure(runs.show, (s) => s.total),
            8,
          ),
          ms(all, 8),
          (typeof all === "number" && typeof quarter === "number"
            ? (all / Math.max(1, quarter)).toFixed(1)
            : ""
          ).padStart(5),
          loadText().split(" ")[0].padStart(6),
        );
      }
    const stream = [];
    for (let r = 0; r < RUNS; r++)
      stream.push(await inPage(() => window.markdownBench.stream("prose", 100_000, 2000)));
    console.log(`100 KB message streamed in 2,000 pieces, each drawn: ${ms(figure(stream), 0)} ms in all`);
    console.log(
      `load average at the end: ${loadText()} ("shown" ends in + where the panel said it shows a part)`,
    );
  }
} finally {
  await drop();
  server.close();
}
