// What every browser test needs: the built page served on loopback, headless
// Chromium, a scripted backend over a real WebSocket, and a page helper that
// waits for the page and fails with the browser's console errors.
//
// A test file (e2e/*.e2e.ts) calls pageSuite() for one browser and one StaticServer
// over inject("pageDir"), starts a FakeBackendServer on backendPort() per test
// (the static server gives the page that address; files run side by side, each
// worker with its own port), and opens the page with the
// suite's open (or openPage), which waits for the session to report "open". The page publishes its
// stores on window.__kelda (HOOK); read and drive them with page.evaluate. End a
// test with run.expectNoErrors(). In mock mode ("/?mock=1") no backend is needed.

import { createReadStream, mkdirSync, readFileSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { type Browser, chromium, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, expect, inject } from "vitest";
import { WebSocketServer, type WebSocket } from "ws";
import { demoQovr } from "../src/mesh/demoBodies";
import { FAKE_SERVER_VERSION, type Peer, ScriptedBackend } from "../src/session/scriptedBackend";
import { BACKEND_PLACEHOLDER } from "./workers";

export const CHROMIUM = process.env.CHROMIUM_PATH ?? "/usr/bin/chromium";

/** Headless flags measured on this kind of machine; WebGL2 runs through SwiftShader. */
export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--enable-unsafe-swiftshader",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".json": "application/json",
  ".svg": "image/svg+xml",
  ".png": "image/png",
  ".woff2": "font/woff2",
  ".wasm": "application/wasm",
};

function listen(server: Server, port = 0): Promise<number> {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve((server.address() as AddressInfo).port));
  });
}

function closeServer(server: Server): Promise<void> {
  return new Promise((resolve) => server.close(() => resolve()));
}

/** The loopback port of this worker's fake backend; no other file running meanwhile uses it. */
export function backendPort(): number {
  const worker = Number(process.env.VITEST_POOL_ID);
  const port = inject("backendPorts")[worker - 1];
  if (port === undefined) throw new Error("no backend port for worker " + process.env.VITEST_POOL_ID);
  return port;
}

/**
 * Serves a built page folder on a free loopback port; unknown paths get index.html. The
 * test build's backend address placeholder is served as this worker's backend.
 */
export class StaticServer {
  private constructor(
    private readonly server: Server,
    readonly url: string,
  ) {}

  static async start(dir: string, backendUrl = "http://127.0.0.1:" + backendPort()): Promise<StaticServer> {
    const root = normalize(dir + sep);
    const scripts = new Map<string, Buffer>();
    const script = (file: string) => {
      let bytes = scripts.get(file);
      if (!bytes) {
        bytes = Buffer.from(readFileSync(file, "utf8").replaceAll(BACKEND_PLACEHOLDER, backendUrl));
        scripts.set(file, bytes);
      }
      return bytes;
    };
    const server = createServer((request, response) => {
      const path = decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname);
      let file = normalize(join(root, path));
      if (!file.startsWith(root)) {
        response.writeHead(403).end();
        return;
      }
      const isFile = (p: string) => {
        try {
          return statSync(p).isFile();
        } catch {
          return false;
        }
      };
      if (!isFile(file)) file = join(root, "index.html");
      response.writeHead(200, { "Content-Type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream" });
      if (extname(file) === ".js") response.end(script(file));
      else createReadStream(file).pipe(response);
    });
    const port = await listen(server);
    return new StaticServer(server, "http://127.0.0.1:" + port);
  }

  close(): Promise<void> {
    this.server.closeAllConnections();
    return closeServer(this.server);
  }
}

/** What a backend served over the socket does: it keeps its peers and answers their texts. */
export interface PeerBackend {
  readonly peers: Set<Peer>;
  receive(peer: Peer, text: string): void;
  /** The peer's socket closed. */
  left?(peer: Peer): void;
}

/**
 * A backend (the scripted one unless another is given), reached by the page at its usual
 * "/ws", "/health" and "/demo/mesh".
 */
export class FakeBackendServer<B extends PeerBackend = ScriptedBackend> {
  readonly sockets = new Set<WebSocket>();
  private connections = 0;
  private readonly waiters: { count: number; resolve(): void }[] = [];

  private constructor(
    readonly backend: B,
    private readonly http: Server,
    private readonly wss: WebSocketServer,
  ) {}

  static start(port: number): Promise<FakeBackendServer>;
  static start<B extends PeerBackend>(port: number, backend: B): Promise<FakeBackendServer<B>>;
  static async start(
    port: number,
    backend: PeerBackend = new ScriptedBackend(),
  ): Promise<FakeBackendServer<PeerBackend>> {
    let demoMesh: Uint8Array | null = null;
    const http = createServer((request, response) => {
      const headers = { "Content-Type": "application/json", "Access-Control-Allow-Origin": "*" };
      if (request.url === "/health")
        response.writeHead(200, headers).end(`{"ok":true,"version":"${FAKE_SERVER_VERSION}"}`);
      else if (request.url === "/demo/mesh") {
        demoMesh ??= demoQovr();
        response.writeHead(200, { ...headers, "Content-Type": "application/octet-stream" }).end(demoMesh);
      } else response.writeHead(404, headers).end("{}");
    });
    const wss = new WebSocketServer({ server: http, path: "/ws" });
    const fake = new FakeBackendServer(backend, http, wss);
    wss.on("connection", (socket) => fake.accept(socket));
    await listen(http, port);
    return fake;
  }

  private accept(socket: WebSocket): void {
    const peer: Peer = {
      send: (data) => socket.send(data),
      close: (reason) => socket.close(4000, reason),
    };
    this.sockets.add(socket);
    this.backend.peers.add(peer);
    socket.on("message", (data, isBinary) => {
      if (!isBinary) this.backend.receive(peer, data.toString());
    });
    socket.on("close", () => {
      this.sockets.delete(socket);
      this.backend.peers.delete(peer);
      this.backend.left?.(peer);
    });
    this.connections++;
    for (const waiter of this.waiters.filter((w) => w.count <= this.connections)) {
      this.waiters.splice(this.waiters.indexOf(waiter), 1);
      waiter.resolve();
    }
  }

  /** Resolves once this many connections were accepted in all. */
  connected(count = 1): Promise<void> {
    if (this.connections >= count) return Promise.resolve();
    return new Promise((resolve) => this.waiters.push({ count, resolve }));
  }

  /** Stops listening and cuts every connection, as a backend that went away. */
  async close(): Promise<void> {
    for (const socket of this.sockets) socket.terminate();
    this.wss.close();
    this.http.closeAllConnections();
    await closeServer(this.http);
  }
}

/**
 * Headless Chromium. Playwright hides its scroll bars unless `scrollBars` is set, which a test of
 * where a scroll bar is drawn needs.
 */
export function launchBrowser({ scrollBars = false } = {}): Promise<Browser> {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: CHROMIUM_ARGS,
    ...(scrollBars ? { ignoreDefaultArgs: ["--hide-scrollbars"] } : {}),
  });
}

export interface PageRun {
  page: Page;
  /** Console errors and uncaught exceptions so far. */
  errors: string[];
  /** Fails with the console errors, less those matching `allowed`. */
  expectNoErrors(allowed?: RegExp[]): void;
  /** Waits until the function is true in the page; fails showing the console errors. */
  until(fn: string | (() => unknown), what: string, timeoutMs?: number): Promise<void>;
  close(): Promise<void>;
}

/** The page's test hook, as the tests read it from the window. */
export const HOOK = "window.__kelda";

/** A page-side test: the session's connection status is this one. */
export const connectionIs = (status: string) => `${HOOK}?.mainStore.getState().connection === "${status}"`;

/** A page-side test: the page shows a document. */
export const hasDocument = `${HOOK}?.mainStore.getState().document != null`;

/** A page-side test: a toast with exactly this text is shown. */
export const toastShown = (text: string) =>
  `${HOOK}.mainStore.getState().toasts.some((t) => t.text === ${JSON.stringify(text)})`;

/** A page script: records the method of every request the page sends, in `window.__sent`. */
export const RECORD_REQUESTS = `(() => {
  const client = ${HOOK}.session.client;
  const request = client.request.bind(client);
  window.__sent = [];
  client.request = (method, ...rest) => {
    window.__sent.push(method);
    return request(method, ...rest);
  };
})()`;

/** A page script: records every op the page sends to the backend, in `window.__ops`. */
export const RECORD_OPS = `(() => {
  const client = ${HOOK}.session.client;
  const request = client.request.bind(client);
  window.__ops = [];
  client.request = (method, params, ...rest) => {
    if (method === "op.apply") window.__ops.push(params.op);
    return request(method, params, ...rest);
  };
})()`;

/** A page-side count of the requests of this method sent since RECORD_REQUESTS ran. */
export const countOf = (method: string) =>
  `window.__sent.filter((m) => m === ${JSON.stringify(method)}).length`;

const FAILED_LOAD = "Failed to load resource";

/**
 * Mock mode reads the backend's address all the same (its health, and the demonstration mesh
 * when healthy); most mock tests run with nothing listening there, which the status bar shows.
 */
const unansweredBackend = (text: string, address: string) =>
  text.includes("net::ERR_CONNECTION_REFUSED") && new URL(address).pathname === "/health";

/**
 * Opens the page and waits until `ready` holds: by default, until its session
 * reports "open". A script may run before the page's own. The wait is wide because page loads
 * took up to 21 s on a loaded machine.
 */
export async function openPage(
  browser: Browser,
  url: string,
  ready: string = connectionIs("open"),
  initScript?: string,
  readyMs = 50_000,
): Promise<PageRun> {
  const context = await browser.newContext();
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const errors: string[] = [];
  const mock = new URL(url).searchParams.get("mock") === "1";
  page.on("console", (message) => {
    if (message.type() !== "error") return;
    const text = message.text();
    // Chromium names no address in a failed load's text; the message's location holds it.
    if (!text.startsWith(FAILED_LOAD)) errors.push(text);
    else if (!(mock && unansweredBackend(text, message.location().url)))
      errors.push(text + " (" + message.location().url + ")");
  });
  page.on("pageerror", (error) => errors.push("uncaught: " + error.message));
  const shown = () => (errors.length ? "\nbrowser console errors:\n  " + errors.join("\n  ") : "");
  const run: PageRun = {
    page,
    errors,
    expectNoErrors(allowed = []) {
      const left = errors.filter((e) => !allowed.some((pattern) => pattern.test(e)));
      if (left.length) throw new Error("the page logged errors:\n  " + left.join("\n  "));
    },
    // Page loads took up to 21 s on a loaded machine (load average above 40 on 8 cores).
    async until(fn, what, timeoutMs = 50_000) {
      try {
        await page.waitForFunction(fn, undefined, { timeout: timeoutMs, polling: 50 });
      } catch (error) {
        throw new Error("page never got " + what + ": " + (error as Error).message.split("\n")[0] + shown(), {
          cause: error,
        });
      }
    },
    close: () => context.close(),
  };
  await page.goto(url, { waitUntil: "load" });
  await run.until(ready, ready, readyMs);
  return run;
}

/**
 * Draws the viewport at rest now, every anti-aliasing sample included, so that a screenshot
 * taken next shows the settled view rather than whatever frame the page had reached.
 */
export const drawAtRest = (r: PageRun) =>
  r.page.evaluate(`(async () => {
    const v = ${HOOK}.viewport;
    v.rig.step(1e12);
    await v.screenshot();
  })()`);

/**
 * A frame an overlay test noted after the viewport drew it: the canvas's width, its drawing
 * buffer's width, and where the overlay drew its mark and where that frame's camera puts it.
 */
export type OverlayFrame = { width: number; buffer: number; drawn: number[]; expected: number[] };

/**
 * The first frame noted in `window.__frames` at a width within [low, high]: the canvas's drawing
 * buffer has that width, and the overlay already shows its mark where that frame's camera puts it.
 */
export async function firstFrameWithin(
  r: PageRun,
  before: OverlayFrame,
  low: number,
  high: number,
  what: string,
): Promise<OverlayFrame> {
  const within = (f: OverlayFrame) => f.width >= low && f.width <= high;
  await r.until(`window.__frames.some((f) => f.width >= ${low} && f.width <= ${high})`, what);
  const frame = ((await r.page.evaluate("window.__frames")) as OverlayFrame[]).find(within)!;
  expect(Math.abs(frame.buffer - (before.buffer * frame.width) / before.width)).toBeLessThanOrEqual(1);
  frame.drawn.forEach((v, i) => expect(Math.abs(v - frame.expected[i])).toBeLessThan(1.5));
  return frame;
}

/**
 * Waits until the element `selector` is `width` CSS pixels wide, rounded. The element is found and
 * measured in one step in the page, so one drawn anew meanwhile (a panel whose chunk came after
 * its frame) is measured as it stands then: a wait for a locator followed by a read of its box can
 * find the element it waited for gone.
 */
export async function untilWidth(r: PageRun, selector: string, width: number, what: string): Promise<void> {
  const measured = `Math.round(document.querySelector(${JSON.stringify(selector)})?.getBoundingClientRect().width ?? -1)`;
  try {
    await r.until(`${measured} === ${width}`, what);
  } catch (error) {
    const seen = await r.page.evaluate(measured).catch(() => "unknown");
    throw new Error(`${(error as Error).message}\n${selector} is ${seen} px wide (-1: not there)`, {
      cause: error,
    });
  }
}

/** Tab titles and the shown document, read through the test hook. */
export function tabState(page: Page): Promise<{ titles: string[]; shown: string | null; docIds: string[] }> {
  return page.evaluate(`(() => {
    const hook = ${HOOK};
    const tabs = hook.tabs.getState().tabs;
    return { titles: tabs.map(hook.tabTitle), docIds: tabs.map((t) => t.docId), shown: hook.mainStore.getState().docId };
  })()`);
}

/** Screenshots are artefacts of the run, kept beside the build and never committed. */
export const ARTIFACTS =
  process.env.TALVO_ARTIFACTS ?? fileURLToPath(new URL("../../build/artifacts/page", import.meta.url));

export interface PageSuite {
  readonly browser: Browser;
  /** The static site's address, without a trailing slash. */
  readonly url: string;
  /** Opens `path` on the site as openPage does; the page is the test's own, checked and closed after it. */
  open(path: string, ready?: string, initScript?: string, readyMs?: number): Promise<PageRun>;
  /** Makes a page opened some other way the test's own. */
  keep(run: PageRun): PageRun;
  /** Opens the page in mock mode at this size, as open does, and waits until it shows a document. */
  openMockDocument(size?: { width: number; height: number }): Promise<PageRun>;
}

/**
 * The browser and the page's static site that a test file's tests share: started before them and
 * closed after them. The page a test opens through the suite must have logged no console errors
 * (but the `allowed` ones) when the test ends, and is closed then whatever happened.
 */
export function pageSuite(allowed: RegExp[] = []): PageSuite {
  let browser: Browser | undefined;
  let site: StaticServer | undefined;
  let run: PageRun | null = null;

  beforeAll(async () => {
    [browser, site] = await Promise.all([launchBrowser(), StaticServer.start(inject("pageDir"))]);
    mkdirSync(ARTIFACTS, { recursive: true });
  });
  afterAll(async () => {
    await browser?.close();
    await site?.close();
  });
  afterEach(async () => {
    const done = run;
    run = null;
    try {
      done?.expectNoErrors(allowed);
    } finally {
      await done?.close();
    }
  });

  const started = () => {
    if (!browser || !site) throw new Error("the page suite is used before its tests started");
    return { browser, site };
  };
  return {
    get browser() {
      return started().browser;
    },
    get url() {
      return started().site.url;
    },
    async open(path, ready, initScript, readyMs) {
      const { browser, site } = started();
      return (run = await openPage(browser, site.url + path, ready, initScript, readyMs));
    },
    keep: (opened) => (run = opened),
    async openMockDocument(size = { width: 1600, height: 1000 }) {
      const opened = await this.open("/?mock=1");
      await opened.page.setViewportSize(size);
      await opened.until(hasDocument, "a document");
      return opened;
    },
  };
}
