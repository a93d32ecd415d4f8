// Starts the development backend the way the shell starts it (python -m
// kelda.server with PYTHONPATH at backend/src) and talks to it over real HTTP
// and WebSocket on loopback. Used by the tests and by the benchmarks; the
// caller ends the process it started.
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { once } from "node:events";
import { createServer, connect } from "node:net";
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

/**
 * The shell's health probe made by a process of its own, as the shell makes it: a process busy
 * with a burst of its own connections would send the probe's request late. The process is
 * started ahead, so that the probe comes exactly when it is asked for: resolves, once the
 * process is ready, with a function that makes the probe and answers whether it was answered.
 */
export async function probeApart(port) {
  const script = `import { probe } from ${JSON.stringify(import.meta.url)};
process.stdin.once("data", async () => process.exit((await probe(Number(process.argv[1]))) ? 0 : 1));
process.stdout.write("ready\\n");`;
  const child = spawn(process.execPath, ["--input-type=module", "-e", script, String(port)], {
    stdio: ["pipe", "pipe", "ignore"],
  });
  const exited = once(child, "exit");
  await Promise.race([once(child.stdout, "data"), exited]);
  return async () => {
    child.stdin.end("go\n");
    const [code] = await exited;
    return code === 0;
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
