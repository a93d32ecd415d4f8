// A burst of connections against the development backend, as a local process
// could make it: CONNECTIONS sockets opened as fast as one process can, a share
// of them WebSockets that greet (`session.hello`) and the rest silent, while a
// page's greeted WebSocket idles and the shell's health probe is tried five
// times. Prints each probe's time, whether the page's connection stayed open
// and answers, and what became of the burst.
//   node bench/burst.mjs [connections = 10000] [greeting share = 0.1]
import { spawn } from "node:child_process";
import { once } from "node:events";
import { loadavg } from "node:os";
import WebSocket from "ws";
import { launchBackend, rpc } from "../testkit/backend.mjs";

const connections = Number(process.argv[2] ?? 10_000);
const greetingShare = Number(process.argv[3] ?? 0.1);
const TRIES = 5;
const TRY_SPACING_MS = 200;
const PROBE_BOUND_MS = 1000;
/** How long a probe is waited for, to tell a slow answer from none. */
const PROBE_WAIT_MS = 3000;

const wsModule = import.meta.resolve("ws");

/** Runs in a process of its own so that the burst's own work does not delay the probes it times. */
const PROBES = `
import { connect } from "node:net";
const [port, tries, spacing, wait] = process.argv.slice(1).map(Number);
const one = () => new Promise((resolve) => {
  const started = performance.now();
  const socket = connect(port, "127.0.0.1");
  let answer = "";
  const done = (outcome) => {
    clearTimeout(timer);
    socket.destroy();
    resolve({ ms: Math.round(performance.now() - started), outcome });
  };
  const timer = setTimeout(() => done("no answer"), wait);
  socket.setEncoding("utf8");
  socket.on("connect", () =>
    socket.write("GET /health HTTP/1.1\\r\\nHost: 127.0.0.1:" + port + "\\r\\nConnection: close\\r\\n\\r\\n"));
  socket.on("data", (chunk) => (answer += chunk));
  socket.on("error", (error) => done(error.code ?? error.message));
  socket.on("close", () =>
    done(/^HTTP\\/1\\.1 200/.test(answer) && answer.includes('"ok":true') ? "ok" : "closed: " + JSON.stringify(answer.slice(0, 60))));
});
const results = await Promise.all(Array.from({ length: tries }, (_, i) =>
  new Promise((resolve) => setTimeout(() => one().then(resolve), i * spacing))));
console.log(JSON.stringify(results));
`;

/** Opens the burst; reports once every socket has connected (or failed to) and every WebSocket greeted or closed. */
const BURST = `
import { connect } from "node:net";
import WebSocket from ${JSON.stringify(wsModule)};
const [port, count, share] = process.argv.slice(1).map(Number);
const every = share > 0 ? Math.round(1 / share) : Infinity;
const tally = { connected: 0, notConnected: 0, resetLater: 0, greeted: 0, closedBeforeGreeting: {} };
const sockets = [];
let settled = 0;
const settle = () => {
  if (++settled === count) console.log(JSON.stringify({ settledAt: Math.round(performance.now()), ...tally }));
};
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
process.stdin.on("data", () => process.exit(0));
`;

function child(script, args) {
  const proc = spawn(process.execPath, ["--input-type=module", "-e", script, ...args.map(String)], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  let out = "";
  proc.stdout.on("data", (chunk) => (out += chunk));
  const line = new Promise((resolve) =>
    proc.stdout.on("data", () => out.includes("\n") && resolve(JSON.parse(out))),
  );
  return { proc, line };
}

const { port, child: backend } = await launchBackend();
const started = [];
try {
  const page = await rpc(port);
  await page.request("session.hello");
  let pageClosed = null;
  page.ws.on("close", (code, reason) => (pageClosed = code + " " + reason));

  console.log(
    `load ${loadavg()
      .map((l) => l.toFixed(2))
      .join(" ")}; ${connections} connections, ${greetingShare} greeting`,
  );
  const burst = child(BURST, [port, connections, greetingShare]);
  const probes = child(PROBES, [port, TRIES, TRY_SPACING_MS, PROBE_WAIT_MS]);
  started.push(burst.proc, probes.proc);
  const tries = await probes.line;
  const within = tries.filter((t) => t.outcome === "ok" && t.ms <= PROBE_BOUND_MS).length;
  console.log(
    `/health: ${within} of ${TRIES} within ${PROBE_BOUND_MS} ms: ${tries.map((t) => t.ms + " ms " + t.outcome).join(", ")}`,
  );
  const burstEnd = await Promise.race([
    burst.line,
    new Promise((r) => setTimeout(() => r("not settled in 60 s"), 60_000)),
  ]);
  console.log("burst:", JSON.stringify(burstEnd));
  const answered = await Promise.race([
    page.call("doc.list").then((answer) => (answer.error ? answer.error.message : "answers")),
    new Promise((r) => setTimeout(() => r("no answer in 10 s"), 10_000)),
  ]);
  console.log(
    `page connection: ${pageClosed === null ? "open" : "closed (" + pageClosed + ")"}, ${page.ws.readyState === WebSocket.OPEN ? answered : "-"}`,
  );
  burst.proc.stdin.end("x");
  await once(burst.proc, "exit");
  page.ws.close();
} finally {
  for (const proc of started) proc.kill("SIGKILL");
  backend.kill("SIGTERM");
}
