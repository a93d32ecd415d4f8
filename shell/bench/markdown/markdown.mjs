// The page's Markdown in talvo's own Notes panel. talvo_markdown_bench is talvo with the
// product's page and the benchmark's part of ui/bench (markdown.entry.tsx) loaded before the
// page's script; in mock mode it puts each text into the document as a note, opens the Notes
// panel with its toggle and times the note until the frame that paints it, and tells each
// figure through the self-test probe. One talvo per shape and size, so a text that holds the
// page ends only its own figures. Per shape and size, medians of the runs (ms):
//   parse   the parser over the part of the text the panel draws
//   commit  the toggle's click to the thread in the page (React's render, that parse within it)
//   layout  the layout the benchmark forces right after the commit
//   total   the click to the end of the frame that paints the note
// Aim: every shape at both sizes shown (total) within 1 s on a machine at load under 8.
//   node markdown.mjs <talvo_markdown_bench> <python> <work folder> <runs>
// Runs inside with_keyring.sh and xvfb-run (see markdown.sh).
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

const [bin, python, work, runs] = process.argv.slice(2);
const top = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../..",
);
const shapes = (
  process.env.MARKDOWN_SHAPES ?? "table amplification;[a]("
).split(";");
const sizes = (process.env.MARKDOWN_SIZES ?? "100000,1000000").split(",");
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
  return text
    .split("\n")
    .filter((line) => line.startsWith("markdown-bench "))
    .map((line) => JSON.parse(line.slice("markdown-bench ".length)));
}

async function measure(name, size) {
  const folder = fs.mkdtempSync(path.join(work, "case-"));
  const query = new URLSearchParams({ shapes: name, sizes: size, runs });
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
    !lines.some((l) => l.done || l.error) &&
    Date.now() < end &&
    child.exitCode === null
  ) {
    await sleep(100);
    lines = told(folder);
  }
  if (child.exitCode === null) child.kill("SIGTERM");
  await exited;
  const figures = lines.filter((l) => l.total !== undefined);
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
console.log(
  `load average at the start: ${os
    .loadavg()
    .map((v) => v.toFixed(2))
    .join(" ")}`,
);
console.log(
  ["shape".padEnd(24), "size".padStart(8), "parse", "commit", "layout", "total"]
    .map((s, i) => (i < 2 ? s : s.padStart(8)))
    .join(" "),
  "  load",
);
for (const name of shapes)
  for (const size of sizes) {
    const { figures, ended } = await measure(name, size);
    const column = (key) =>
      (figures.length
        ? median(figures.map((f) => f[key])).toFixed(0)
        : ""
      ).padStart(8);
    console.log(
      name.padEnd(24),
      size.padStart(8),
      column("parse"),
      column("commit"),
      column("layout"),
      column("total"),
      load().padStart(6),
      ended ? ` ${ended} (${figures.length} of ${runs} runs told)` : "",
    );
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
