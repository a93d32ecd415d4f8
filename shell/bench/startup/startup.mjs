// Start-up of talvo with its development backend against the platform's
// floor, each round measuring all three programs one after the other so a
// loaded machine slows them alike; medians over the rounds, the load at each.
//   talvo: the product's page (with the start-up probe), started with a
//     launch document and KELDA_PYTHON as scripts/run starts it: process start
//     to the window mapped, the page's first script and first paint,
//     "Connected" and the launch document shown;
//   floor: talvo_bench's start to its page's first script (the shell floor of
//     run.sh) plus the development backend's own start to listening.
// Aim: "Connected" within 1.3 times the floor.
//   node startup.mjs <build folder> <python> <work folder> <rounds>
// STARTUP_BENCH_TALVO names another build of talvo_startup_bench to measure;
// STARTUP_BENCH_COMPARE="name=program,…" others to measure beside it in every
// round (earlier builds, say), against the same floor.
// STARTUP_BENCH_DETAIL=1 also prints, for each program's median run, the
// stretches its page's main thread was busy and any performance marks the page
// set (an experiment's own: the product sets none).
// Runs inside with_keyring.sh and xvfb-run (see startup.sh).
import { spawn } from "node:child_process";
import fs from "node:fs";
import { createRequire } from "node:module";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { exportDocuments } from "../../tests/backend_documents.mjs";

const [build, python, work, roundsText] = process.argv.slice(2);
const rounds = Number(roundsText);
const top = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  "../../..",
);
const WebSocket = createRequire(
  path.join(top, "backend/dev-server/package.json"),
)("ws");
const WAIT_MS = 120000;
const DOCUMENT = "Startup bench part"; // the probe waits for this name
const IDENTIFIER = "io.kelda.talvo";

const home = process.env.HOME;
const env = { ...process.env, NO_AT_BRIDGE: "1" };
delete env.KELDA_PYTHON;
delete env.KELDA_BACKEND_SRC;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = xs.filter((x) => Number.isFinite(x)).sort((a, b) => a - b);
  if (!s.length) return NaN;
  return s.length % 2
    ? s[(s.length - 1) / 2]
    : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

async function until(what, fn, ms = WAIT_MS) {
  const end = Date.now() + ms;
  for (;;) {
    const value = fn();
    if (value) return value;
    if (Date.now() > end) throw new Error("timed out waiting for " + what);
    await sleep(10);
  }
}

const readJson = (file) => {
  try {
    return JSON.parse(fs.readFileSync(file, "utf8"));
  } catch {
    return null;
  }
};
const launches = (file) =>
  fs.existsSync(file)
    ? fs
        .readFileSync(file, "utf8")
        .split("\n")
        .filter(Boolean)
        .map((l) => JSON.parse(l))
    : [];

// A process's start in clock ticks (10 ms) since boot.
const startTicks = (pid) => {
  const stat = fs.readFileSync(`/proc/${pid}/stat`, "utf8");
  return Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
};

const freePort = () =>
  new Promise((resolve) => {
    const server = net.createServer().listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });

function started(program, args, extra, cwd = home) {
  const at = Date.now();
  const child = spawn(program, args, {
    cwd,
    env: { ...env, ...extra },
    stdio: ["ignore", "ignore", "ignore"],
  });
  const exited = new Promise((resolve) => child.on("exit", resolve));
  return { child, at, exited };
}

async function stop(run) {
  if (run.child.exitCode === null && run.child.signalCode === null)
    run.child.kill("SIGTERM");
  await run.exited;
}

// The window's mappings, from one watch for the whole session.
const mapped = [];
let watching = false;
const watch = spawn(path.join(build, "shell/bench/map_watch"), ["Talvo"], {
  stdio: ["ignore", "pipe", "inherit"],
});
let watchText = "";
watch.stdout.on("data", (chunk) => {
  watchText += chunk;
  for (const line of watchText.split("\n").slice(0, -1))
    if (line === "watching") watching = true;
    else if (line.startsWith("mapped ")) mapped.push(Number(line.slice(7)));
  watchText = watchText.slice(watchText.lastIndexOf("\n") + 1);
});
process.on("exit", () => watch.kill());
await until("the window watch", () => watching);

// The backend's own start: the launcher talvo runs, to listening.
async function backendFloor(n) {
  const report = path.join(work, `backend-${n}.jsonl`);
  const port = await freePort();
  const run = started(
    python,
    [
      "-m",
      "kelda.server",
      "--host",
      "127.0.0.1",
      "--port",
      String(port),
      "--desktop",
    ],
    {
      PYTHONPATH: path.join(top, "backend/src"),
      KELDA_PARENT_PID: String(process.pid),
      KELDA_DEV_LAUNCH_REPORT: report,
    },
  );
  const launch = await until(
    "the backend's listening",
    () => launches(report)[0],
  );
  return { run, port, listenMs: launch.listeningAt - run.at };
}

// The shell floor: talvo_bench's page reports its first script after its IPC rounds.
async function shellFloor(n) {
  const folder = path.join(work, `floor-${n}`);
  fs.mkdirSync(folder);
  const run = started(path.join(build, "shell/bench/talvo_bench"), [], {
    TALVO_SELFTEST: folder,
    TALVO_SELFTEST_URL: "http://127.0.0.1:9",
  });
  const result = await until("the floor page's report", () =>
    readJson(path.join(folder, "sandbox.json")),
  );
  await stop(run);
  return result.firstScript - run.at;
}

// A document file written by the development backend itself.
async function writeDocument(port, file) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=user%3Abench`, {
    origin: "talvo://localhost",
  });
  await new Promise((resolve, reject) => {
    ws.once("open", resolve);
    ws.once("error", reject);
  });
  await exportDocuments(ws, [[file, DOCUMENT]]);
  ws.close();
}

// talvo with the product's page, a launch document and the development backend.
async function talvo(n, program, document) {
  // Each start finds no last-file or recovery records of the one before.
  fs.rmSync(path.join(home, ".config", IDENTIFIER), {
    recursive: true,
    force: true,
  });
  fs.rmSync(path.join(home, ".local/share", IDENTIFIER, "recovery.json"), {
    force: true,
  });
  const folder = path.join(work, `talvo-${n}`);
  fs.mkdirSync(folder);
  const report = path.join(work, `talvo-${n}-backend.jsonl`);
  const run = started(program, [document], {
    TALVO_SELFTEST: folder,
    KELDA_PYTHON: python,
    KELDA_BACKEND_SRC: path.join(top, "backend/src"),
    KELDA_DEV_LAUNCH_REPORT: report,
  });
  const talvoTicks = await until("talvo's process", () => {
    try {
      return startTicks(run.child.pid);
    } catch {
      return null;
    }
  });
  const page = await until("the start-up probe's report", () => {
    if (run.child.exitCode !== null) throw new Error("talvo ended early");
    return readJson(path.join(folder, "sandbox.json"));
  });
  const launch = launches(report)[0];
  const backendSpawned = launch
    ? (startTicks(launch.pid) - talvoTicks) * 10
    : NaN;
  await stop(run);
  const since = (at) => (Number.isFinite(at) ? at - run.at : NaN);
  const request = (method) => page.requests.find((r) => r.method === method);
  const health = page.resources.find((r) => r.name.endsWith("/health"));
  return {
    windowMapped: since(mapped.find((at) => at >= run.at)),
    firstScript: since(page.firstScript),
    frameDrawn: since(page.frameDrawn),
    firstPaint: since(page.firstPaint),
    backendSpawned,
    backendListening: since(launch?.listeningAt),
    portAnswered: since(health?.start),
    healthAnswered: since(health?.end),
    socketCreated: since(page.socketCreated),
    socketOpen: since(page.socketOpen),
    connected: since(page.connected),
    helloAnswered: since(request("session.hello")?.answered),
    firstDocument: since(page.firstDocument),
    importAnswered: since(request("exchange.import")?.answered),
    lastDocument: since(page.lastDocument),
    marks: (page.marks ?? []).map((m) => ({ name: m.name, at: since(m.at) })),
    busy: (page.busy ?? []).map(([from, to]) => [since(from), since(to)]),
    requests: page.requests.map((r) => ({
      method: r.method,
      sent: since(r.sent),
      answered: since(r.answered),
    })),
  };
}

// The programs measured in each round: this build's talvo and, when asked for,
// another build beside it, taking turns at going first.
const programs = [
  [
    "talvo",
    process.env.STARTUP_BENCH_TALVO ||
      path.join(build, "shell/bench/talvo_startup_bench"),
  ],
];
for (const entry of (process.env.STARTUP_BENCH_COMPARE ?? "")
  .split(",")
  .filter(Boolean)) {
  const at = entry.indexOf("=");
  programs.push(
    at > 0 ? [entry.slice(0, at), entry.slice(at + 1)] : ["compared", entry],
  );
}

const rows = [];
const document = path.join(home, "docs", "startup.talvo");
fs.mkdirSync(path.dirname(document), { recursive: true });
// Round 0 warms the caches (WebKit's, Mesa's, the files') and writes the document; not counted.
for (let n = 0; n <= rounds; n++) {
  const load = os.loadavg()[0];
  const backend = await backendFloor(n);
  if (n === 0) await writeDocument(backend.port, document);
  await stop(backend.run);
  const shell = await shellFloor(n);
  const floor = shell + backend.listenMs;
  const order = programs.map((_, i) => programs[(i + n) % programs.length]);
  for (const [name, program] of order) {
    const page = await talvo(`${n}-${name}`, program, document);
    if (n === 0) continue;
    const row = {
      n,
      name,
      load,
      shellFirstScript: shell,
      backendListen: backend.listenMs,
      ...page,
    };
    rows.push(row);
    console.log(
      `run ${n} ${name} (load ${load.toFixed(2)}): mapped ${row.windowMapped} ms, first script ${row.firstScript}, ` +
        `first paint ${row.firstPaint}, Connected ${row.connected}, last document ${row.lastDocument}; ` +
        `floor ${shell} + ${backend.listenMs} = ${floor} ms; Connected/floor ${(row.connected / floor).toFixed(2)}`,
    );
  }
}

const lines = [
  ["window mapped", "windowMapped"],
  ["page's first script", "firstScript"],
  ["page's first paint", "firstPaint"],
  ["  the script's frame drawn", "frameDrawn"],
  ["  backend spawned (10 ms ticks)", "backendSpawned"],
  ["  backend listening", "backendListening"],
  ["  backend_port answered (health asked)", "portAnswered"],
  ["  health answered", "healthAnswered"],
  ["  socket created", "socketCreated"],
  ["  socket open", "socketOpen"],
  ['"Connected"', "connected"],
  ["  session.hello answered", "helloAnswered"],
  ["  first document shown", "firstDocument"],
  ["  exchange.import answered", "importAnswered"],
  ["last document shown", "lastDocument"],
];
const names = programs.map(([name]) => name);
const of = (name, key) =>
  median(rows.filter((r) => r.name === name).map((r) => r[key]));
const cells = (f) => names.map((name) => f(name).padStart(10)).join("");
const loads = rows
  .filter((r) => r.name === "talvo")
  .map((r) => r.load.toFixed(2))
  .join(", ");
const counted = rows.filter((r) => r.name === "talvo").length;
console.log(
  `\nmedian of ${counted} runs, ms from process start (1-min load at each round: ${loads})`,
);
console.log(`${"".padEnd(46)}${cells((name) => name)}`);
for (const [label, key] of lines)
  console.log(
    `${label.padEnd(46)}${cells((name) => of(name, key).toFixed(0))}`,
  );
const floor = of("talvo", "shellFirstScript") + of("talvo", "backendListen");
console.log(
  `floor: talvo_bench's start to first script    ${of("talvo", "shellFirstScript").toFixed(0).padStart(10)}`,
);
console.log(
  `floor: backend's start to listening           ${of("talvo", "backendListen").toFixed(0).padStart(10)}`,
);
console.log(
  `floor: sum                                    ${floor.toFixed(0).padStart(10)}`,
);
for (const [label, key] of [
  ['"Connected"', "connected"],
  ["last document shown", "lastDocument"],
  ["page's first paint", "firstPaint"],
])
  console.log(
    `${(label + " / floor").padEnd(46)}${cells((name) => (of(name, key) / floor).toFixed(2) + "x")}`,
  );
const perRun = (name) =>
  median(
    rows
      .filter((r) => r.name === name)
      .map((r) => r.connected / (r.shellFirstScript + r.backendListen)),
  );
console.log(
  `${'median of per-run "Connected"/floor'.padEnd(46)}${cells((name) => perRun(name).toFixed(2) + "x")}  (aim 1.30)`,
);

// The session's requests of each program's run with the median "Connected", in the order sent.
for (const name of names) {
  const own = rows
    .filter((r) => r.name === name)
    .sort((a, b) => a.connected - b.connected);
  const middle = own[Math.floor((own.length - 1) / 2)];
  console.log(
    `\nrequests of run ${middle.n} ${name} (sent → answered, ms from process start)`,
  );
  for (const r of middle.requests)
    console.log(
      `  ${r.method.padEnd(28)} ${String(r.sent).padStart(6)} → ${r.answered}`,
    );
  if (process.env.STARTUP_BENCH_DETAIL) {
    for (const m of middle.marks)
      console.log(`  mark ${m.name.padEnd(40)} ${m.at}`);
    console.log(
      "  busy: " +
        middle.busy.map(([a, b]) => `${a}–${b} (${b - a})`).join(", "),
    );
  }
}
watch.kill();
