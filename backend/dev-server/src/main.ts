// The development backend: the page's mock server behind a real WebSocket at
// "/ws?actor=…" and the HTTP routes the page and the shell read. It binds only
// the loopback address it is given, serves only connections of the user who
// started it and only the page's own origins, ends at once on SIGTERM and by
// itself when the program that started it is gone. It never prints its
// environment: the assistant's key may be in it.

import { appendFileSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { createServer, type IncomingMessage, type ServerResponse } from "node:http";
import { createServer as createListener, isIP, type AddressInfo, type Socket } from "node:net";
import type { Duplex } from "node:stream";
import { WebSocketServer } from "ws";
import { demoQovr } from "../../../ui/src/mesh/demoBodies";
import { Admission, DEFAULT_LIMITS, type AdmissionLimits } from "./admission";
import { DevServer } from "./devServer";
import { collectorRuns, UPLOAD_IDLE_MS } from "./uploads";
import { PeerBatch, TableReader } from "./peerUser";
import { heldCounts, serveSocket, type Outboxes } from "./rpcSocket";
import { plainUpgrade, refuseWebSocket } from "./webSocketRefusal";

const PARENT_POLL_MS = 500;
/** Larger text frames close the connection (1009); an upload chunk of 4 MiB is about 5.6 MiB as Base64. */
export const MAX_MESSAGE_BYTES = 16 * 1024 * 1024;

/** "Try again later": every WebSocket place is held by a client that answers its pings. */
const FULL_CODE = 1013;
const FULL_REASON = `the development backend has ${DEFAULT_LIMITS.maxWebSockets} WebSockets open, all in use; try again later`;
/** How long a refused WebSocket may take to answer its close frame. */
const REFUSED_LINGER_MS = 1000;
/**
 * Connections the kernel queues before they are accepted: in a burst, a full
 * queue drops new connections (the health probe's among them) for a second.
 * The kernel holds it to net.core.somaxconn.
 */
const LISTEN_BACKLOG = 4096;

/** Origins of the page: the shell's embedded pages and the page's development server. */
const PAGE_ORIGINS = new Set(["talvo://localhost", "http://127.0.0.1:5173", "http://localhost:5173"]);

interface Args {
  host: string;
  port: number;
  version: string;
}

function parseArgs(argv: string[]): Args {
  const args: Args = { host: "127.0.0.1", port: 8765, version: "0.2.6.dev" };
  for (let i = 0; i < argv.length; i++) {
    const next = () => {
      const value = argv[++i];
      if (value === undefined) fail("missing value for " + argv[i - 1]);
      return value;
    };
    switch (argv[i]) {
      case "--host":
        args.host = next();
        break;
      case "--port":
        args.port = Number(next());
        break;
      case "--version":
        args.version = next();
        break;
      case "--desktop":
        break;
      default:
        fail("unknown argument " + argv[i]);
    }
  }
  if (!isLoopback(args.host)) fail("--host must be a loopback address, not " + args.host);
  if (!Number.isInteger(args.port) || args.port < 0 || args.port > 65535)
    fail("--port must be a port number");
  return args;
}

function fail(message: string): never {
  process.stderr.write("kelda dev backend: " + message + "\n");
  process.exit(2);
}

function isLoopback(host: string): boolean {
  if (isIP(host) === 4) return host.startsWith("127.");
  return host === "::1";
}

/** A Host header naming this server: DNS rebinding cannot reach it under another name. */
function hostAllowed(header: string | undefined, port: number): boolean {
  if (header === undefined) return false;
  return [`127.0.0.1:${port}`, `localhost:${port}`, `[::1]:${port}`].includes(header.toLowerCase());
}

function about(version: string) {
  return {
    version,
    assistant: null,
    kernel: { name: "none (development backend, no geometry)", version: "" },
    python: null,
    notices: true,
    sources: true,
  };
}

function noticesText(): string {
  let license = "";
  try {
    // The bundle runs from dist/, beside the package's own node_modules.
    license = readFileSync(join(__dirname, "..", "node_modules", "ws", "LICENSE"), "utf8");
  } catch {
    license = "MIT License (the text ships with the ws package).";
  }
  return "The development backend bundles the ws WebSocket library:\n\n" + license;
}

const SOURCES_TEXT =
  "The development backend is built from this repository: backend/ (the launcher and the server) and " +
  "ui/src/mock/ (the mock server it runs). It computes no geometry.\n";

function withCors(request: IncomingMessage, response: ServerResponse): boolean {
  const origin = request.headers.origin;
  if (origin === undefined) return true;
  if (!PAGE_ORIGINS.has(origin)) return false;
  response.setHeader("Access-Control-Allow-Origin", origin);
  response.setHeader("Vary", "Origin");
  return true;
}

function answer(response: ServerResponse, status: number, body: unknown, type = "application/json"): void {
  const data = typeof body === "string" || body instanceof Uint8Array ? body : JSON.stringify(body);
  response.writeHead(status, { "Content-Type": type, "Cache-Control": "no-store" });
  response.end(data);
}

/** A time limit in milliseconds shortened by the tests through `name`; an unusable value keeps the default. */
function ms(name: string, fallback: number): number {
  const text = process.env[name] ?? "";
  return /^[1-9]\d{0,8}$/.test(text) ? Number(text) : fallback;
}

/**
 * The admission time limits, shortened by the tests through
 * KELDA_DEV_REQUEST_HEAD_MS, KELDA_DEV_GREETING_MS and KELDA_DEV_PING_MS.
 */
function admissionLimits(): AdmissionLimits {
  return {
    ...DEFAULT_LIMITS,
    requestHeadMs: ms("KELDA_DEV_REQUEST_HEAD_MS", DEFAULT_LIMITS.requestHeadMs),
    greetingMs: ms("KELDA_DEV_GREETING_MS", DEFAULT_LIMITS.greetingMs),
    pingMs: ms("KELDA_DEV_PING_MS", DEFAULT_LIMITS.pingMs),
  };
}

function main(): void {
  const args = parseArgs(process.argv.slice(2));
  const server = new DevServer({
    latencyMs: 0,
    uploadIdleMs: ms("KELDA_DEV_UPLOAD_IDLE_MS", UPLOAD_IDLE_MS),
  });
  const owner = process.getuid?.() ?? -1;
  const admission = new Admission(admissionLimits());
  const outboxes: Outboxes = new Set();
  // Test hook: what the connections hold, read by the tests instead of the process's size.
  const testHooks = process.env.KELDA_DEV_TEST_HOOKS === "1";
  let demoMesh: Uint8Array | null = null;

  const http = createServer((request, response) => {
    admission.requestStarted(request.socket);
    response.once("close", () => admission.requestDone(request.socket));
    if (!hostAllowed(request.headers.host, args.port)) return answer(response, 421, { error: "wrong host" });
    if (!withCors(request, response)) return answer(response, 403, { error: "origin not allowed" });
    if (request.method === "OPTIONS") {
      response.setHeader("Access-Control-Allow-Methods", "GET");
      response.writeHead(204);
      return response.end();
    }
    if (request.method !== "GET" && request.method !== "HEAD")
      return answer(response, 405, { error: "method not allowed" });
    const path = (request.url ?? "/").split("?", 1)[0];
    if (testHooks && path === "/test/held")
      return answer(response, 200, {
        ...admission.counts(),
        ...heldCounts(outboxes),
        uploads: server.uploadCounts(),
        collected: collectorRuns(),
      });
    switch (path) {
      case "/health":
        return answer(response, 200, { ok: true, version: args.version });
      case "/about":
        return answer(response, 200, about(args.version));
      case "/about/notices":
        return answer(response, 200, noticesText(), "text/plain; charset=utf-8");
      case "/about/sources":
        return answer(response, 200, SOURCES_TEXT, "text/plain; charset=utf-8");
      case "/demo/mesh":
        demoMesh ??= demoQovr();
        return answer(response, 200, demoMesh, "application/octet-stream");
      default:
        return answer(response, 404, { error: "not found" });
    }
  });

  // Another local user's client is cut off before a byte of its request is read: connections
  // are accepted paused and handed to the HTTP server once their owner is known (with the
  // socket options the HTTP server gives the connections it accepts itself).
  const tables = new TableReader();
  const peers = new PeerBatch((path, wanted) => tables.owners(path, wanted));
  const accepting = { pauseOnConnect: true, allowHalfOpen: true, noDelay: true };
  // The server's end of every connection is the address it listens on: asking each socket would
  // cost a system call per connection in a burst.
  let serverEnd: AddressInfo | null = null;
  const listener = createListener(accepting, (socket: Socket) => {
    socket.on("error", () => {});
    serverEnd ??= listener.address() as AddressInfo;
    const ends = {
      localAddress: serverEnd.address,
      localPort: serverEnd.port,
      remoteAddress: socket.remoteAddress,
      remotePort: socket.remotePort,
    };
    peers.lookup(ends, (uid) => {
      if (uid !== owner || socket.destroyed) return socket.destroy();
      admission.admit(socket);
      http.emit("connection", socket);
      socket.resume();
    });
  });

  const sockets = new WebSocketServer({ noServer: true, maxPayload: MAX_MESSAGE_BYTES });
  http.on("upgrade", (request: IncomingMessage, socket: Duplex, head: Buffer) => {
    const refuse = (status: string) => {
      socket.end("HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    };
    const url = new URL(request.url ?? "/", "http://127.0.0.1");
    const origin = request.headers.origin;
    if (!hostAllowed(request.headers.host, args.port)) return refuse("421 Misdirected Request");
    if (origin !== undefined && !PAGE_ORIGINS.has(origin)) return refuse("403 Forbidden");
    if (url.pathname !== "/ws") return refuse("404 Not Found");
    const actor = url.searchParams.get("actor") ?? "user:local";
    if (!admission.hasPlace() && plainUpgrade(request)) {
      admission.refuse(socket);
      return refuseWebSocket(request, socket, FULL_CODE, FULL_REASON, REFUSED_LINGER_MS);
    }
    sockets.handleUpgrade(request, socket, head, (ws) => {
      if (!admission.upgraded(socket, () => ws.ping())) {
        // Said in a close frame, which the page's socket hears; one that never answers it is cut off.
        ws.close(FULL_CODE, FULL_REASON);
        setTimeout(() => ws.terminate(), REFUSED_LINGER_MS).unref();
        return;
      }
      ws.on("message", () => admission.heard(socket));
      ws.on("pong", () => admission.ponged(socket));
      serveSocket(server, ws, socket, actor, outboxes);
    });
  });

  listener.listen({ port: args.port, host: args.host, backlog: LISTEN_BACKLOG }, () => {
    reportLaunch(args.port);
    process.stderr.write(
      `kelda dev backend ${args.version}: http://${args.host}:${args.port} (no geometry)\n`,
    );
  });
  listener.on("error", (error) => fail(error.message));

  watchParent();
}

/**
 * Test hook: appends one JSON line saying which launch variables are present
 * (never their values) and when the server began to listen.
 */
function reportLaunch(port: number): void {
  const path = process.env.KELDA_DEV_LAUNCH_REPORT;
  if (!path) return;
  const present = (name: string) => Object.hasOwn(process.env, name);
  const record = {
    pid: process.pid,
    port,
    apiKey: present("KELDA_ANTHROPIC_API_KEY"),
    keySource: present("KELDA_ANTHROPIC_KEY_SOURCE"),
    parentPid: present("KELDA_PARENT_PID"),
    listeningAt: Date.now(),
  };
  appendFileSync(path, JSON.stringify(record) + "\n");
}

/** Ends the process once the program that started it is gone. */
function watchParent(): void {
  const value = process.env.KELDA_PARENT_PID ?? "";
  if (!/^\d+$/.test(value)) return;
  const pid = Number(value);
  setInterval(() => {
    try {
      process.kill(pid, 0);
    } catch (error) {
      if ((error as NodeJS.ErrnoException).code === "ESRCH") process.exit(0);
    }
  }, PARENT_POLL_MS).unref();
}

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"] as const) process.on(signal, () => process.exit(0));

main();
