/**
 * The page's Markdown in the real Notes panel: the built page in mock mode in headless Chromium
 * (its CSS and fonts), each hostile text of markdownInputs.ts at 100 KB and 1 MB put into the
 * document as a note, and the panel opened with its toggle, then the note's "Show more" pressed
 * to the end of the text. Per shape and size, medians of RUNS:
 *   parse   the reading of the whole text and the cut of the part the panel first draws (a long
 *           text shows its first part, with a notice and "Show more")
 *   commit  the toggle's click to the thread in the page (React's render, that parse within it)
 *   layout  the layout the benchmark forces right after the commit
 *   total   the click to the end of the frame that paints the note
 *   parts   the parts the text is shown in (1: no "Show more")
 *   max     the longest step, the first part or a "Show more" (click to painted), and under the
 *           row each step's time in order
 *   all     the parser over the whole text, and "x4": that over the parse of its first quarter,
 *           about 4 where the parse is linear in the length, whatever else runs on the machine
 * then a 100 KB assistant message streamed in 2,000 pieces, each drawn, and texts pasted into the
 * new note's text box (TYPING, shapes separated by semicolons, at TYPING_SIZES characters) with a
 * key pressed after each: "paste" and "key" with Control+V and the key, from keydown to the frame
 * painted after, and "set" and "set+1" with the box's value set as talvo's run sets it.
 * Aim: every step of every shape at both sizes within 1 s on a machine at load under 8.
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
  await opened.context().grantPermissions(["clipboard-read", "clipboard-write"]);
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

/**
 * Pastes a text into the new note's text box with Control+V, as a person does, and presses a key
 * after it; answers each time from its keydown to the frame painted after its input, or what ended it.
 */
async function pasteAndKey(name, size) {
  const opened = await inPage(() => window.markdownBench.openNoteBox());
  if (typeof opened === "string") return opened;
  const p = await page();
  await p.evaluate(
    async ({ name, size }) => {
      window.markdownBench.keys.length = 0;
      window.markdownBench.watchKeys();
      await navigator.clipboard.writeText(window.markdownBench.text(name, size));
    },
    { name, size },
  );
  const times = [];
  for (const key of ["Control+V", "b"]) {
    await p.keyboard.press(key);
    const n = times.length + 1;
    const told = await p
      .waitForFunction((n) => window.markdownBench.keys.length >= n, n, { timeout: TIMEOUT_MS, polling: 50 })
      .then(
        () => true,
        () => false,
      );
    if (!told) {
      await drop();
      return `> ${TIMEOUT_MS / 1000} s`;
    }
    times.push(await p.evaluate((n) => window.markdownBench.keys[n - 1], n));
  }
  await inPage(() => window.markdownBench.closeNoteBox());
  return { paste: times[0], key: times[1] };
}

const steps = {
  parse: ({ name, size }) => window.markdownBench.parse(name, size),
  all: ({ name, size }) => window.markdownBench.parse(name, size, "all"),
  quarter: ({ name, size }) => window.markdownBench.parse(name, size, Math.floor(size / 4)),
  show: ({ name, size }) => window.markdownBench.show(name, size),
  more: () => window.markdownBench.more(),
  type: ({ name, size }) => window.markdownBench.type(name, size),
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
      "parse".padStart(7),
      "commit".padStart(7),
      "layout".padStart(7),
      "total".padStart(7),
      "parts".padStart(6),
      "max".padStart(7),
      "all".padStart(7),
      "x4".padStart(5),
      "load".padStart(6),
    );
    for (const name of names)
      for (const size of sizes) {
        const runs = { parse: [], all: [], quarter: [], show: [] };
        /** Per run, each step's time: the first part, then each "Show more", or what ended it. */
        const stepRuns = [];
        for (let r = 0; r < RUNS; r++) {
          for (const step of ["parse", "all", "quarter", "show"]) {
            if (runs[step].some((x) => typeof x === "string")) continue;
            runs[step].push(await inPage(steps[step], { name, size }));
          }
          const first = runs.show[runs.show.length - 1];
          if (typeof first !== "object" || stepRuns.some((s) => typeof s.at(-1) === "string")) continue;
          const times = [first.total];
          for (let next = await inPage(steps.more); next; next = await inPage(steps.more)) {
            times.push(typeof next === "string" ? next : next.total);
            if (typeof next === "string") break;
          }
          stepRuns.push(times);
        }
        const all = figure(runs.all);
        const quarter = figure(runs.quarter);
        const shown = runs.show.find((s) => typeof s === "object");
        const parts = Math.max(0, ...stepRuns.map((t) => t.length));
        const stepTimes = Array.from({ length: parts }, (_, i) =>
          figure(stepRuns.map((t) => t[i]).filter((t) => t !== undefined)),
        );
        const ended = stepTimes.find((t) => typeof t === "string");
        console.log(
          name.padEnd(38),
          String(size).padStart(9),
          (shown ? shown.shown + (shown.notice ? "+" : "") : "").padStart(7),
          ms(figure(runs.parse), 7),
          ms(
            figure(runs.show, (s) => s.commit),
            7,
          ),
          ms(
            figure(runs.show, (s) => s.layout),
            7,
          ),
          ms(
            figure(runs.show, (s) => s.total),
            7,
          ),
          String(parts || "").padStart(6),
          (ended ?? (parts ? Math.max(...stepTimes).toFixed(0) : "")).padStart(7),
          ms(all, 7),
          (typeof all === "number" && typeof quarter === "number"
            ? (all / Math.max(1, quarter)).toFixed(1)
            : ""
          ).padStart(5),
          loadText().split(" ")[0].padStart(6),
        );
        if (parts > 1) console.log("    steps:", stepTimes.map((t) => ms(t, 0)).join(" "));
      }
    const stream = [];
    for (let r = 0; r < RUNS; r++)
      stream.push(await inPage(() => window.markdownBench.stream("prose", 100_000, 2000)));
    console.log(`100 KB message streamed in 2,000 pieces, each drawn: ${ms(figure(stream), 0)} ms in all`);
    const typing = (process.env.TYPING ?? "[a](;no blank;prose").split(";").filter(Boolean);
    const typingSizes = (process.env.TYPING_SIZES ?? "10000,100000").split(",").map(Number);
    if (typing.length)
      console.log(
        "the new note's text box:",
        "shape".padEnd(14),
        "size".padStart(9),
        "paste".padStart(8),
        "key".padStart(8),
        "set".padStart(8),
        "set+1".padStart(8),
        "load".padStart(6),
      );
    for (const name of typing)
      for (const size of typingSizes) {
        const keys = [];
        const set = [];
        for (let r = 0; r < RUNS && !keys.some((x) => typeof x === "string"); r++) {
          keys.push(await pasteAndKey(name, size));
          set.push(await inPage(steps.type, { name, size }));
        }
        console.log(
          "".padEnd(24),
          name.padEnd(14),
          String(size).padStart(9),
          ms(
            figure(keys, (t) => t.paste),
            8,
          ),
          ms(
            figure(keys, (t) => t.key),
            8,
          ),
          ms(
            figure(set, (t) => t.paste),
            8,
          ),
          ms(
            figure(set, (t) => t.key),
            8,
          ),
          loadText().split(" ")[0].padStart(6),
        );
      }
    console.log(
      `load average at the end: ${loadText()} ("shown" ends in + where the panel said it shows a part)`,
    );
  }
} finally {
  await drop();
  server.close();
}
