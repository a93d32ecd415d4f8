// One talvo run with the backend end-to-end page: its own HOME and XDG
// folders, its stderr in a file, the page's log and the stand-in's launch
// records read back, and commands handed to the page through files.
import { spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const running = new Set();
// Every talvo still running is killed when the driver ends, however it ends.
process.on("exit", () => {
  for (const child of running) child.kill("SIGKILL");
});

// State of a process from /proc: null when it is gone or a zombie (an orphan
// may wait for a reaper that never comes in a container).
function procStat(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    return fields[0] === "Z" ? null : { state: fields[0], pgrp: Number(fields[2]) };
  } catch {
    return null;
  }
}

export const alive = (pid) => procStat(pid) !== null;

// Live members of a process group.
export function groupMembers(pgid) {
  return fs
    .readdirSync("/proc")
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => procStat(Number(pid))?.pgrp === pgid)
    .map(Number);
}

export async function until(what, fn, ms, describe = () => "") {
  const end = Date.now() + ms;
  for (;;) {
    const value = fn();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}\n${describe()}`);
    await sleep(50);
  }
}

export class Run {
  constructor(work, bin, name, env) {
    this.bin = bin;
    this.name = name;
    this.dir = path.join(work, name);
    this.home = path.join(this.dir, "home");
    this.selftest = path.join(this.home, "selftest");
    this.report = path.join(this.dir, "launches.jsonl");
    this.stderrPath = path.join(this.dir, "stderr");
    const runtime = path.join(this.dir, "run");
    fs.mkdirSync(this.selftest, { recursive: true });
    fs.mkdirSync(runtime, { mode: 0o700 });
    const merged = {
      ...process.env,
      HOME: this.home,
      XDG_CONFIG_HOME: path.join(this.home, ".config"),
      XDG_DATA_HOME: path.join(this.home, ".local/share"),
      XDG_CACHE_HOME: path.join(this.home, ".cache"),
      XDG_RUNTIME_DIR: runtime,
      TALVO_SELFTEST: this.selftest,
      TALVO_SELFTEST_URL: "http://127.0.0.1:9",
      KELDA_DEV_LAUNCH_REPORT: this.report,
      // No accessibility bridge: its calls on the bus only slow the runs down.
      NO_AT_BRIDGE: "1",
      KELDA_PYTHON: undefined,
      KELDA_BACKEND_SRC: undefined,
      ...env,
    };
    this.env = Object.fromEntries(Object.entries(merged).filter(([, v]) => v !== undefined));
    this.commands = 0;
  }

  start() {
    const stderr = fs.openSync(this.stderrPath, "w");
    this.startedAt = Date.now();
    this.child = spawn(this.bin, [], { env: this.env, stdio: ["ignore", "ignore", stderr] });
    fs.closeSync(stderr);
    running.add(this.child);
    this.exited = new Promise((resolve) =>
      this.child.on("exit", (code, signal) => {
        running.delete(this.child);
        resolve({ code, signal, at: Date.now() });
      }),
    );
    return this;
  }

  // The page's log: {kind, at, value} entries in the order they reached the shell.
  log() {
    const file = path.join(this.selftest, "ipc-reached.txt");
    if (!fs.existsSync(file)) return [];
    return fs
      .readFileSync(file, "utf8")
      .split("\n")
      .filter((line) => line.startsWith("{"))
      .map((line) => JSON.parse(line));
  }

  entry(kind) {
    return this.log().find((e) => e.kind === kind);
  }

  events() {
    return this.log()
      .filter((e) => e.kind === "event")
      .map((e) => ({ ...e.value, at: e.at }));
  }

  // What each start of the stand-in recorded, in launch order.
  launches() {
    if (!fs.existsSync(this.report)) return [];
    return fs
      .readFileSync(this.report, "utf8")
      .split("\n")
      .filter(Boolean)
      .map((line) => JSON.parse(line));
  }

  stderr() {
    return fs.existsSync(this.stderrPath) ? fs.readFileSync(this.stderrPath, "utf8") : "";
  }

  describe() {
    return `--- ${this.name} (started at ${this.startedAt}): page log\n${this.log()
      .map((e) => JSON.stringify(e))
      .join("\n")}\n--- stderr\n${this.stderr()}`;
  }

  // The default is wide: under a full test run on a loaded machine a page may
  // take many seconds to load.
  until(what, fn, ms = 45000) {
    return until(`${this.name}: ${what}`, fn, ms, () => this.describe());
  }

  // Has the page call a command; resolves with {ok | err, ms}.
  async call(name, args) {
    const n = ++this.commands;
    const file = path.join(this.selftest, `command-${n}.json`);
    fs.writeFileSync(file + ".part", JSON.stringify({ name, args }));
    fs.renameSync(file + ".part", file);
    const answer = await this.until(`the answer to ${name}`, () =>
      this.log().find((e) => e.kind === "answer" && e.value.n === n),
    );
    fs.rmSync(file);
    return answer.value;
  }
}
