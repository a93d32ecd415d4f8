/**
 * What the page's browser benchmarks share: ui/dist served over loopback (PAGE_DIST serves
 * another build), headless Chromium (CHROMIUM_PATH, SwiftShader for WebGL), the page opened in
 * mock mode until its test hook is ready, timed keystrokes, and the percentiles every figure is
 * read as. Each benchmark keeps only what it builds in the page and what it measures.
 */
import { createReadStream, statSync } from "node:fs";
import { createServer } from "node:http";
import { loadavg } from "node:os";
import { extname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { rolldown } from "rolldown";

export const dist = process.env.PAGE_DIST ?? fileURLToPath(new URL("../dist", import.meta.url));
const TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".woff2": "font/woff2",
};
const HOOK_TIMEOUT = 60_000;
const MOVE_TIMEOUT = 10_000;

/**
 * Serves the build on a free loopback port; any other path gets index.html, as the page's routes
 * expect. pages maps further paths to the HTML they answer, for a floor's page beside the build;
 * root serves another build.
 */
export async function serveDist(pages = {}, root = dist) {
  const server = createServer((request, response) => {
    const name = new URL(request.url ?? "/", "http://x").pathname;
    if (Object.hasOwn(pages, name)) {
      response.writeHead(200, { "Content-Type": "text/html" });
      response.end(pages[name]);
      return;
    }
    let path = join(root, name);
    if (!path.startsWith(root) || !statSync(path, { throwIfNoEntry: false })?.isFile())
      path = join(root, "index.html");
    response.writeHead(200, { "Content-Type": TYPES[extname(path)] ?? "application/octet-stream" });
    createReadStream(path).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { url: "http://127.0.0.1:" + server.address().port + "/", close: () => server.close() };
}

/**
 * Headless Chromium; without webgl it skips SwiftShader, for benchmarks that draw nothing in 3D.
 * args are added to the command line.
 */
export function launchChromium({ webgl = true, args = [] } = {}) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM_PATH ?? "/usr/bin/chromium",
    headless: true,
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      ...(webgl ? ["--enable-unsafe-swiftshader"] : []),
      "--no-first-run",
      ...args,
    ],
  });
}

// What the page must hold before a benchmark starts, as functions run in the page.
export const documentReady = () => window.__kelda?.mainStore.getState().document != null;
export const viewportReady = () => window.__kelda?.viewport != null;
export const sketchReady = () =>
  window.__kelda?.mainStore.getState().document != null && window.__kelda.viewport != null;
export const oneTabReady = () =>
  window.__kelda?.viewport != null && window.__kelda.tabs.getState().tabs.length === 1;

/**
 * Runs measure(page, browser) on the built page in mock mode at the viewport size asked, once
 * ready (one of the functions above) holds; a floor measured beside it opens its own page in the
 * same browser. The page's console errors are printed, but those quiet matches.
 */
export async function withMockPage({ viewport, ready, quiet }, measure) {
  const server = await serveDist();
  const browser = await launchChromium();
  try {
    return await measure(await openMockPage(browser, server, { viewport, ready, quiet }), browser);
  } finally {
    await browser.close();
    server.close();
  }
}

/** Opens the page server serves in mock mode in browser, as withMockPage does, and answers it. */
export async function openMockPage(browser, server, { viewport, ready, quiet }) {
  const page = await browser.newPage({ viewport });
  page.on(
    "console",
    (m) => m.type() === "error" && !quiet?.test(m.text()) && console.error("page:", m.text()),
  );
  await page.goto(server.url + "?mock=1");
  await page.waitForFunction(ready, undefined, { timeout: HOOK_TIMEOUT });
  return page;
}

/**
 * Bundles entry (a path from this folder) with rolldown into one script for a blank page, with
 * React and other libraries in their production builds as the page ships them: rolldown reads
 * `define` only under `transform` and passes over an unknown top-level key with a warning.
 */
export async function bundle(entry, input = {}, output = {}) {
  const bundler = await rolldown({
    input: fileURLToPath(new URL(entry, import.meta.url)),
    ...input,
    transform: {
      ...input.transform,
      define: { "process.env.NODE_ENV": JSON.stringify("production"), ...input.transform?.define },
    },
  });
  const { output: chunks } = await bundler.generate({ format: "iife", ...output });
  return chunks[0].code;
}

/** Runs measure(page) on a blank page holding only the script code, in a Chromium given args. */
export async function withScriptPage({ code, args }, measure) {
  const browser = await launchChromium({ webgl: false, args });
  try {
    const page = await browser.newPage();
    await page.setContent("<!doctype html><html><body></body></html>");
    await page.addScriptTag({ content: code });
    return await measure(page);
  } finally {
    await browser.close();
  }
}

/** The demo fixture's bodies shown and fitted in the viewport. */
export async function showDemo(page) {
  await page.evaluate(() => window.__kelda.loadFixture("demo"));
  await page.waitForFunction(() => window.__kelda.viewport.bodyIds().length > 0, undefined, {
    timeout: HOOK_TIMEOUT,
  });
  await page.evaluate(() => window.__kelda.viewport.fit(false));
}

/**
 * Orbits the viewport for orbitMs with a timing of the page's test hook (named by timing) reset
 * first: the renderer, the frame rate and the timing's samples, one a rendered frame.
 */
export function orbit(page, timing, orbitMs) {
  return page.evaluate(
    async ({ timing, orbitMs }) => {
      const hook = window.__kelda;
      hook[timing].reset();
      const fps = await hook.viewport.measureFps(orbitMs, true);
      return { renderer: hook.viewport.gpuRenderer(), fps: fps.fps, samples: hook[timing].read() };
    },
    { timing, orbitMs },
  );
}

/**
 * Keystrokes timed in the page from keydown to the end of the task that handles them, with the
 * layout of the element at selector forced at its end; press() reads the samples.
 */
export async function timeKeystrokes(page, selector) {
  await page.evaluate((selector) => {
    const bench = (window.__keys = { start: 0, samples: [] });
    window.addEventListener("keydown", () => (bench.start = performance.now()), true);
    // React flushes an input's update in a microtask queued while the event is dispatched; this
    // listener runs after React's own, so its microtask runs after the commit.
    window.addEventListener("input", () =>
      queueMicrotask(() => {
        document.querySelector(selector)?.getBoundingClientRect();
        void document.body.offsetHeight;
        bench.samples.push(performance.now() - bench.start);
      }),
    );
  }, selector);
}

/** Presses key and waits for its sample in window.__keys (see timeKeystrokes). */
export async function press(page, key) {
  const before = await page.evaluate(() => window.__keys.samples.length);
  await page.keyboard.press(key);
  await page.waitForFunction((n) => window.__keys.samples.length > n, before);
}

/** Percentile q of samples: the sorted sample at min(n - 1, floor(q n)), as the status panel reads it. */
export const percentile = (samples, q) => {
  const sorted = [...samples].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

/** Mean, median, 95th percentile and maximum of samples. */
export const spread = (samples) => ({
  mean: samples.reduce((a, b) => a + b, 0) / samples.length,
  median: percentile(samples, 0.5),
  p95: percentile(samples, 0.95),
  max: Math.max(...samples),
});

/** One figure's line: name, count, median, 95th percentile and maximum in ms. */
export const line = (name, samples) =>
  `${name.padEnd(40)} n ${String(samples.length).padStart(3)}  median ${percentile(samples, 0.5).toFixed(2)} ms` +
  `  p95 ${percentile(samples, 0.95).toFixed(2)} ms  max ${Math.max(...samples).toFixed(2)} ms`;

/**
 * Installs the timing of pointer moves to paint in page: an armed move is marked at its event's
 * time stamp ("move"), when the cx or cy of an element matching target under root changes
 * ("dom"), and on the first animation frame after that, the frame that paints it ("frame").
 * A benchmark may add marks of its own stages to window.__moves.marks while a move is timed.
 */
export function installMoveTiming(page, { root, target }) {
  return page.evaluate(
    ({ root, target }) => {
      const bench = (window.__moves = { armed: false, marks: null, done: null, samples: [] });
      window.addEventListener(
        "pointermove",
        (e) => {
          if (bench.armed) bench.marks = { move: e.timeStamp };
          bench.armed = false;
        },
        { capture: true },
      );
      new MutationObserver((records) => {
        const m = bench.marks;
        if (!m || m.dom !== undefined || !records.some((r) => r.target.matches?.(target))) return;
        m.dom = performance.now();
        requestAnimationFrame(() => {
          m.frame = performance.now();
          bench.samples.push(m);
          bench.marks = null;
          bench.done?.();
        });
      }).observe(document.querySelector(root), {
        subtree: true,
        attributes: true,
        attributeFilter: ["cx", "cy"],
      });
    },
    { root, target },
  );
}

/**
 * Moves the pressed pointer warmUp + count times along a wandering path around start that never
 * repeats a pixel, one move at a time, each after the previous one was painted; answers the
 * marks of the last count (see installMoveTiming). Each move waits a different part of a frame
 * first, so moves land at every phase of the display's frames and not in step with the loop.
 */
export async function timeMoves(page, { start, count, warmUp }) {
  for (let i = 1; i <= warmUp + count; i++) {
    const x = start.x + 40 * Math.sin(i / 11) + (i % 3);
    const y = start.y + 30 * Math.sin(i / 17) + 12;
    const painted = page.evaluate(
      (wait) =>
        new Promise((resolve, reject) => {
          const bench = window.__moves;
          const timer = setTimeout(() => reject(new Error("no redraw after a move")), wait);
          bench.done = () => {
            clearTimeout(timer);
            bench.done = null;
            resolve();
          };
          bench.armed = true;
        }),
      MOVE_TIMEOUT,
    );
    // The page arms before the move reaches it: evaluations and input share one ordered channel.
    await page.evaluate(() => window.__moves.armed);
    await new Promise((resolve) => setTimeout(resolve, (i * 7) % 17));
    await page.mouse.move(x, y);
    await painted;
    if (i === warmUp) await page.evaluate(() => (window.__moves.samples = []));
  }
  return page.evaluate(() => window.__moves.samples);
}

/**
 * The floor of a pointer drag: a blank page in browser that moves one SVG circle to the pointer
 * through a round trip, timed as timeMoves times the page. The round trip is a message to a
 * worker and back ("worker"), which answers after the frame the move arrived in as a socket's
 * answer does, or a resolved promise ("promise"), which can still write before that frame paints.
 */
export async function dragFloor(browser, { viewport, roundTrip, count, warmUp }) {
  const page = await browser.newPage({ viewport });
  try {
    await page.setContent(
      `<!doctype html><html><body style="margin:0"><svg id="floor" width="${viewport.width}" ` +
        `height="${viewport.height}"><circle cx="200" cy="200" r="4" /></svg></body></html>`,
    );
    await page.evaluate((roundTrip) => {
      const circle = document.querySelector("#floor circle");
      const write = ([x, y]) => {
        circle.setAttribute("cx", String(x));
        circle.setAttribute("cy", String(y));
      };
      if (roundTrip === "worker") {
        const echo = URL.createObjectURL(new Blob(["onmessage = (e) => postMessage(e.data);"]));
        const worker = new Worker(echo);
        worker.onmessage = (e) => write(e.data);
        window.addEventListener("pointermove", (e) => worker.postMessage([e.clientX, e.clientY]));
      } else {
        window.addEventListener(
          "pointermove",
          (e) => void Promise.resolve([e.clientX, e.clientY]).then(write),
        );
      }
    }, roundTrip);
    await installMoveTiming(page, { root: "#floor", target: "circle" });
    const start = { x: 200, y: 200 };
    await page.mouse.move(start.x, start.y);
    await page.mouse.down();
    const marks = await timeMoves(page, { start, count, warmUp });
    await page.mouse.up();
    return marks;
  } finally {
    await page.close();
  }
}

/** The median of values. */
export const median = (values) => percentile(values, 0.5);

/** The machine's load averages over 1, 5 and 15 minutes, as one text. */
export const loadText = () =>
  loadavg()
    .map((v) => v.toFixed(2))
    .join(" ");

/**
 * Loads url in a fresh context of browser and answers, in ms from navigation, its first
 * contentful paint and when the frame the page's script draws was first painted: the start of the
 * animation frame after the frame's root (`.zorvi-shell[data-layout]`, which the HTML's static
 * header lacks) entered the DOM, which paints it. A page without a script answers its first paint
 * for both.
 */
export async function loadPaints(browser, url, viewport) {
  const context = await browser.newContext({ viewport });
  try {
    const page = await context.newPage();
    await page.addInitScript(() => {
      new MutationObserver((_, observer) => {
        if (!document.querySelector(".zorvi-shell[data-layout]")) return;
        observer.disconnect();
        requestAnimationFrame(() => (window.__frameDrawn = performance.now()));
      }).observe(document, { childList: true, subtree: true });
    });
    await page.goto(url);
    const scripted = (await page.locator("script[type=module]").count()) > 0;
    await page.waitForFunction(
      (scripted) =>
        performance.getEntriesByName("first-contentful-paint").length > 0 &&
        (!scripted || window.__frameDrawn !== undefined),
      scripted,
      { timeout: 120_000 },
    );
    return await page.evaluate(() => {
      const paint = performance.getEntriesByName("first-contentful-paint")[0].startTime;
      return { paint, frame: window.__frameDrawn ?? paint };
    });
  } finally {
    await context.close();
  }
}
