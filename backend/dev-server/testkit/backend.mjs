// Starts the development backend the way the shell starts it (python -m
// kelda.server with PYTHONPATH at backend/src) and talks to it over real HTTP
// and WebSocket on loopback. Used by the tests and by the benchmarks; the
// caller ends the process it started.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { once } from "node:events";
import { createServer, connect } from "node:net";
import { createInterface } from "node:readline";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import WebSocket from "ws";

const here = dirname(fileURLToPath(import.meta.url));
const backendSrc = join(here, "..", "..", "src");
export const PAGE_ORIGIN = "talvo://localhost";
// Start-up loads the bundled schema; a loaded machine can take many seconds. The
// bounds here only end a hung run.
const START_TIMEOUT_MS = 60_000;

export async function freePort() {
  const server = createServer();
  server.listen(0, "127.0.0.1");
  await once(server, "listening");
  const { port } = server.address();
  server.close();
  await once(server, "close");
  return port;
}

/** The shell's health probe, byte for byte: answers whether the backend is ready. */
export function probe(port) {
  return new Promise((resolve) => {
    const socket = connect(port, "127.0.0.1");
    let answer = "";
    socket.setEncoding("utf8");
    socket.on("connect", () =>
      socket.write(`GET /health HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`),
    );
    socket.on("data", (chunk) => (answer += chunk));
    socket.on("error", () => resolve(false));
    socket.on("close", () => {
      const status = answer.startsWith("HTTP/1.") && answer.split(" ")[1] === "200";
      resolve(status && answer.replaceAll(" ", "").includes('"ok":true'));
    });
  });
}

/** health_ok's limits: to connect, and to wait for each read of the answer. */
export const HEALTH_OK_LIMITS = { connectMs: 500, readMs: 2000 };

/**
 * The shell's health probe as health_ok makes it, with its limits: connect
 * within 500 ms, then no read waits more than 2 s. Resolves with whether it
 * passed, when it connected and ended (ms from its start) and how it ended.
 */
export function healthOk(port) {
  return new Promise((resolve) => {
    const started = performance.now();
    const since = () => Math.round(performance.now() - started);
    const socket = connect(port, "127.0.0.1");
    let answer = "";
    let connectMs = null;
    const done = (outcome) => {
      clearTimeout(timer);
      socket.destroy();
      const ok =
        outcome === "closed" &&
        answer.startsWith("HTTP/1.") &&
        answer.split(" ")[1] === "200" &&
        answer.replaceAll(" ", "").includes('"ok":true');
      resolve({ ok, connectMs, ms: since(), outcome: ok ? "ok" : outcome });
    };
    let timer = setTimeout(
      () => done("no connection in " + HEALTH_OK_LIMITS.connectMs + " ms"),
      HEALTH_OK_LIMITS.connectMs,
    );
    socket.setEncoding("utf8");
    socket.on("connect", () => {
      connectMs = since();
      clearTimeout(timer);
      timer = setTimeout(
        () => done("no answer in " + HEALTH_OK_LIMITS.readMs + " ms"),
        HEALTH_OK_LIMITS.readMs,
      );
      socket.write(`GET /health HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`);
    });
    socket.on("data", (chunk) => {
      answer += chunk;
      timer.refresh();
    });
    socket.on("error", (error) => done(error.code ?? error.message));
    socket.on("close", () => done("closed"));
  });
}

/** A Node process running `script` (a module) with `args`, its output read a line at a time. */
function nodeProcess(script, args) {
  const child = spawn(process.execPath, ["--input-type=module", "-e", script, ...args.map(String)], {
    stdio: ["pipe", "pipe", "inherit"],
  });
  const lines = createInterface({ input: child.stdout })[Symbol.asyncIterator]();
  const line = async () => {
    const { value, done } = await lines.next();
    if (done) throw new Error("the process ended before it answered");
    return value;
  };
  return { child, line };
}

/**
 * health_ok probes made by a process of its own, as the shell makes them: a
 * process busy with a burst of its own connections would send them late. The
 * process is started ahead, and on its cue makes one probe at each of
 * `offsets` (ms after the cue) by its own clock. Resolves, once the process is
 * ready, with the cue: a function that starts the probes and resolves with
 * each one's result (`healthOk`) and offset (`at`).
 */
export async function probesApart(port, offsets = [0]) {
  const script = `import { healthOk } from ${JSON.stringify(import.meta.url)};
const [port, offsets] = [Number(process.argv[1]), JSON.parse(process.argv[2])];
process.stdin.once("data", async () => {
  const cue = performance.now();
  const results = await Promise.all(offsets.map((at) => new Promise((resolve) =>
    setTimeout(() => healthOk(port).then((result) => resolve({ at, ...result })), Math.max(0, cue + at - performance.now())))));
  process.stdout.write(JSON.stringify(results) + "\\n", () => process.exit(0));
});
process.stdout.write("ready\\n");`;
  const { child, line } = nodeProcess(script, [port, JSON.stringify(offsets)]);
  await line();
  return async () => {
    child.stdin.end("go\n");
    return JSON.parse(await line());
  };
}

const BURST = `
import { connect } from "node:net";
import WebSocket from ${JSON.stringify(import.meta.resolve("ws"))};
const [port, count, share] = process.argv.slice(1).map(Number);
const every = share > 0 ? Math.round(1 / share) : Infinity;
const tally = { connected: 0, notConnected: 0, resetLater: 0, greeted: 0, closedBeforeGreeting: {} };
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
    }
    // A turn now and then, as a process opening connections as fast as it can still takes.
    if (i % 100 === 99) await new Promise((resolve) => setImmediate(resolve));
  }
}
process.stdin.once("data", () => {
  burst();
  process.stdin.on("end", () => process.exit(0));
});
process.stdout.write("ready\\n");
`;

/**
 * A burst of `count` connections opened as fast as one process can, a share
 * of them WebSockets that greet as the page does and the rest silent, by a
 * process of its own started ahead. Resolves, once the process is ready,
 * with `go`, which starts the burst and resolves with what became of it once
 * every socket has connected or failed and every WebSocket greeted or closed
 * (`settledAt`, ms after the cue, and the counts), and `end`, which ends the
 * process and with it its connections.
 */
export async function burstApart(port, count, greetingShare) {
  const { child, line } = nodeProcess(BURST, [port, count, greetingShare]);
  const exited = once(child, "exit");
  await line();
  return {
    go: async () => {
      child.stdin.write("go\n");
      return JSON.parse(await line());
    },
    end: async () => {
      child.stdin.end();
      await exited;
    },
  };
}

/** Starts the backend on a free port and waits until it is healthy; `spawned` hears of the process at once. */
export async function launchBackend(env = {}, spawned = () => {}) {
  const port = await freePort();
  const child = spawn(
    "python3",
    ["-m", "kelda.server", "--host", "127.0.0.1", "--port", String(port), "--desktop"],
    {
      env: { ...process.env, PYTHONPATH: backendSrc, KELDA_PARENT_PID: String(process.pid), ...env },
      stdio: ["ignore", "ignore", "pipe"],
    },
  );
  spawned(child);
  const deadline = Date.now() + START_TIMEOUT_MS;
  while (!(await probe(port))) {
    if (child.exitCode !== null) throw new Error("backend exited with " + child.exitCode);
    if (Date.now() > deadline) throw new Error("backend did not become healthy");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  return { port, child, url: `http://127.0.0.1:${port}` };
}

/** A JSON-RPC client over one WebSocket, with the notifications it received. */
export async function rpc(port, { origin = PAGE_ORIGIN, actor = "user:local" } = {}) {
  const ws = new WebSocket(`ws://127.0.0.1:${port}/ws?actor=${encodeURIComponent(actor)}`, { origin });
  await once(ws, "open");
  let nextId = 1;
  const pending = new Map();
  const notifications = [];
  const loose = [];
  ws.on("message", (data) => {
    const message = JSON.parse(data.toString());
    for (const m of Array.isArray(message) ? message : [message]) {
      if (m.method) notifications.push(m);
      else if (pending.has(m.id)) {
        pending.get(m.id)(m);
        pending.delete(m.id);
      } else loose.push(m);
    }
  });
  // A request the connection closed on is answered with an error: a test fails rather than hangs.
  const lost = { jsonrpc: "2.0", error: { code: -32099, message: "the connection closed" } };
  ws.on("close", () => {
    for (const [id, resolve] of pending) resolve({ ...lost, id });
    pending.clear();
  });
  const call = (method, params = {}) =>
    new Promise((resolve) => {
      const id = nextId++;
      if (ws.readyState !== WebSocket.OPEN) return resolve({ ...lost, id });
      pending.set(id, resolve);
      ws.send(JSON.stringify({ jsonrpc: "2.0", id, method, params }));
    });
  const request = async (method, params) => {
    const answer = await call(method, params);
    if (answer.error) throw Object.assign(new Error(answer.error.message), answer.error);
    return answer.result;
  };
  /** Sends [method, params] pairs as one batch; answers each entry's answer. */
  const batch = (entries) => {
    const ids = entries.map(() => nextId++);
    const answers = ids.map((id) => new Promise((resolve) => pending.set(id, resolve)));
    const text = entries.map(([method, params], i) => ({ jsonrpc: "2.0", id: ids[i], method, params }));
    ws.send(JSON.stringify(text));
    return Promise.all(answers);
  };
  return { ws, call, request, batch, notifications, loose };
}

/** What the backend counts as held by its connections (started with KELDA_DEV_TEST_HOOKS=1). */
export async function held(port) {
  const response = await fetch(`http://127.0.0.1:${port}/test/held`);
  if (response.status !== 200) throw new Error("no test hook: " + response.status);
  return response.json();
}

export async function until(condition, what) {
  const deadline = Date.now() + 30_000;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

/** Uploads bytes in chunks of the given size, the way the page does; answers the last answer. */
export async function upload(
  client,
  bytes,
  chunk = 4 * 1024 * 1024,
  sha256 = createHash("sha256").update(bytes).digest("hex"),
) {
  let uploadId;
  for (let offset = 0; ; offset += chunk) {
    const final = offset + chunk >= bytes.length;
    const params = {
      data: bytes.subarray(offset, offset + chunk).toString("base64"),
      offset,
      final,
      filename: "part.talvo",
      sha256,
      size: bytes.length,
    };
    if (uploadId) params.upload_id = uploadId;
    const answer = await client.call("exchange.upload_blob", params);
    if (answer.error || answer.result.done) return answer;
    uploadId = answer.result.upload_id;
  }
}

export const sketchOp = {
  op: "feature.create",
  inputs: { type: "sketch", plane: { kind: "standard", plane: "XY" } },
};
