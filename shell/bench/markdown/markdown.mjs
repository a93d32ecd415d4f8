// The page's Markdown in talvo's own Notes panel. talvo_markdown_bench is talvo with the
// product's page and the benchmark's part of ui/bench (markdown.entry.tsx) loaded before the
// page's script; in mock mode it puts each text into the document as a note, opens the Notes
// panel with its toggle and times the note until the frame that paints it, then presses the
// note's "Show more" to the end of the text and times each part the same way, and tells each
// figure through the self-test probe. One talvo per shape and size, so a text that holds the
// page ends only its own figures. Per shape and size, medians of the runs (ms):
//   parse   the reading of the whole text and the cut of the part the panel first draws
//   commit  the toggle's click to the thread in the page (React's render, that parse within it)
//   layout  the layout the benchmark forces right after the commit
//   total   the click to the end of the frame that paints the note
//   parts   the parts the text is shown in (1: no "Show more")
//   max     the longest step of them, the first part or a "Show more" (its total), and under
//           the row each step's total in order
// then, with MARKDOWN_TYPING (shapes separated by semicolons), each text at
// MARKDOWN_TYPING_SIZES characters (10,000 and 100,000) given to the new note's text box as a
// paste leaves it, and a character more as a keystroke does, each until painted.
// Aim: every step of every shape at both sizes within 1 s on a machine at load under 8.
// With MARKDOWN_SHOT=<png file> and MARKDOWN_HOLD=<parts>, the first shape at the first size is
// shown in that many parts instead, where the last starts (see holdAt in markdown.entry.tsx), and
// the screen is taken into the file.
//   node markdown.mjs <talvo_markdown_bench> <python> <work folder> <runs>
// Runs inside with_keyring.sh and xvfb-run (see markdown.sh).
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [bin, python, work, runs] = process.argv.slice(2);
const top = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../..",
);
const shapes = (process.env.MARKDOWN_SHAPES ?? "table amplification;[a](")
  .split(";")
  .filter(Boolean);
const sizes = (process.env.MARKDOWN_SIZES ?? "100000,1000000").split(",");
const shot = process.env.MARKDOWN_SHOT;
const hold = process.env.MARKDOWN_HOLD ?? "2";
// Per shape and size: talvo's start and the page's own time, generous for a loaded machine.
const BOUND_MS = Number(process.env.MARKDOWN_BOUND_S ?? 180) * 1000;
const load = () => os.loadavg()[0].toFixed(2);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

/** The figures the page told through the probe so far, and whether it is done or failed. */
function told(folder) {
  let text = "";
  try {
    text = fs.readFileSync(path.join(folder, "ipc-reached.txt"), "utf8");
  } catch {
    // Not written yet.
  }
  // Only whole lines: talvo may be writing the last one while it is read.
  return text
    .slice(0, text.lastIndexOf("\n") + 1)
    .split("\n")
    .filter((line) => line.startsWith("markdown-bench "))
    .map((line) => JSON.parse(line.slice("markdown-bench ".length)));
}

async function measure(name, size, typing = "") {
  const folder = fs.mkdtempSync(path.join(work, "case-"));
  const query = new URLSearchParams({
    shapes: name,
    sizes: size,
    runs,
    typing,
    hold: shot ? hold : "0",
  });
  const child = spawn(bin, [], {
    env: {
      ...process.env,
      TALVO_SELFTEST: folder,
      TALVO_SELFTEST_URL: "http://127.0.0.1:9/markdown-bench?" + query,
      KELDA_PYTHON: python,
      KELDA_BACKEND_SRC: path.join(top, "backend/src"),
      NO_AT_BRIDGE: "1",
    },
    stdio: [
      "ignore",
      "ignore",
      fs.openSync(path.join(folder, "talvo.log"), "w"),
    ],
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  const end = Date.now() + BOUND_MS;
  let lines = told(folder);
  while (
    !lines.some((l) => l.done || l.error || l.held) &&
    Date.now() < end &&
    child.exitCode === null
  ) {
    await sleep(100);
    lines = told(folder);
  }
  const held = lines.find((l) => l.held)?.held;
  if (held && child.exitCode === null) {
    // The screen as it settles: on a loaded machine the window may show the page's frame late.
    let before = null;
    for (let tries = 0; tries < 20; tries++) {
      await sleep(500);
      execFileSync("import", ["-window", "root", shot]);
      const now = fs.readFileSync(shot);
      if (before?.equals(now)) break;
      before = now;
    }
    console.log(`${name} at ${size} in ${hold} parts (${held}): ${shot}`);
  }
  if (child.exitCode === null) child.kill("SIGTERM");
  await exited;
  const figures = lines.filter(
    (l) => l.total !== undefined || l.paste !== undefined,
  );
  const failure = lines.find((l) => l.error)?.error;
  fonts ??= lines.find((l) => l.done)?.fonts;
  return {
    figures,
    ended:
      failure ??
      (lines.some((l) => l.done)
        ? null
        : `not shown within ${BOUND_MS / 1000} s of talvo's start`),
  };
}

let fonts;
if (shot) {
  await measure(shapes[0], sizes[0]);
  process.exit(0);
}
const ms = (value) => (value === undefined ? "" : value.toFixed(0));
console.log(
  `load average at the start: ${os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(" ")}`,
);
console.log(
  [
    "shape".padEnd(28),
    "size".padStart(8),
    "parse",
    "commit",
    "layout",
    "total",
    "parts",
    "max",
  ]
    .map((s, i) => (i < 2 ? s : s.padStart(7)))
    .join(" "),
  "  load",
);
for (const name of shapes)
  for (const size of sizes) {
    const { figures, ended } = await measure(name, size);
    const step = (n) => figures.filter((f) => f.step === n);
    const first = step(1);
    const column = (key) =>
      (first.length ? ms(median(first.map((f) => f[key]))) : "").padStart(7);
    const parts = Math.max(0, ...figures.map((f) => f.step));
    const totals = Array.from({ length: parts }, (_, i) =>
      median(step(i + 1).map((f) => f.total)),
    );
    console.log(
      name.padEnd(28),
      size.padStart(8),
      column("parse"),
      column("commit"),
      column("layout"),
      column("total"),
      String(parts || "").padStart(7),
      (parts ? ms(Math.max(...totals)) : "").padStart(7),
      load().padStart(6),
      ended ? ` ${ended} (${first.length} of ${runs} runs told)` : "",
    );
    if (parts > 1) console.log("    steps:", totals.map(ms).join(" "));
  }
const typing = (process.env.MARKDOWN_TYPING ?? "").split(";").filter(Boolean);
if (typing.length) {
  console.log(
    "the new note's text box:",
    "shape".padEnd(20),
    "size".padStart(8),
    "paste".padStart(8),
    "key".padStart(8),
    "  load",
  );
  for (const name of typing)
    for (const size of (
      process.env.MARKDOWN_TYPING_SIZES ?? "10000,100000"
    ).split(",")) {
      const { figures, ended } = await measure("", size, name);
      const column = (key) =>
        (figures.length ? ms(median(figures.map((f) => f[key]))) : "").padStart(
          8,
        );
      console.log(
        "".padEnd(24),
        name.padEnd(20),
        size.padStart(8),
        column("paste"),
        column("key"),
        load().padStart(6),
        ended ? ` ${ended} (${figures.length} of ${runs} runs told)` : "",
      );
    }
}
console.log(
  `load average at the end: ${os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(" ")}`,
);
console.log(
  `fonts loaded in the page: ${fonts?.join(", ") ?? "(no run ended)"}`,
);
