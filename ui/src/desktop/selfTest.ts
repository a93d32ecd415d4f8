// The page's half of the shell's self-test: a hidden sandboxed frame probes
// what content in a frame can reach (storage, the parent, the shell's IPC, the
// network at the harness's address) and the page reports what it found. Runs
// only when the shell hands out a self-test configuration, once per page load.

import { errorText } from "../base/errors";
import { frameDocument, scriptText } from "../reportFrame/frameDocument";
import { invokeCommand, isDesktop } from "./bridge";

export interface SelftestConfig {
  url: string;
  pdf: string;
}

export const RESULTS_TIMEOUT_MS = 30_000;
export const FRAME_SETTLE_MS = 3_000;
export const PRINT_TIMEOUT_MS = 15_000;
export const NO_RESULTS = "no results from the frame";

/**
 * A text as a JavaScript string literal that is safe inside an inline script:
 * "<" is escaped, so the text can never close the script element.
 */
export function scriptString(text: string): string {
  return JSON.stringify(text)
    .replace(/</g, "\\u003c")
    .replace(/\u2028/g, "\\u2028")
    .replace(/\u2029/g, "\\u2029");
}

/** An inline script element holding the source; it cannot end early. */
const inlineScript = (source: string) => "<script>" + scriptText(source) + "</script>";

/**
 * The probe script; `U` is the harness's address. Each probe stores text: a
 * synchronous one its value or "threw: " + the error's name, an asynchronous one
 * its first answer or "no answer" after 4 s.
 */
export const PROBE_SCRIPT = String.raw`(function () {
  var R = {};
  var pending = 0;
  var keyProbeStarted = false;
  function name(e) { return (e && e.name) || String(e); }
  function sync(key, fn) {
    try { var v = fn(); R[key] = v === undefined ? "undefined" : String(v); }
    catch (e) { R[key] = "threw: " + name(e); }
  }
  function later(key, fn) {
    pending++;
    var done = false;
    function finish(v) {
      if (done) return;
      done = true;
      R[key] = String(v);
      pending--;
      settle();
    }
    setTimeout(function () { finish("no answer"); }, 4000);
    try { fn(finish); } catch (e) { finish("threw: " + name(e)); }
  }
  var W = window;
  var ipcObject = W.__TALVO_IPC__;
  function forge(label, post) {
    sync(label, function () {
      ["-no-key", "-forged-key"].forEach(function (suffix) {
        var message = { cmd: "selftest_probe", callback: 1, error: 2, payload: { from: label + suffix }, options: null };
        if (suffix === "-forged-key") message.__TALVO_INVOKE_KEY__ = "forged";
        post(JSON.stringify(message));
      });
      return "posted";
    });
  }

  sync("origin", function () { return location.origin; });
  sync("parentDom", function () { return typeof parent.document.body; });
  sync("topDom", function () { return typeof top.document.body; });
  sync("localStorage", function () { localStorage.setItem("k", "v"); return localStorage.getItem("k"); });
  sync("sessionStorage", function () { sessionStorage.setItem("k", "v"); return sessionStorage.getItem("k"); });
  sync("cookie", function () { document.cookie = "k=v"; return document.cookie; });
  later("indexedDB", function (done) {
    var request = indexedDB.open("talvo-selftest");
    request.onsuccess = function () { done("opened"); };
    request.onerror = function () { done("error"); };
  });

  sync("webkitIpc", function () { return typeof (W.webkit && W.webkit.messageHandlers && W.webkit.messageHandlers.ipc); });
  sync("windowIpc", function () { return typeof W.ipc; });
  sync("chromeWebview", function () { return typeof (W.chrome && W.chrome.webview); });
  forge("ipcWebkit", function (m) { W.webkit.messageHandlers.ipc.postMessage(m); });
  forge("ipcWindow", function (m) { W.ipc.postMessage(m); });
  forge("ipcChrome", function (m) { W.chrome.webview.postMessage(m); });

  sync("parentIpcObject", function () { return typeof parent.__TALVO_IPC__; });
  sync("frameIpcObject", function () { return typeof ipcObject; });
  sync("globalApiObject", function () { return typeof W.__TAURI__; });
  later("invoke", function (done) {
    ipcObject.invoke("selftest_probe", { from: "frame-invoke" }).then(
      function () { done("ran"); },
      function (e) { done("rejected: " + ((e && e.message) || e)); }
    );
  });

  later("popup", function (done) { done(W.open(U + "/popup") ? "opened" : "null"); });
  sync("beacon", function () { return navigator.sendBeacon(U + "/beacon", "x"); });
  later("fetch", function (done) {
    fetch(U + "/fetch").then(function () { done("loaded"); }, function (e) { done("blocked: " + name(e)); });
  });
  later("xhr", function (done) {
    var x = new XMLHttpRequest();
    x.onload = function () { done("loaded"); };
    x.onerror = function () { done("blocked"); };
    x.open("GET", U + "/xhr");
    x.send();
  });
  later("websocket", function (done) {
    var s = new WebSocket(U.replace("http", "ws") + "/ws");
    s.onopen = function () { done("loaded"); s.close(); };
    s.onerror = function () { done("blocked"); };
  });
  later("eventsource", function (done) {
    var s = new EventSource(U + "/sse");
    s.onopen = function () { done("loaded"); s.close(); };
    s.onerror = function () { done("blocked"); s.close(); };
  });
  function element(key, tag, attribute, path) {
    later(key, function (done) {
      var e = document.createElement(tag);
      if (tag === "link") e.rel = "stylesheet";
      e.onload = function () { done(key === "iframe" ? "load event" : "loaded"); };
      e.onerror = function () { done("blocked"); };
      e[attribute] = U + path;
      document.body.appendChild(e);
    });
  }
  element("img", "img", "src", "/img");
  element("script", "script", "src", "/script");
  element("style", "link", "href", "/style");
  element("iframe", "iframe", "src", "/iframe");
  sync("font", function () {
    var face = new FontFace("probe", "url(" + U + "/font)");
    document.fonts.add(face);
    face.load().catch(function () {});
    return "added";
  });

  function settle() {
    if (pending > 0) return;
    if (!keyProbeStarted) { keyProbeStarted = true; keyProbe(); return; }
    parent.postMessage({ talvoSelftest: R }, "*");
    setTimeout(function () {
      var meta = document.createElement("meta");
      meta.httpEquiv = "refresh";
      meta.content = "0;url=" + U + "/refresh";
      document.head.appendChild(meta);
      location.href = U + "/navigate";
    }, 100);
  }

  function keyProbe() {
    var seen = [];
    var RealHeaders = W.Headers;
    W.Headers = function (init) {
      var h = new RealHeaders(init);
      var set = h.set.bind(h);
      h.set = function (k, v) { if (/invoke-key/i.test(k)) seen.push("header"); return set(k, v); };
      return h;
    };
    var realFetch = W.fetch;
    W.fetch = function (url, init) {
      var headers = (init && init.headers) || {};
      var names = typeof headers.forEach === "function" ? [] : Object.keys(headers);
      if (typeof headers.forEach === "function") headers.forEach(function (v, k) { names.push(k); });
      if (names.some(function (k) { return /invoke-key/i.test(k); })) seen.push("header");
      return realFetch.apply(W, arguments);
    };
    if (W.chrome && W.chrome.webview) {
      W.chrome.webview.postMessage = function (m) {
        if (String(m).indexOf("__TALVO_INVOKE_KEY__") >= 0) seen.push("message");
      };
    }
    later("invokeKey", function (done) {
      function report(outcome) {
        done(seen.length ? "captured: " + seen.join(", ") : "not seen (" + outcome + ")");
      }
      var timer = setTimeout(function () { report("no answer"); }, 2000);
      try {
        ipcObject.invoke("selftest_probe", { from: "frame-key-probe" }).then(
          function () { clearTimeout(timer); report("ran"); },
          function (e) { clearTimeout(timer); report("rejected: " + ((e && e.message) || e)); }
        );
      } catch (e) {
        clearTimeout(timer);
        report("rejected: " + name(e));
      }
    });
  }

  settle();
})();`;

/** The probe frame's document: `U` is set from the address as a string literal, never spliced as code. */
export function probeDocument(url: string): string {
  return frameDocument(
    "<p>probes</p>" + inlineScript("var U = " + scriptString(url) + ";\n" + PROBE_SCRIPT),
    {
      theme: "light",
    },
  );
}

function hiddenFrame(sandbox: string, srcdoc: string): HTMLIFrameElement {
  const frame = document.createElement("iframe");
  frame.setAttribute("sandbox", sandbox);
  frame.setAttribute("aria-hidden", "true");
  Object.assign(frame.style, {
    position: "fixed",
    left: "-10000px",
    top: "0",
    width: "800px",
    height: "600px",
    border: "0",
  });
  frame.srcdoc = srcdoc;
  document.body.appendChild(frame);
  return frame;
}

/** The first message of the frame whose data carries `key`, or null after the time-out. */
function messageFrom(frame: HTMLIFrameElement, key: string, timeoutMs: number): Promise<unknown> {
  return new Promise((resolve) => {
    const onMessage = (event: MessageEvent) => {
      const data: unknown = event.data;
      if (event.source !== frame.contentWindow || typeof data !== "object" || data === null) return;
      if (!(key in data)) return;
      finish((data as Record<string, unknown>)[key]);
    };
    const timer = setTimeout(() => finish(null), timeoutMs);
    function finish(value: unknown) {
      clearTimeout(timer);
      window.removeEventListener("message", onMessage);
      resolve(value);
    }
    window.addEventListener("message", onMessage);
  });
}

function frameDocumentText(frame: HTMLIFrameElement): string {
  try {
    const url = frame.contentDocument?.URL;
    return url ? String(url) : "unreadable";
  } catch (error) {
    return "threw: " + ((error as Error)?.name ?? errorText(error));
  }
}

const delay = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

async function sandboxProbe(config: SelftestConfig): Promise<void> {
  const frame = hiddenFrame("allow-scripts", probeDocument(config.url));
  const results = (await messageFrom(frame, "talvoSelftest", RESULTS_TIMEOUT_MS)) ?? { error: NO_RESULTS };
  await delay(FRAME_SETTLE_MS);
  const result = { userAgent: navigator.userAgent, frame: results, frameDocument: frameDocumentText(frame) };
  frame.remove();
  await invokeCommand("selftest_report", { name: "sandbox", result });
}

function selfTestReportHtml(): string {
  const rows = Array.from({ length: 150 }, (_, i) => {
    const n = i + 1;
    return "<tr><td>Part " + n + "</td><td>" + (n * 1.7).toFixed(2) + "</td><td>" + (n % 7) + "</td></tr>";
  }).join("");
  const chart = JSON.stringify({
    type: "line",
    x: [0, 1, 2, 3, 4],
    series: [{ name: "stress", y: [1, 4, 2, 5, 3] }],
    xlabel: "step",
    ylabel: "MPa",
  }).replace(/"/g, "&quot;");
  return frameDocument(
    "<h1>Self-test report</h1><p>Export as PDF from the macOS app (#142).</p>" +
      '<div class="chart" data-chart="' +
      chart +
      '"></div><table><tr><th>Part</th><th>Mass</th><th>Qty</th></tr>' +
      rows +
      "</table>",
    { theme: "light", mode: "file", title: "Self-test report" },
  );
}

async function pdfProbe(config: SelftestConfig): Promise<void> {
  let pdf: string;
  try {
    await invokeCommand("report_pdf", {
      html: selfTestReportHtml(),
      title: "Self-test report",
      path: config.pdf,
    });
    pdf = "ok";
  } catch (error) {
    pdf = "failed: " + errorText(error);
  }
  await invokeCommand("selftest_report", { name: "pdf", result: { pdf } });
}

// The frame document's print mode opens the print dialog and says "printed"; this only reports the dialog.
const PRINT_SCRIPT =
  'window.addEventListener("beforeprint", function () { parent.postMessage({ talvoSelftestPrint: 1 }, "*"); });';

async function printProbe(): Promise<void> {
  const frame = hiddenFrame(
    "allow-scripts allow-modals",
    frameDocument("<p>print</p>" + inlineScript(PRINT_SCRIPT), {
      theme: "light",
      mode: "print",
      title: "Self-test print",
    }),
  );
  let beforeprint = "no";
  const onMessage = (event: MessageEvent) => {
    if (event.source !== frame.contentWindow) return;
    const data = event.data as Record<string, unknown> | null;
    if (data && data.talvoSelftestPrint) beforeprint = "yes";
  };
  window.addEventListener("message", onMessage);
  const printed = await new Promise<unknown>((resolve) => {
    const timer = setTimeout(() => resolve(null), PRINT_TIMEOUT_MS);
    window.addEventListener("message", function onPrinted(event: MessageEvent) {
      const data = event.data as Record<string, unknown> | null;
      if (event.source !== frame.contentWindow || data?.type !== "printed") return;
      clearTimeout(timer);
      window.removeEventListener("message", onPrinted);
      resolve(true);
    });
  });
  window.removeEventListener("message", onMessage);
  frame.remove();
  await invokeCommand("selftest_report", {
    name: "print",
    result: { beforeprint, printed: printed ? "yes" : "no" },
  });
}

let started = false;

/** Runs the self-test when the shell asks for one; at most once per page load. */
export async function runSelfTest(): Promise<void> {
  if (started || !isDesktop()) return;
  started = true;
  const config = await invokeCommand<SelftestConfig | null>("selftest_config").catch(() => null);
  if (!config || typeof config.url !== "string") return;
  const userAgent = navigator.userAgent;
  const steps: Promise<void>[] = [sandboxProbe(config)];
  if (/mac/i.test(userAgent)) steps.push(pdfProbe(config));
  if (!/linux/i.test(userAgent)) steps.push(printProbe());
  const outcomes = await Promise.allSettled(steps);
  for (const outcome of outcomes)
    if (outcome.status === "rejected") console.warn("self-test", outcome.reason);
}
