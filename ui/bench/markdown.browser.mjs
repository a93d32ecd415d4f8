/**
 * The page's Markdown in headless Chromium over hostile texts of about 1 MB each:
 * the parse of the whole text, and drawing it as a note shows it (the first part,
 * with the notice and "Show more"), layout included; then a 100 KB assistant
 * message streamed in 2,000 pieces, each drawn. Figures are the median of RUNS.
 * "x4" is the parse of the whole text over that of its first quarter: about 4 where
 * the time is linear in the length, whatever else runs on the machine.
 * Aim: every 1 MB text parsed and drawn under 1 s.
 * Run with: node bench/markdown.browser.mjs (RUNS changes the count; ONLY=<input name> measures
 * one input; PROFILE=<input name> prints where its parse and its drawing spend their time, by
 * function, from Chromium's CPU profile).
 */
import { bundle, withScriptPage } from "./harness.mjs";

const RUNS = Number(process.env.RUNS ?? 3);
const { ONLY, PROFILE } = process.env;

const code = await bundle("./markdown.entry.tsx", {}, { name: "markdownEntry" });
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

/** Self time by function (and the garbage collector) of a CPU profile, the largest first. */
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
    `  ${(total / 1000).toFixed(0)} ms sampled`,
    ...lines.map(([n, t]) => `  ${(t / 1000).toFixed(0).padStart(6)} ms ${n}`),
  ];
}

await withScriptPage({ code }, async (page) => {
  if (PROFILE) {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
    for (const step of ["parse", "draw"]) {
      await page.evaluate(({ n, step }) => window.markdownBench[step](n), { n: PROFILE, step });
      await cdp.send("Profiler.start");
      await page.evaluate(({ n, step }) => window.markdownBench[step](n), { n: PROFILE, step });
      const { profile } = await cdp.send("Profiler.stop");
      console.log(`${step} ${PROFILE}:`);
      for (const row of selfTimes(profile)) console.log(row);
    }
    return;
  }
  const names = (await page.evaluate(() => window.markdownBench.names)).filter((n) => !ONLY || n === ONLY);
  console.log(
    "input".padEnd(40),
    "chars".padStart(9),
    "parse ms".padStart(10),
    "draw ms".padStart(9),
    "shown".padStart(8),
  );
  for (const name of names) {
    const parse = [];
    const quarter = [];
    const draw = [];
    let shown = 0;
    for (let r = 0; r < RUNS; r++) {
      parse.push(await page.evaluate((n) => window.markdownBench.parse(n), name));
      quarter.push(await page.evaluate((n) => window.markdownBench.parse(n, 250_000), name));
      const drawn = await page.evaluate((n) => window.markdownBench.draw(n), name);
      draw.push(drawn.ms);
      shown = drawn.shown;
    }
    const size = await page.evaluate((n) => window.markdownBench.size(n), name);
    console.log(
      name.padEnd(40),
      String(size).padStart(9),
      median(parse).toFixed(0).padStart(10),
      (median(parse) / Math.max(1, median(quarter))).toFixed(1).padStart(5),
      median(draw).toFixed(0).padStart(9),
      String(shown).padStart(8),
    );
  }
  const stream = [];
  for (let r = 0; r < RUNS; r++)
    stream.push(await page.evaluate(() => window.markdownBench.stream("prose", 100_000, 2000)));
  console.log(`100 KB message streamed in 2,000 pieces, each drawn: ${median(stream).toFixed(0)} ms in all`);
});
