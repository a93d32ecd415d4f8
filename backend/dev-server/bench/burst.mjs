// A burst of connections against the development backend, as a local process
// could make it: CONNECTIONS sockets opened as fast as one process can, a share
// of them WebSockets that greet (`session.hello`) and the rest silent, while a
// page's greeted WebSocket idles and the shell's health probe is tried from
// the burst's first moment on. The burst and the probes come from processes
// started ahead, on one cue. Prints each probe with its connect and answer
// times against health_ok's limits (500 ms to connect, 2 s to answer), the
// slow window (from the cue to the end of the last probe slower than
// SLOW_MS), whether the page's connection stayed open and answers, and what
// became of the burst. With --bare the same burst meets a bare Node HTTP
// server on the same backlog instead, which answers only the probe: the
// floor the kernel and Node set.
// With BURST_CPU_PROFILE set to a folder, the backend (or the bare server)
// writes its CPU profile there (node --cpu-prof) when it ends.
//   node bench/burst.mjs [connections = 10000] [greeting share = 0.1] [--bare]
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import WebSocket from "ws";
import { freePort, launchBackend, rpc } from "../testkit/backend.mjs";

const bare = process.argv.includes("--bare");
const [connections = 10_000, greetingShare = 0.1] = process.argv
  .slice(2)
  .filter((a) => a !== "--bare")
  .map(Number);
/** Probes from the cue on, one every PROBE_EVERY_MS for PROBE_SPAN_MS. */
const PROBE_SPAN_MS = 6000;
const PROBE_EVERY_MS = 100;
/** health_ok's limits. */
const CONNECT_LIMIT_MS = 500;
const READ_LIMIT_MS = 2000;
/** A probe slower than this counts towards the slow window: an idle server answers in a millisecond or two. */
const SLOW_MS = 100;
const LISTEN_BACKLOG = 4096;

const wsModule = import.meta.resolve("ws");

/** Tells it is ready, then on its cue probes as health_ok does, and prints every probe's times. */
const PROBES = `
import { connect } from "node:net";
const [port, span, every, connectLimit, readLimit] = process.argv.slice(1).map(Number);
const one = (at) => new Promise((resolve) => {
  const started = performance.now();
  const since = () => Math.round(performance.now() - started);
  const socket = connect(port, "127.0.0.1");
  let answer = "";
  let connectMs = null;
  let timer = setTimeout(() => done("connect over " + connectLimit + " ms"), connectLimit);
  const done = (outcome) => {
    clearTimeout(timer);
    socket.destroy();
    resolve({ at, connectMs, ms: since(), outcome });
  };
  socket.setEncoding("utf8");
  socket.on("connect", () => {
    connectMs = since();
    clearTimeout(timer);
    timer = setTimeout(() => done("no answer in " + readLimit + " ms"), readLimit);
    socket.write("GET /health HTTP/1.1\\r\\nHost: 127.0.0.1:" + port + "\\r\\nConnection: close\\r\\n\\r\\n");
  });
  socket.on("data", (chunk) => {
    answer += chunk;
    timer.refresh();
  });
  socket.on("error", (error) => done(error.code ?? error.message));
  socket.on("close", () =>
    done(/^HTTP\\/1\\.1 200/.test(answer) && answer.replaceAll(" ", "").includes('"ok":true') ? "ok" : "closed: " + JSON.stringify(answer.slice(0, 60))));
});
process.stdin.once("data", async () => {
  const cue = performance.now();
  const probes = [];
  for (let at = 0; at <= span; at += every)
    probes.push(new Promise((resolve) => setTimeout(() => one(at).then(resolve), Math.max(0, cue + at - performance.now()))));
  console.log(JSON.stringify(await Promise.all(probes)));
});
process.stdout.write("ready\\n");
`;

/** Tells it is ready, opens the burst on its cue, and reports once every socket connected (or failed) and every WebSocket greeted or closed. */
const BURST = `
import { connect } from "node:net";
import WebSocket from ${JSON.stringify(wsModule)};
const [port, count, share] = process.argv.slice(1).map(Number);
const every = share > 0 ? Math.round(1 / share) : Infinity;
const tally = { connected: 0, notConnected: 0, resetLater: 0, greeted: 0, closedBeforeGreeting: {} };
const sockets = [];
let settled = 0;
let cue = 0;
const settle = () => {
  if (++settled === count) console.log(JSON.stringify({ settledAt: Math.round(performance.now() - cue), ...tally }));
};
async function burst() {
  cue = performance.now();
  for (let i = 0; i < count; i++) {
    if (i % every === 0) {
      const ws = new WebSocket("ws://127.0.0.1:" + port + "/ws?actor=user%3Aburst" + i, { origin: "talvo://localhost" });
      let done = false;
      ws.on("open", () => ws.send(JSON.stringify({ jsonrpc: "2.0", id: 1, method: "session.hello" })));
      ws.on("message", () => {
        if (done) return;
        done = true;
        tally.greeted++;
        settle();
      });
      ws.on("error", () => {});
      ws.on("close", (code, reason) => {
        if (done) return;
        done = true;
        const key = code + (reason.length ? " " + reason : "");
        tally.closedBeforeGreeting[key] = (tally.closedBeforeGreeting[key] ?? 0) + 1;
        settle();
      });
      sockets.push(ws);
    } else {
      const socket = connect(port, "127.0.0.1");
      let connected = false;
      socket.on("connect", () => {
        connected = true;
        tally.connected++;
        settle();
      });
      socket.on("error", () => {
        if (connected) return void tally.resetLater++;
        tally.notConnected++;
        settle();
      });
      sockets.push(socket);
    }
    if (i % 100 === 99) await new Promise((resolve) => setImmediate(resolve));
  }
}
process.stdin.once("data", () => {
  burst();
  process.stdin.on("data", () => process.exit(0));
});
process.stdout.write("ready\\n");
`;

/** A bare HTTP server answering the probe, on the backend's backlog. */
const BARE = `
import { createServer } from "node:http";
const [port, backlog] = process.argv.slice(1).map(Number);
const server = createServer((request, response) => {
  response.writeHead(200, { "Content-Type": "application/json" });
  response.end('{"ok": true}');
});
server.listen({ port, host: "127.0.0.1", backlog }, () => process.stdout.write("ready\\n"));
process.on("SIGTERM", () => process.exit(0));
`;

/** CPU time the process has used so far (ms): its main thread's, and its other threads' together. */
function cpuTimes(pid) {
  const times = { main: 0, others: 0 };
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    let stat;
    try {
      stat = readFileSync(`/proc/${pid}/task/${task}/stat`, "utf8");
    } catch {
      continue; // A thread that ended meanwhile.
    }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    // utime and stime, the 14th and 15th fields, in clock ticks of 10 ms.
    const ms = (Number(fields[11]) + Number(fields[12])) * 10;
    times[task === String(pid) ? "main" : "others"] += ms;
  }
  return times;
}

/** A process running `script`, with its stdout's lines as they come. */
function child(script, args, flags = []) {
  const proc = spawn(process.execPath, [...flags, "--input-type=module", "-e", script, ...args.map(String)], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = [];
  const waiting = [];
  let out = "";
  proc.stdout.on("data", (chunk) => {
    out += chunk;
    for (let end = out.indexOf("\n"); end >= 0; end = out.indexOf("\n")) {
      lines.push(out.slice(0, end));
      out = out.slice(end + 1);
      waiting.shift()?.();
    }
  });
  /** The next line, in order. */
  let read = 0;
  const line = async () => {
    while (lines.length <= read) await new Promise((resolve) => waiting.push(resolve));
    return lines[read++];
  };
  return { proc, line };
}

const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(" ");
const started = [];
let port;
let backend = null;
if (bare) {
  port = await freePort();
  const profile = process.env.BURST_CPU_PROFILE;
  const server = child(
    BARE,
    [port, LISTEN_BACKLOG],
    profile ? ["--cpu-prof", "--cpu-prof-dir=" + profile] : [],
  );
  await server.line();
  backend = server.proc;
} else {
  // Node takes --cpu-prof only on its command line: the launcher runs a wrapper that adds it.
  let env = {};
  if (process.env.BURST_CPU_PROFILE) {
    const wrapper = join(mkdtempSync(join(tmpdir(), "talvo-burst-")), "node");
    writeFileSync(
      wrapper,
      `#!/bin/sh\nexec ${JSON.stringify(process.execPath)} --cpu-prof --cpu-prof-dir="$BURST_CPU_PROFILE" "$@"\n`,
      { mode: 0o700 },
    );
    env = { KELDA_NODE: wrapper };
  }
  ({ port, child: backend } = await launchBackend(env));
}
try {
  const page = bare ? null : await rpc(port);
  await page?.request("session.hello");
  let pageClosed = null;
  page?.ws.on("close", (code, reason) => (pageClosed = code + " " + reason));

  const burst = child(BURST, [port, connections, greetingShare]);
  const probes = child(PROBES, [port, PROBE_SPAN_MS, PROBE_EVERY_MS, CONNECT_LIMIT_MS, READ_LIMIT_MS]);
  started.push(burst.proc, probes.proc);
  await Promise.all([burst.line(), probes.line()]);
  console.log(
    `load ${load()}; ${connections} connections, ${greetingShare} greeting; ${bare ? "bare server" : "backend"}`,
  );
  const cpuBefore = cpuTimes(backend.pid);
  burst.proc.stdin.write("go\n");
  probes.proc.stdin.write("go\n");
  const tries = JSON.parse(await probes.line());
  const missed = tries.filter((t) => t.outcome !== "ok");
  const slow = tries.filter((t) => t.outcome !== "ok" || t.ms > SLOW_MS);
  const window = slow.length === 0 ? 0 : Math.max(...slow.map((t) => t.at + t.ms));
  const show = (t) => `${t.at}: ${t.connectMs ?? "-"}/${t.ms} ms${t.outcome === "ok" ? "" : " " + t.outcome}`;
  console.log(
    `/health: ${missed.length} of ${tries.length} missed health_ok's limits; slow window ${window} ms ` +
      `(probes slower than ${SLOW_MS} ms end by then); the first second (start: connect/answer): ` +
      tries
        .filter((t) => t.at < 1000)
        .map(show)
        .join(", ") +
      (missed.length > 0 ? "; missed: " + missed.map(show).join(", ") : ""),
  );
  const burstEnd = await Promise.race([
    burst.line().then(JSON.parse),
    new Promise((r) => setTimeout(() => r("not settled in 60 s"), 60_000)),
  ]);
  const cpuAfter = cpuTimes(backend.pid);
  console.log(
    `${bare ? "bare server" : "backend"} CPU from the cue until the burst settled: main thread ${cpuAfter.main - cpuBefore.main} ms, other threads ${cpuAfter.others - cpuBefore.others} ms`,
  );
  console.log("burst:", JSON.stringify(burstEnd));
  if (page !== null) {
    const answered = await Promise.race([
      page.call("doc.list").then((answer) => (answer.error ? answer.error.message : "answers")),
      new Promise((r) => setTimeout(() => r("no answer in 10 s"), 10_000)),
    ]);
    console.log(
      `page connection: ${pageClosed === null ? "open" : "closed (" + pageClosed + ")"}, ${page.ws.readyState === WebSocket.OPEN ? answered : "-"}`,
    );
    page.ws.close();
  }
  burst.proc.stdin.end("x");
  await once(burst.proc, "exit");
} finally {
  for (const proc of started) proc.kill("SIGKILL");
  // Waits for its end, so that a CPU profile is written before this run ends.
  if (backend !== null && backend.exitCode === null && backend.signalCode === null) {
    const ended = once(backend, "exit");
    backend.kill("SIGTERM");
    await ended;
  }
}
