// Start-up benchmark build only: loaded before the page's own script, it notes
// when each step of the start became visible (wall-clock milliseconds, the
// clock the harness started talvo by) and hands the record to the harness
// through the self-test report once the launch document is shown.
//   firstScript       this script runs: the page's HTML has arrived
//   frameDrawn        the page's script has drawn its frame (the status bar is there)
//   firstPaint        the first contentful paint
//   connected         the status bar says "Connected"
//   firstDocument     the header names a document (the session's own)
//   lastDocument      the header names the launch document, at the next frame
//   busy              the stretches the page's main thread could not answer a timer
// with the WebSocket's creation and opening, every JSON-RPC request's send and
// answer, and the fetch of the backend's health (the web view keeps no timing
// of what its own scheme serves).
(function () {
  "use strict";
  var DOCUMENT = "Startup bench part";
  var REPORT_AFTER_MS = 120000;
  var t = { firstScript: Date.now(), requests: [] };
  var ipc = window.__TALVO_IPC__;
  var mark = function (key) {
    if (!(key in t)) t[key] = Date.now();
  };
  var wall = function (ms) {
    return Math.round(performance.timeOrigin + ms);
  };

  try {
    new PerformanceObserver(function (list) {
      list.getEntries().forEach(function (e) {
        if (
          e.name === "first-contentful-paint" ||
          (e.name === "first-paint" && !t.firstPaint)
        )
          t.firstPaint = wall(e.startTime);
      });
    }).observe({ type: "paint", buffered: true });
  } catch (e) {
    t.paintTiming = "unsupported";
  }
  // Where the page's main thread was busy: a timer due every 10 ms that ran
  // more than 40 ms late marks a stretch the thread could not answer.
  t.busy = [];
  var due = Date.now() + 10;
  (function tick() {
    var now = Date.now();
    if (now - due > 40) t.busy.push([due, now]);
    due = now + 10;
    if (!reported) setTimeout(tick, 10);
  })();

  // The page's socket, seen from inside: when it was made and opened, and
  // each request's method with its send and answer times.
  var Native = window.WebSocket;
  var sent = {};
  window.WebSocket = class extends Native {
    constructor(url, protocols) {
      super(url, protocols);
      mark("socketCreated");
      this.addEventListener("open", function () {
        mark("socketOpen");
      });
      this.addEventListener("message", function (event) {
        if (typeof event.data !== "string") return;
        var at = Date.now();
        try {
          var m = JSON.parse(event.data);
          var r = m && m.id !== undefined ? sent[m.id] : null;
          if (r && r.answered === undefined) r.answered = at;
        } catch (e) {
          // Not a request's answer.
        }
      });
    }
    send(data) {
      if (typeof data === "string") {
        try {
          var m = JSON.parse(data);
          (Array.isArray(m) ? m : [m]).forEach(function (one) {
            if (!one || one.id === undefined) return;
            var r = { method: one.method, sent: Date.now() };
            sent[one.id] = r;
            t.requests.push(r);
          });
        } catch (e) {
          // Sent as it is.
        }
      }
      return super.send(data);
    }
  };

  var text = function (selector) {
    var el = document.querySelector(selector);
    return el ? el.textContent : "";
  };
  var named = function (name) {
    var found = document.querySelectorAll("header span.truncate");
    for (var i = 0; i < found.length; i++)
      if (found[i].textContent === name) return true;
    return false;
  };
  var reported = false;
  function report() {
    if (reported) return;
    reported = true;
    observer.disconnect();
    t.marks = performance.getEntriesByType("mark").map(function (e) {
      return { name: e.name, at: wall(e.startTime) };
    });
    t.resources = performance.getEntriesByType("resource").map(function (e) {
      return {
        name: e.name,
        start: wall(e.startTime),
        end: wall(e.responseEnd),
      };
    });
    ipc.invoke("selftest_report", { name: "sandbox", result: t });
  }
  var observer = new MutationObserver(function () {
    if (
      !t.frameDrawn &&
      document.querySelector("[data-testid=status-connection]")
    )
      mark("frameDrawn");
    if (
      !t.connected &&
      text("[data-testid=status-connection]").indexOf("Connected") === 0
    )
      mark("connected");
    if (!t.firstDocument && (named("Untitled") || named(DOCUMENT)))
      mark("firstDocument");
    if (!t.lastDocumentInDom && named(DOCUMENT)) {
      mark("lastDocumentInDom");
      requestAnimationFrame(function () {
        mark("lastDocument");
        // The first paint's entry may come a frame after the paint.
        requestAnimationFrame(report);
      });
    }
  });
  observer.observe(document, {
    childList: true,
    subtree: true,
    characterData: true,
  });
  setTimeout(report, REPORT_AFTER_MS);
})();
