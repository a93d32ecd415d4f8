// Byte answers in talvo (page/bytes.js is its page): the most memory talvo's
// process tree (the shell, its web and network processes) holds while 1, 4,
// 8 and 16 reads of one 250 MiB file run at once, each checked word by word;
// the time of one read; and the shell's memory 20 s after a reload that came
// 100 ms after 12 such reads had started. "wait<N>" asks for N such reads at
// once and times, from the page, backend_port, a 1 KiB plug-in write and a
// 1 KiB plug-in read made just after them (and the same three idle, before
// them), waiting at most 120 s for each; then checks the first two large
// reads that complete. Each case is a fresh talvo; memory is sampled every
// 20 ms. A case that would take the machine below 2 GiB of available memory
// is stopped and reported as such.
//   node bytes.mjs <talvo_bytes_bench> <work folder> [cases, e.g. "1,4,8,16,time,reload,wait2000"]
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [bin, work, casesText = "1,4,8,16,time,reload"] = process.argv.slice(2);
const SIZE = 250 * 2 ** 20;
const PAGE = 4096;
const FLOOR = 2 * 2 ** 30; // available memory below which a case is stopped
const WAIT_MS = 600000;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const mib = (bytes) => Math.round(bytes / 2 ** 20);

const home = path.join(work, "home");
const folder = path.join(home, "selftest");
const file = path.join(home, "big.stl");
fs.mkdirSync(folder, { recursive: true });
if (!fs.existsSync(file) || fs.statSync(file).size !== SIZE) {
  const words = new Uint32Array(SIZE / 4);
  for (let i = 0; i < words.length; i++) words[i] = (Math.imul(i, 2654435761) ^ 0x5bd1e995) >>> 0;
  fs.writeFileSync(file, words);
}
fs.writeFileSync(path.join(home, "small.bin"), Buffer.alloc(1024, "s"));

function rssOf(pid) {
  try {
    return Number(fs.readFileSync(`/proc/${pid}/statm`, "utf8").split(" ")[1]) * PAGE;
  } catch {
    return 0;
  }
}

// The process and every descendant, by the parent field of /proc/<pid>/stat.
function tree(root) {
  const parent = new Map();
  for (const name of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${name}/stat`, "utf8");
      parent.set(Number(name), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch {}
  }
  const found = [root];
  for (let grew = true; grew; ) {
    grew = false;
    for (const [pid, ppid] of parent)
      if (found.includes(ppid) && !found.includes(pid)) found.push(pid), (grew = true);
  }
  return found;
}

function available() {
  const m = /MemAvailable:\s+(\d+) kB/.exec(fs.readFileSync("/proc/meminfo", "utf8"));
  return Number(m[1]) * 1024;
}

const probes = () => {
  try {
    return fs.readFileSync(path.join(folder, "ipc-reached.txt"), "utf8").split("\n");
  } catch {
    return [];
  }
};

async function until(what, fn, child) {
  const end = Date.now() + WAIT_MS;
  while (!fn()) {
    if (child.exitCode !== null || child.signalCode !== null) throw new Error(`talvo ended before ${what}`);
    if (Date.now() > end) throw new Error(`no ${what}`);
    await sleep(20);
  }
}

async function runCase(name, plan) {
  fs.rmSync(folder, { recursive: true, force: true });
  fs.mkdirSync(folder);
  fs.rmSync(path.join(home, "go"), { force: true });
  fs.writeFileSync(path.join(home, "plan.json"), JSON.stringify({ file, size: SIZE, rounds: 1, ...plan }));
  const child = spawn(bin, [], { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, TALVO_SELFTEST: folder } });
  let stderr = "";
  child.stderr.on("data", (d) => (stderr += d));
  const load = os.loadavg()[0];
  try {
    await until("page ready", () => probes().includes("ready"), child);
    let pids = tree(child.pid);
    const sum = () => pids.reduce((s, p) => s + rssOf(p), 0);
    await sleep(1000);
    pids = tree(child.pid);
    const idle = { tree: sum(), shell: rssOf(child.pid) };
    const peak = { tree: 0, shell: 0, web: 0 };
    let stopped = false, samples = 0;
    const sample = () => {
      if (samples++ % 25 === 0) pids = tree(child.pid);
      const shell = rssOf(child.pid), total = sum();
      peak.tree = Math.max(peak.tree, total);
      peak.shell = Math.max(peak.shell, shell);
      peak.web = Math.max(peak.web, total - shell);
      if (available() < FLOOR) stopped = true;
    };
    fs.writeFileSync(path.join(home, "go"), "");
    const endLine = plan.reloadAfterMs === undefined ? "done" : "reloaded";
    while (!probes().includes(endLine) && !stopped) {
      if (child.exitCode !== null) throw new Error("talvo ended");
      sample();
      await sleep(20);
    }
    if (stopped) return { name, load, stopped: true, idle, peak };
    const row = { name, load, idle, peak };
    if (plan.reloadAfterMs === undefined) {
      const result = JSON.parse(fs.readFileSync(path.join(folder, "sandbox.json"), "utf8"));
      if (result.fatal) throw new Error(result.fatal);
      if (plan.patienceMs !== undefined) return { ...row, calls: result };
      const reads = result.rounds.flat();
      row.correct = reads.filter((r) => r.wrong === null).length;
      row.reads = reads.length;
      row.errors = reads.filter((r) => r.err || r.wrong).map((r) => r.err || r.wrong);
      row.ms = reads.map((r) => r.ms);
    } else {
      // The new page is up: the shell's memory from then on, for 20 s.
      const up = Date.now();
      let last = 0;
      while (Date.now() - up < 20000) {
        sample();
        last = rssOf(child.pid);
        await sleep(20);
      }
      row.shellAfter20s = last;
      row.treeAfter20s = sum();
    }
    return row;
  } finally {
    child.kill("SIGTERM");
    const gone = new Promise((r) => child.once("exit", r));
    const timer = setTimeout(() => child.kill("SIGKILL"), 10000);
    if (child.exitCode === null && child.signalCode === null) await gone;
    clearTimeout(timer);
    if (process.env.BYTES_BENCH_STDERR && stderr) console.error(stderr);
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
for (const c of casesText.split(",")) {
  let row;
  if (c === "time") row = await runCase("one read, 5 rounds", { count: 1, rounds: 5 });
  else if (c === "reload") row = await runCase("reload 100 ms after 12 reads", { count: 12, reloadAfterMs: 100 });
  else if (c.startsWith("wait"))
    row = await runCase(`${c.slice(4)} reads waiting`, { count: Number(c.slice(4)), patienceMs: 120000 });
  else row = await runCase(`${c} at once`, { count: Number(c) });
  const parts = [`${row.name.padEnd(30)} load ${row.load.toFixed(1)}`];
  parts.push(`idle ${mib(row.idle.tree)} MiB (shell ${mib(row.idle.shell)})`);
  parts.push(`peak ${mib(row.peak.tree)} MiB (shell ${mib(row.peak.shell)}, others ${mib(row.peak.web)})`);
  if (row.stopped) parts.push("STOPPED: the machine's available memory fell below 2 GiB");
  if (row.ms) parts.push(`correct ${row.correct}/${row.reads}`, `read ms ${row.ms.map((m) => m.toFixed(0)).join(" ")} (median ${median(row.ms).toFixed(0)})`);
  if (row.errors && row.errors.length) parts.push(`errors: ${[...new Set(row.errors)].join("; ")}`);
  if (row.calls) {
    const said = (t) => (t === "none" ? "none in 120 s" : `${t.ms.toFixed(0)} ms`);
    for (const when of ["idle", "waiting"])
      parts.push(`${when}: ` + Object.entries(row.calls[when]).map(([k, t]) => `${k} ${said(t)}`).join(", "));
    parts.push(`large reads: ${row.calls.large.join(", ")}`);
  }
  if (row.shellAfter20s !== undefined)
    parts.push(`20 s after the reload: shell ${mib(row.shellAfter20s)} MiB (${mib(row.shellAfter20s - row.idle.shell)} over idle), tree ${mib(row.treeAfter20s)} MiB`);
  console.log(parts.join("  "));
}
