// A burst of connections against the development backend, as a local process
// could make it: CONNECTIONS sockets opened as fast as one process can, a share
// of them WebSockets that greet (`session.hello`) and the rest silent, while a
// page's greeted WebSocket idles and the shell's health probe is made as
// health_ok makes it every 100 ms from the burst's first moment. The burst and
// the probes come from processes started ahead, on one cue. Prints the probes'
// connect and answer times (those of the first second, and every one past
// health_ok's limits: 500 ms to connect, 2 s without data), the slow window
// (from the cue to the end of the last probe slower than SLOW_MS), the CPU
// time the server spent until the burst settled, whether the page's
// connection stayed open and answers, and what became of the burst. With
// --bare the same burst meets a bare Node HTTP server on the same backlog
// instead, which only answers the probe: the floor the kernel and Node set.
// With BURST_CPU_PROFILE set to a folder, the backend (or the bare server)
// writes its CPU profile there (node --cpu-prof) when it ends.
//   node bench/burst.mjs [connections = 10000] [greeting share = 0.1] [--bare]
import { spawn } from "node:child_process";
import { once } from "node:events";
import { mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { loadavg, tmpdir } from "node:os";
import { join } from "node:path";
import WebSocket from "ws";
import { burstApart, freePort, launchBackend, probesApart, rpc } from "../testkit/backend.mjs";

const bare = process.argv.includes("--bare");
const [connections = 10_000, greetingShare = 0.1] = process.argv
  .slice(2)
  .filter((a) => a !== "--bare")
  .map(Number);
/** Probes from the cue on, one every PROBE_EVERY_MS for PROBE_SPAN_MS. */
const PROBE_SPAN_MS = 6000;
const PROBE_EVERY_MS = 100;
/** A probe slower than this counts towards the slow window: an idle server answers in a millisecond or two. */
const SLOW_MS = 100;
const LISTEN_BACKLOG = 4096;
const SETTLE_WAIT_MS = 60_000;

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

/** A bare server on `port`, once it listens; `flags` go to Node. */
async function bareServer(port, flags) {
  const args = [...flags, "--input-type=module", "-e", BARE, String(port), String(LISTEN_BACKLOG)];
  const server = spawn(process.execPath, args, { stdio: ["ignore", "pipe", "inherit"] });
  await once(server.stdout, "data");
  return server;
}

/** The backend as the shell starts it; with BURST_CPU_PROFILE, through a wrapper that adds --cpu-prof. */
async function backendServer(profile) {
  if (!profile) return launchBackend();
  // Node takes --cpu-prof only on its command line, not in NODE_OPTIONS.
  const wrapper = join(mkdtempSync(join(tmpdir(), "talvo-burst-")), "node");
  writeFileSync(
    wrapper,
    `#!/bin/sh\nexec ${JSON.stringify(process.execPath)} --cpu-prof --cpu-prof-dir="$BURST_CPU_PROFILE" "$@"\n`,
    { mode: 0o700 },
  );
  return launchBackend({ KELDA_NODE: wrapper });
}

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

const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(" ");

const profile = process.env.BURST_CPU_PROFILE;
let port;
let server;
if (bare) {
  port = await freePort();
  server = await bareServer(port, profile ? ["--cpu-prof", "--cpu-prof-dir=" + profile] : []);
} else ({ port, child: server } = await backendServer(profile));
let burst = null;
try {
  const page = bare ? null : await rpc(port);
  await page?.request("session.hello");
  let pageClosed = null;
  page?.ws.on("close", (code, reason) => (pageClosed = code + " " + reason));

  burst = await burstApart(port, connections, greetingShare);
  const probes = await probesApart(
    port,
    Array.from({ length: PROBE_SPAN_MS / PROBE_EVERY_MS + 1 }, (_, k) => k * PROBE_EVERY_MS),
  );
  const what = bare ? "bare server" : "backend";
  console.log(`load ${load()}; ${connections} connections, ${greetingShare} greeting; ${what}`);
  const cpuBefore = cpuTimes(server.pid);
  const settled = burst.go().then((fate) => ({ fate, cpu: cpuTimes(server.pid) }));
  const tries = await probes();
  const missed = tries.filter((t) => !t.ok);
  const slow = tries.filter((t) => !t.ok || t.ms > SLOW_MS);
  const window = slow.length === 0 ? 0 : Math.max(...slow.map((t) => t.at + t.ms));
  const show = (t) => `${t.at}: ${t.connectMs ?? "-"}/${t.ms} ms${t.ok ? "" : " " + t.outcome}`;
  console.log(
    `/health: ${missed.length} of ${tries.length} missed health_ok's limits; slow window ${window} ms ` +
      `(probes slower than ${SLOW_MS} ms end by then); the first second (start: connect/answer): ` +
      tries
        .filter((t) => t.at < 1000)
        .map(show)
        .join(", ") +
      (missed.length > 0 ? "; missed: " + missed.map(show).join(", ") : ""),
  );
  let timer;
  const end = await Promise.race([
    settled,
    new Promise((resolve) => {
      timer = setTimeout(
        () => resolve({ fate: "not settled in 60 s", cpu: cpuTimes(server.pid) }),
        SETTLE_WAIT_MS,
      );
    }),
  ]);
  clearTimeout(timer);
  console.log(
    `${what} CPU from the cue until the burst settled: main thread ${end.cpu.main - cpuBefore.main} ms, ` +
      `other threads ${end.cpu.others - cpuBefore.others} ms`,
  );
  console.log("burst:", JSON.stringify(end.fate));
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
} finally {
  await burst?.end();
  // Waits for its end, so that a CPU profile is written before this run ends.
  if (server.exitCode === null && server.signalCode === null) {
    const ended = once(server, "exit");
    server.kill("SIGTERM");
    await ended;
  }
}
